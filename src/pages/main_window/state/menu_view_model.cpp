/*
 * Connects the menu's cubit to QML. setUp builds the cubit from the engine's repositories, binds
 * it and starts the load; from then on onState passes each published state on to QML. A message
 * state also goes out as a MenuQuestion, a value whose confirm and cancel lead back to the same
 * cubit with the message's type.
 */
#include "pages/main_window/state/menu_view_model.h"

#include "pages/main_window/state/menu_messages.h"

#include <QQmlEngine>

namespace dormelo {

MenuQuestion::MenuQuestion(std::weak_ptr<MenuCubit> cubit, const MenuMessage& message)
    : m_cubit(std::move(cubit))
    , m_type(message.messageType)
    , m_reason(message.reason) {
    const MenuMessageCallback look = _selectMessage(message.messageType);
    m_title = look.title;
    m_text = look.text;
    m_confirmLabel = look.confirmText();
    m_isWarning = look.isWarning;
    m_hideCancel = look.hideCancel;
}

void MenuQuestion::confirm() const {
    // The question holds the cubit weakly, so an open dialog does not keep it alive; once it is
    // gone, the answer does nothing.
    if (const std::shared_ptr<MenuCubit> cubit = m_cubit.lock()) {
        fireAndForget(cubit->confirm(m_type));
    }
}

void MenuQuestion::cancel() const {
    if (const std::shared_ptr<MenuCubit> cubit = m_cubit.lock()) {
        cubit->cancel(m_type);
    }
}

void MenuViewModel::setUp(RepositoryRegistry& registry) {
    // Signing out brings the app-wide holder back to the login page.
    const MainAppViewModel* mainApp = PerEngine<MainAppViewModel>::of(qmlEngine(this));
    m_cubit.bind(std::make_shared<MenuCubit>(MenuCubit::Dependencies{
        .appInfo = registry.appInfoRepository(),
        .mainApp = mainApp ? mainApp->cubit() : nullptr,
        .clients = registry.clientRepository(),
        .keys = registry.keyRepository(),
        .backups = registry.keyBackupLedger(),
        .dialogs = registry.fileDialogs(),
        .urls = registry.urlLauncher(),
        .today = {},
    }));
    // Must follow bind: start() does nothing while no cubit is bound.
    load();
}

void MenuViewModel::onState() {
    emit stateChanged();
    // After stateChanged, so bindings already read the new state when a dialog opens.
    if (const auto* shown = m_cubit.as<MenuMessage>()) {
        emit messagePublished(MenuQuestion(m_cubit.get(), *shown));
    }
}

void MenuViewModel::requestPasswordReset() {
    if (!m_cubit) {
        return;
    }
    // Nobody waits for the mail and nothing is shown; an expected refusal is no crash.
    fireAndForget([](std::shared_ptr<MenuCubit> menu) -> QCoro::Task<void> {
        // The cubit is a parameter because the coroutine frame keeps its own copy; a capture would
        // die with the temporary lambda.
        try {
            co_await menu->requestPasswordReset();
        } catch (const Exception&) {
        }
    }(m_cubit.get()));
}

} // namespace dormelo
