// QML's view of DefaultExportPathCubit: the folder shown and the button that picks a new one.
#pragma once

#include "pages/main_window/state/default_export_path_cubit.h"
#include "pages/view_model.h"

namespace dormelo {

class DefaultExportPathViewModel : public DORMELO_VIEW_MODEL(DefaultExportPathCubit) {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The folder as the physician reads it (the platform's separators), "" when none is set.
    Q_PROPERTY(QString path READ path NOTIFY stateChanged)

public:
    using ViewModelOf::ViewModelOf;

    [[nodiscard]] bool loading() const { return as<DefaultExportPathLoading>() != nullptr; }
    [[nodiscard]] QString path() const {
        const auto* loaded = as<DefaultExportPathLoaded>();
        return loaded ? displayedPath(loaded->path) : QString();
    }

    Q_INVOKABLE void selectDefaultPath() { start(&DefaultExportPathCubit::selectDefaultPath); }

protected:
    void setUp(RepositoryRegistry& registry) override {
        bindCubit(
            std::make_shared<DefaultExportPathCubit>(registry.settingsRepository(), registry.fileDialogs()));
        start(&DefaultExportPathCubit::load);
    }
};

} // namespace dormelo
