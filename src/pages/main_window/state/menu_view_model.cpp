#include "pages/main_window/state/menu_view_model.h"

#include "core/fire_and_forget.h"
#include "pages/main_window/state/menu_messages.h"

namespace dormelo {
namespace {

std::optional<MenuMessageType> messageTypeNamed(const QString& name) {
    for (int value = 0; value <= int(MenuMessageType::handoutFailed); ++value) {
        if (nameOf(MenuMessageType(value)) == name) {
            return MenuMessageType(value);
        }
    }
    return std::nullopt;
}

} // namespace

void MenuViewModel::setMainApp(MainAppViewModel* mainApp) {
    if (m_mainApp == mainApp) {
        return;
    }
    m_mainApp = mainApp;
    emit mainAppChanged();
}

void MenuViewModel::setUp(RepositoryRegistry& registry) {
    if (m_cubit) {
        return;
    }
    bindCubit(
        std::make_shared<MenuCubit>(registry.appInfoRepository(), m_mainApp ? m_mainApp->cubit() : nullptr));
    load();
}

void MenuViewModel::bindCubit(std::shared_ptr<MenuCubit> cubit) {
    m_cubit.bind(std::move(cubit), [this] { onPublished(); });
    emit stateChanged();
}

void MenuViewModel::onPublished() {
    emit stateChanged();
    if (const auto* message = std::get_if<MenuMessage>(&m_cubit->state())) {
        emit messagePublished(nameOf(message->messageType), message->reason);
    }
}

std::optional<MenuClientLoaded> MenuViewModel::loadedState() const {
    return m_cubit ? loadedPart(m_cubit->state()) : std::nullopt;
}

QString MenuViewModel::kind() const {
    if (!m_cubit) {
        return QStringLiteral("MenuInitial");
    }
    struct Name {
        QString operator()(const MenuInitial&) const { return QStringLiteral("MenuInitial"); }
        QString operator()(const MenuWorking&) const { return QStringLiteral("MenuWorking"); }
        QString operator()(const MenuLoadFailed&) const { return QStringLiteral("MenuLoadFailed"); }
        QString operator()(const MenuClientLoaded&) const { return QStringLiteral("MenuClientLoaded"); }
        QString operator()(const MenuMessage&) const { return QStringLiteral("MenuMessage"); }
    };
    return std::visit(Name{}, m_cubit->state());
}

bool MenuViewModel::loaded() const {
    return loadedState().has_value();
}

QString MenuViewModel::pubKeyStatus() const {
    const auto state = loadedState();
    return nameOf(state ? state->pubKeyStatus : PubKeyStatus::unknown);
}

QString MenuViewModel::jobTitle() const {
    const auto state = loadedState();
    return state ? state->client.jobTitle : QString();
}

QString MenuViewModel::name() const {
    const auto state = loadedState();
    return state ? state->client.name : QString();
}

QString MenuViewModel::address() const {
    const auto state = loadedState();
    return state ? state->client.address : QString();
}

QString MenuViewModel::appVersion() const {
    const auto state = loadedState();
    return state ? state->appVersion : QString();
}

QString MenuViewModel::messageType() const {
    if (!m_cubit) {
        return {};
    }
    const auto* message = std::get_if<MenuMessage>(&m_cubit->state());
    return message ? nameOf(message->messageType) : QString();
}

QVariantMap MenuViewModel::message(const QString& messageType) {
    const std::optional<MenuMessageType> type = messageTypeNamed(messageType);
    if (!type) {
        return {};
    }
    const MenuMessageCallback callback = _selectMessage(*type);
    return {
        {QStringLiteral("title"), callback.title},
        {QStringLiteral("text"), callback.text},
        {QStringLiteral("confirmLabel"), callback.confirmText()},
        {QStringLiteral("cancelLabel"), QString::fromUtf8(MenuMessageCallback::cancelLabel)},
        {QStringLiteral("isWarning"), callback.isWarning},
        {QStringLiteral("hideCancel"), callback.hideCancel},
    };
}

void MenuViewModel::confirmMessage(const QString& messageType) {
    const std::optional<MenuMessageType> type = messageTypeNamed(messageType);
    if (!type) {
        return;
    }
    switch (_selectMessage(*type).onConfirm) {
    case MenuMessageCallback::Action::generateKeys:
        generateKeys();
        break;
    case MenuMessageCallback::Action::importKeys:
        importKeys();
        break;
    case MenuMessageCallback::Action::uploadKeys:
        uploadKeys();
        break;
    case MenuMessageCallback::Action::back:
        back();
        break;
    }
}

void MenuViewModel::start(QCoro::Task<void> (MenuCubit::*operation)()) {
    if (m_cubit) {
        fireAndForget((m_cubit.get().get()->*operation)());
    }
}

void MenuViewModel::load() {
    start(&MenuCubit::load);
}

void MenuViewModel::generateKeys() {
    start(&MenuCubit::generateKeys);
}

void MenuViewModel::importKeys() {
    start(&MenuCubit::importKeys);
}

void MenuViewModel::exportKeys() {
    start(&MenuCubit::exportKeys);
}

void MenuViewModel::uploadKeys() {
    start(&MenuCubit::uploadKeys);
}

void MenuViewModel::createHandout() {
    start(&MenuCubit::createHandout);
}

void MenuViewModel::showNoKeysDialog() {
    if (m_cubit) {
        m_cubit->showNoKeysDialog();
    }
}

void MenuViewModel::showOutOfSyncDialog() {
    if (m_cubit) {
        m_cubit->showOutOfSyncDialog();
    }
}

void MenuViewModel::back() {
    if (m_cubit) {
        m_cubit->back();
    }
}

void MenuViewModel::requestPasswordReset() {
    if (!m_cubit) {
        return;
    }
    // Nobody waits for the mail and nothing is shown; an expected refusal is no crash.
    fireAndForget([](std::shared_ptr<MenuCubit> cubit) -> QCoro::Task<void> {
        try {
            co_await cubit->requestPasswordReset();
        } catch (const Exception&) {
        }
    }(m_cubit.get()));
}

void MenuViewModel::logout() {
    start(&MenuCubit::logout);
}

void MenuViewModel::visitTos() {
    start(&MenuCubit::visitTos);
}

void MenuViewModel::visitDataprocessing() {
    start(&MenuCubit::visitDataprocessing);
}

} // namespace dormelo
