// The dialog that connects the tool to the practice software (GDT): exchange folder, both GDT-IDs,
// both file-name abbreviations, and the character set of a result whose request named none.
#pragma once

#include "core/cubit.h"
#include "platform/file_dialogs.h"
#include "repositories/gdt_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <variant>

namespace dormelo {

struct GdtSettingsLoading {
    bool operator==(const GdtSettingsLoading&) const = default;
};

struct GdtSettingsForm {
    GdtSettings settings; // as edited, stored only by save()
    QString problem = {}; // why save() refused, "" otherwise
    bool saved = false;   // stored: the dialog closes

    bool operator==(const GdtSettingsForm&) const = default;
};

using GdtSettingsState = std::variant<GdtSettingsLoading, GdtSettingsForm>;

class GdtSettingsCubit : public Cubit<GdtSettingsCubit, GdtSettingsState> {
public:
    static constexpr const char* folderDialogTitle = "Austauschordner auswählen";
    static constexpr const char* spreadsheetFolderDialogTitle = "Ablageordner für Tabellen auswählen";

    GdtSettingsCubit(std::shared_ptr<GdtSettingsRepository> settings, std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<void> load();
    // Takes the form's values; nothing is stored yet.
    void edit(GdtSettings settings);
    // Asks for the exchange folder; cancelling changes nothing.
    QCoro::Task<void> selectFolder();
    // Asks for the folder of handed-over spreadsheets; cancelling changes nothing.
    QCoro::Task<void> selectSpreadsheetFolder();
    // Stores the form, or names what keeps it from being stored.
    QCoro::Task<void> save();

private:
    QCoro::Task<void> selectInto(QString GdtSettings::*folder, const char* title);

    std::shared_ptr<GdtSettingsRepository> m_settings;
    std::shared_ptr<FileDialogs> m_dialogs;
};

} // namespace dormelo
