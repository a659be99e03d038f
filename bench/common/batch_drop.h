// A physician's batch on the workflow's holder: every container dropped at once and, once each is
// open, all saved with "Alle speichern" into the default export folder.
#pragma once

#include "data_providers/local_storage.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "platform/preferences_store.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_file_dialogs.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace dormelo::bench {

// The physician's per-user store: preferences in a temporary folder, secrets in memory; and the
// workflow's holder over it.
struct Store {
    QTemporaryDir preferences;
    LocalStorage storage{std::make_shared<PreferencesStore>(preferences.path()),
                         std::make_shared<InMemorySecretStore>()};
    std::shared_ptr<SettingsRepository> settings = std::make_shared<SettingsRepository>(storage);
    std::shared_ptr<KeyManagementRepository> keys =
        std::make_shared<KeyManagementRepository>(storage, KeyManagementRepository::_getSecureRandom());
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();

    [[nodiscard]] std::shared_ptr<WorkflowCubit> workflow() const {
        return std::make_shared<WorkflowCubit>(settings, keys, dialogs,
                                               std::make_shared<RecordingUrlLauncher>());
    }
};

// Makes `folder` the default export folder, where "Alle speichern" writes; waits for the store.
void setDefaultExportFolder(const std::shared_ptr<SettingsRepository>& settings, const QString& folder);

// Returns how many of the containers were saved.
QCoro::Task<int> dropAndSaveAll(std::shared_ptr<WorkflowCubit> workflow, QStringList paths);

} // namespace dormelo::bench
