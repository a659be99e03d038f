// A physician's batch on the workflow's holder: every container dropped at once and, once each is
// open, all saved with "Alle speichern" into the default export folder.
#pragma once

#include "pages/decrypt_workflow/state/workflow_cubit.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

namespace dormelo::bench {

// Makes `folder` the default export folder, where "Alle speichern" writes; waits for the store.
void setDefaultExportFolder(const std::shared_ptr<SettingsRepository>& settings, const QString& folder);

// Returns how many of the containers were saved.
QCoro::Task<int> dropAndSaveAll(std::shared_ptr<WorkflowCubit> workflow, QStringList paths);

} // namespace dormelo::bench
