/*
 * Drives the settings dialog through published states: load turns the loading state into a form,
 * edit and the folder choosers replace the form's settings, and save checks them and then stores
 * them. Each step publishes a whole new GdtSettingsForm, so a problem text or saved mark from an
 * earlier save is gone after the next edit.
 */
#include "pages/main_window/state/gdt_settings_cubit.h"

#include <QDir>
#include <QFileInfo>

namespace dormelo {

GdtSettingsCubit::GdtSettingsCubit(std::shared_ptr<GdtSettingsRepository> settings,
                                   std::shared_ptr<FileDialogs> dialogs)
    : Cubit(GdtSettingsLoading{})
    , m_settings(std::move(settings))
    , m_dialogs(std::move(dialogs)) {}

QCoro::Task<void> GdtSettingsCubit::load() {
    // Holds on to the cubit while the coroutine is suspended, since the code after the co_await
    // still uses its members.
    auto self = keepAlive();
    const GdtSettings settings = co_await m_settings->get();
    publish(GdtSettingsForm{settings});
}

// Dropped while the settings are still loading, as there is no form yet that could take the
// values.
void GdtSettingsCubit::edit(GdtSettings settings) {
    if (std::holds_alternative<GdtSettingsForm>(state())) {
        publish(GdtSettingsForm{std::move(settings)});
    }
}

QCoro::Task<void> GdtSettingsCubit::selectFolder() {
    auto self = keepAlive();
    co_await selectInto(&GdtSettings::exchangeFolder, folderDialogTitle);
}

QCoro::Task<void> GdtSettingsCubit::selectSpreadsheetFolder() {
    auto self = keepAlive();
    co_await selectInto(&GdtSettings::spreadsheetFolder, spreadsheetFolderDialogTitle);
}

// The member pointer says which folder is meant, so both choosers share one course: it is read for
// the dialog's starting folder and written with the choice.
QCoro::Task<void> GdtSettingsCubit::selectInto(QString GdtSettings::*folder, const char* title) {
    auto self = keepAlive();
    const auto* form = std::get_if<GdtSettingsForm>(&state());
    if (form == nullptr) {
        co_return;
    }
    FolderRequest request;
    request.title = QString::fromUtf8(title);
    request.initialFolder = form->settings.*folder;
    const std::optional<QString> chosen = co_await m_dialogs->selectFolder(request);
    // The form may have changed while the dialog was open.
    form = std::get_if<GdtSettingsForm>(&state());
    if (chosen && form != nullptr) {
        // Starts from the form as it is now, so an ID typed while the dialog was open is kept and
        // only the chosen folder changes.
        GdtSettings settings = form->settings;
        settings.*folder = *chosen;
        publish(GdtSettingsForm{std::move(settings)});
    }
}

QCoro::Task<void> GdtSettingsCubit::save() {
    auto self = keepAlive();
    const auto* form = std::get_if<GdtSettingsForm>(&state());
    if (form == nullptr) {
        co_return;
    }
    // A copy, because form points into the state, which can be replaced while the save below is
    // suspended.
    const GdtSettings settings = form->settings;
    std::optional<QString> problem = settings.problem();
    // An empty folder is valid and skips the check. Only the first problem found is reported: the
    // settings' own, then this folder, then the spreadsheet folder.
    if (!problem && !settings.exchangeFolder.isEmpty() && !QFileInfo(settings.exchangeFolder).isDir()) {
        problem = QStringLiteral("Den Austauschordner „%1“ gibt es nicht.")
                      .arg(QDir::toNativeSeparators(settings.exchangeFolder));
    }
    if (!problem && !settings.spreadsheetFolder.isEmpty() && !QFileInfo(settings.spreadsheetFolder).isDir()) {
        problem = QStringLiteral("Den Ablageordner „%1“ gibt es nicht.")
                      .arg(QDir::toNativeSeparators(settings.spreadsheetFolder));
    }
    if (problem) {
        publish(GdtSettingsForm{settings, *problem});
        co_return;
    }
    co_await m_settings->save(settings);
    publish(GdtSettingsForm{settings, {}, true});
}

} // namespace dormelo
