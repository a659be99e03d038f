// QML's view of MainAppCubit: which screen to show, and its three operations.
#pragma once

#include "pages/main_window/state/main_app_cubit.h"
#include "pages/view_model.h"

namespace dormelo {

class MainAppViewModel : public DORMELO_VIEW_MODEL(MainAppCubit) {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY stateChanged)

public:
    // The holder's states, one value each.
    enum Screen { Initial, Login, WaitForValidation, Workflow };
    Q_ENUM(Screen)
    // Which value shows which state, tied by type: the variant's order does not matter.
    using Screens =
        StateKinds<MainAppState, KindOf<MainAppInitial, Initial>, KindOf<MainAppLogin, Login>,
                   KindOf<MainAppWaitForValidation, WaitForValidation>, KindOf<MainAppWorkflow, Workflow>>;

    using ViewModelOf::ViewModelOf;

    [[nodiscard]] Screen screen() const { return alternative<Screens>(); }

    Q_INVOKABLE void load() { start(&MainAppCubit::load); }
    Q_INVOKABLE void verifyLogin() { start(&MainAppCubit::verifyLogin); }
    Q_INVOKABLE void requestEmailVerification() { start(&MainAppCubit::requestEmailVerification); }

protected:
    void setUp(RepositoryRegistry& registry) override {
        bindCubit(std::make_shared<MainAppCubit>(registry.clientRepository()));
        load();
    }
};

static_assert(std::variant_size_v<MainAppState> == MainAppViewModel::Workflow + 1);

} // namespace dormelo
