// QML's view of DefaultExportPathCubit: the folder shown and the button that picks a new one.
#pragma once

#include "core/cubit_binding.h"
#include "pages/main_window/state/default_export_path_cubit.h"
#include "pages/view_model.h"

#include <QString>
#include <memory>

namespace dormelo {

class DefaultExportPathViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The folder as the physician reads it (the platform's separators), "" when none is set.
    Q_PROPERTY(QString path READ path NOTIFY stateChanged)

public:
    using ViewModel::ViewModel;

    [[nodiscard]] bool loading() const;
    [[nodiscard]] QString path() const;

    Q_INVOKABLE void selectDefaultPath();

    // For C++ owners (tests): use this holder instead of building one.
    void bindCubit(std::shared_ptr<DefaultExportPathCubit> cubit);
    [[nodiscard]] const std::shared_ptr<DefaultExportPathCubit>& cubit() const { return m_cubit.get(); }

signals:
    void stateChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    CubitBinding<DefaultExportPathCubit> m_cubit;
};

} // namespace dormelo
