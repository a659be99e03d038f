// QML's view of MainAppCubit: which screen to show, and the operations of the validation screen.
#pragma once

#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/workflow_keeper.h"
#include "pages/view_model.h"

namespace dormelo {

class MainAppViewModel : public dormelo::ViewModel {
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

    void bindCubit(std::shared_ptr<MainAppCubit> cubit) { m_cubit.bind(std::move(cubit)); }
    [[nodiscard]] const std::shared_ptr<MainAppCubit>& cubit() const { return m_cubit.get(); }

    [[nodiscard]] Screen screen() const { return m_cubit.alternative<Screens>(); }

    Q_INVOKABLE void verifyLogin() { m_cubit.start(&MainAppCubit::verifyLogin); }
    Q_INVOKABLE void requestEmailVerification() { m_cubit.start(&MainAppCubit::requestEmailVerification); }

    // The workflow's holder of the current session, kept across a sign-in renewed after it ran out.
    [[nodiscard]] std::shared_ptr<WorkflowCubit>
    workflowHolder(const std::function<std::shared_ptr<WorkflowCubit>()>& make) {
        return m_workflows.holderFor(m_cubit ? m_cubit->workflowSession() : 0, make);
    }

protected:
    void setUp(RepositoryRegistry& registry) override {
        m_cubit.bind(std::make_shared<MainAppCubit>(registry.clientRepository()));
        m_cubit.start(&MainAppCubit::load);
    }
    void onState() override {
        if (m_cubit) {
            m_workflows.follow(m_cubit->workflowSession());
        }
        ViewModel::onState();
    }

private:
    WorkflowKeeper m_workflows;
    HeldCubit<MainAppCubit> m_cubit{this};
};

static_assert(std::variant_size_v<MainAppState> == MainAppViewModel::Workflow + 1);

} // namespace dormelo
