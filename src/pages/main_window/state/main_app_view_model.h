// QML's view of MainAppCubit: which screen to show, and the operations of the validation screen.
// The window owns the one of its engine; QML and the pages' view-models reach it as a singleton.
#pragma once

#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/workflow_keeper.h"
#include "pages/view_model.h"

namespace dormelo {

class MainAppViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Screen screen READ screen NOTIFY stateChanged)

public:
    enum Screen { Initial, Login, WaitForValidation, Workflow };
    Q_ENUM(Screen)
    using Screens =
        StateKinds<MainAppState, KindOf<MainAppInitial, Initial>, KindOf<MainAppLogin, Login>,
                   KindOf<MainAppWaitForValidation, WaitForValidation>, KindOf<MainAppWorkflow, Workflow>>;

    // Over the window's holder, or a test's. Not default-constructible, so that QML takes the
    // window's from create() and never builds one of its own.
    explicit MainAppViewModel(std::shared_ptr<MainAppCubit> cubit) { m_cubit.bind(std::move(cubit)); }
    [[nodiscard]] const std::shared_ptr<MainAppCubit>& cubit() const { return m_cubit.get(); }

    [[nodiscard]] Screen screen() const { return Screens::of(m_cubit.state()); }

    // The singleton's factory: the view-model attached to the engine (PerEngine).
    static MainAppViewModel* create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/) {
        return PerEngine<MainAppViewModel>::of(engine);
    }

    Q_INVOKABLE void verifyLogin() { m_cubit.start(&MainAppCubit::verifyLogin); }
    Q_INVOKABLE void requestEmailVerification() { m_cubit.start(&MainAppCubit::requestEmailVerification); }

    // The workflow's holder of the current session, kept across a sign-in renewed after it ran out.
    [[nodiscard]] std::shared_ptr<WorkflowCubit>
    workflowHolder(const std::function<std::shared_ptr<WorkflowCubit>()>& make) {
        return m_workflows.holderFor(m_cubit->workflowSession(), make);
    }

protected:
    void onState() override {
        m_workflows.follow(m_cubit->workflowSession());
        ViewModel::onState();
    }

private:
    WorkflowKeeper m_workflows;
    HeldCubit<MainAppCubit> m_cubit{this};
};

} // namespace dormelo
