// QML's view of MainAppCubit: which screen to show, and its three operations.
#pragma once

#include "core/cubit_binding.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/view_model.h"

#include <QString>
#include <memory>

namespace dormelo {

class MainAppViewModel : public ViewModel {
    Q_OBJECT
    // "initial", "login", "waitForValidation" or "workflow".
    Q_PROPERTY(QString screen READ screen NOTIFY stateChanged)

public:
    using ViewModel::ViewModel;

    [[nodiscard]] QString screen() const;
    [[nodiscard]] const std::shared_ptr<MainAppCubit>& cubit() const { return m_cubit.get(); }

    Q_INVOKABLE void load();
    Q_INVOKABLE void verifyLogin();
    Q_INVOKABLE void requestEmailVerification();

    // For C++ owners (tests, the walk-through): use this holder instead of building one.
    void bindCubit(std::shared_ptr<MainAppCubit> cubit);

signals:
    void stateChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    CubitBinding<MainAppCubit> m_cubit;
};

} // namespace dormelo
