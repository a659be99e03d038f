// QML's view of DefaultExportPathCubit: the folder shown and the button that picks a new one.
#pragma once

#include "pages/main_window/state/default_export_path_cubit.h"
#include "pages/view_model.h"

namespace dormelo {

class DefaultExportPathViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The folder as the physician reads it (the platform's separators), "" when none is set.
    Q_PROPERTY(QString path READ path NOTIFY stateChanged)

public:
    void bindCubit(std::shared_ptr<DefaultExportPathCubit> cubit) { m_cubit.bind(std::move(cubit)); }

    [[nodiscard]] bool loading() const { return m_cubit.as<DefaultExportPathLoading>() != nullptr; }
    [[nodiscard]] QString path() const {
        return displayedPath(m_cubit.field(&DefaultExportPathLoaded::path));
    }

    Q_INVOKABLE void selectDefaultPath() { m_cubit.start(&DefaultExportPathCubit::selectDefaultPath); }

protected:
    void setUp(RepositoryRegistry& registry) override {
        m_cubit.bind(
            std::make_shared<DefaultExportPathCubit>(registry.settingsRepository(), registry.fileDialogs()));
        m_cubit.start(&DefaultExportPathCubit::load);
    }

private:
    HeldCubit<DefaultExportPathCubit> m_cubit{this};
};

} // namespace dormelo
