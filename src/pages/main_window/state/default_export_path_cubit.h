// The default export folder dialog: shows the stored folder and stores a newly chosen one at once.
#pragma once

#include "core/cubit.h"
#include "platform/file_dialogs.h"
#include "repositories/settings_repository.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <variant>

namespace dormelo {

struct DefaultExportPathLoading {
    bool operator==(const DefaultExportPathLoading&) const = default;
};

struct DefaultExportPathLoaded {
    // "" when no folder is set.
    QString path;

    bool operator==(const DefaultExportPathLoaded&) const = default;
};

using DefaultExportPathState = std::variant<DefaultExportPathLoading, DefaultExportPathLoaded>;

class DefaultExportPathCubit : public Cubit<DefaultExportPathCubit, DefaultExportPathState> {
public:
    static constexpr const char* folderDialogTitle = "Speicherort auswählen";

    DefaultExportPathCubit(std::shared_ptr<SettingsRepository> settings,
                           std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<void> load();
    // Asks for a folder and stores it; cancelling changes nothing.
    QCoro::Task<void> selectDefaultPath();
    QCoro::Task<void> saveDefaultPath(QString folder);

private:
    std::shared_ptr<SettingsRepository> m_settings;
    std::shared_ptr<FileDialogs> m_dialogs;
};

} // namespace dormelo
