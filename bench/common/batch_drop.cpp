#include "common/batch_drop.h"

#include "support/run_task.h"

#include <algorithm>

namespace dormelo::bench {

void setDefaultExportFolder(const std::shared_ptr<SettingsRepository>& settings, const QString& folder) {
    Settings chosen;
    chosen.defaultExportFilePath = folder;
    test::runTask(settings->save(chosen));
}

QCoro::Task<int> dropAndSaveAll(std::shared_ptr<WorkflowCubit> workflow, QStringList paths) {
    // Finishes once every container is open or has failed, as the physician would wait for the list.
    auto opening = workflow->openDropped(paths);
    co_await opening;
    auto saving = workflow->saveAll();
    co_await saving;
    const auto& containers = workflow->state().containers;
    co_return int(std::count_if(containers.begin(), containers.end(), [&paths](const auto& container) {
        return paths.contains(container->path()) && statusOf(container->state()) == EntryStatus::saved;
    }));
}

} // namespace dormelo::bench
