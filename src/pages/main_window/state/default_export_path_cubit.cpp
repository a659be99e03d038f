/*
 * Reads the stored export folder, lets the user pick another and saves it. A choice runs from
 * selectDefaultPath through the folder dialog to saveDefaultPath, which writes the settings before
 * it publishes the new path.
 */
#include "pages/main_window/state/default_export_path_cubit.h"

namespace dormelo {
namespace {

FolderRequest folderRequest() {
    FolderRequest request;
    // The title contains an umlaut and is therefore read as UTF-8.
    request.title = QString::fromUtf8(DefaultExportPathCubit::folderDialogTitle);
    return request; // opens at the system's default place
}

} // namespace

DefaultExportPathCubit::DefaultExportPathCubit(std::shared_ptr<SettingsRepository> settings,
                                               std::shared_ptr<FileDialogs> dialogs)
    : Cubit(DefaultExportPathLoading{})
    , m_settings(std::move(settings))
    , m_dialogs(std::move(dialogs)) {}

QCoro::Task<void> DefaultExportPathCubit::load() {
    // Held in the coroutine until it ends, so the cubit is still there when the settings arrive.
    auto self = keepAlive();
    const Settings settings = co_await m_settings->get();
    publish(DefaultExportPathLoaded{settings.defaultExportFilePath.value_or(QString())});
}

QCoro::Task<void> DefaultExportPathCubit::selectDefaultPath() {
    auto self = keepAlive();
    const std::optional<QString> folder = co_await m_dialogs->selectFolder(folderRequest());
    // A cancelled dialog gives no value; nothing is saved or published then.
    if (folder) {
        co_await saveDefaultPath(*folder);
    }
}

// The folder is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> DefaultExportPathCubit::saveDefaultPath(QString folder) {
    auto self = keepAlive();
    const Settings current = co_await m_settings->get();
    // The settings are read just before and copied with one change, so the other values are kept.
    // If saving throws, the old path stays published.
    co_await m_settings->save(current.copyWith([folder] { return std::optional<QString>(folder); }));
    publish(DefaultExportPathLoaded{folder});
}

} // namespace dormelo
