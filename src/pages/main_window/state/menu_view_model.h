// QML's view of MenuCubit: the account and key status the bar and the menu show, the message the
// dialogs show, and the menu's operations.
#pragma once

#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_cubit.h"
#include "pages/view_model.h"

#include <QString>
#include <memory>

namespace dormelo {

// A menu message as its dialog shows it. The dialog answers it once: confirm() starts what the
// confirm button names, cancel() goes back. An answer to a message no longer shown does nothing.
class MenuQuestion {
    Q_GADGET
    QML_VALUE_TYPE(menuQuestion)
    Q_PROPERTY(QString title MEMBER m_title)
    Q_PROPERTY(QString text MEMBER m_text)
    // Why a failure happened, beneath the text; empty for every other message.
    Q_PROPERTY(QString reason MEMBER m_reason)
    Q_PROPERTY(QString confirmLabel MEMBER m_confirmLabel)
    // The confirm button in the error colour; the focus opens on "Abbrechen".
    Q_PROPERTY(bool isWarning MEMBER m_isWarning)
    Q_PROPERTY(bool hideCancel MEMBER m_hideCancel)

public:
    MenuQuestion() = default;
    MenuQuestion(std::weak_ptr<MenuCubit> cubit, const MenuMessage& message);

    Q_INVOKABLE void confirm() const;
    Q_INVOKABLE void cancel() const;

private:
    std::weak_ptr<MenuCubit> m_cubit;
    MenuMessageType m_type = MenuMessageType::noKeys;
    QString m_title;
    QString m_text;
    QString m_reason;
    QString m_confirmLabel;
    bool m_isWarning = false;
    bool m_hideCancel = false;
};

class MenuViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // The account is there (also while a message is shown).
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // The key warning's two cases.
    Q_PROPERTY(bool keyPairMissing READ keyPairMissing NOTIFY stateChanged)
    Q_PROPERTY(bool keyPairOutOfSync READ keyPairOutOfSync NOTIFY stateChanged)
    // The stored pair exists only on this computer until a backup of it is written.
    Q_PROPERTY(bool keyPairNotBackedUp READ keyPairNotBackedUp NOTIFY stateChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address NOTIFY stateChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY stateChanged)

public:
    enum Kind { Initial, Working, LoadFailed, ClientLoaded, Message };
    Q_ENUM(Kind)
    using Kinds = StateKinds<MenuState, KindOf<MenuInitial, Initial>, KindOf<MenuWorking, Working>,
                             KindOf<MenuLoadFailed, LoadFailed>, KindOf<MenuClientLoaded, ClientLoaded>,
                             KindOf<MenuMessage, Message>>;

    void bindCubit(std::shared_ptr<MenuCubit> cubit) { m_cubit.bind(std::move(cubit)); }

    [[nodiscard]] Kind kind() const { return Kinds::of(m_cubit.state()); }
    [[nodiscard]] bool loaded() const { return loadedPart(m_cubit.state()).has_value(); }
    [[nodiscard]] bool keyPairMissing() const { return account().pubKeyStatus == PubKeyStatus::doesNotExist; }
    [[nodiscard]] bool keyPairOutOfSync() const { return account().pubKeyStatus == PubKeyStatus::outOfSync; }
    [[nodiscard]] bool keyPairNotBackedUp() const { return account().backupMissing; }
    [[nodiscard]] QString jobTitle() const { return account().client.jobTitle; }
    [[nodiscard]] QString name() const { return account().client.name; }
    [[nodiscard]] QString address() const { return account().client.address; }
    [[nodiscard]] QString appVersion() const { return account().appVersion; }

    Q_INVOKABLE void load() { m_cubit.start(&MenuCubit::load); }
    Q_INVOKABLE void generateKeys() { m_cubit.start(&MenuCubit::generateKeys); }
    Q_INVOKABLE void importKeys() { m_cubit.start(&MenuCubit::importKeys); }
    Q_INVOKABLE void exportKeys() { m_cubit.start(&MenuCubit::exportKeys); }
    Q_INVOKABLE void createHandout() { m_cubit.start(&MenuCubit::createHandout); }
    Q_INVOKABLE void showNoKeysDialog() { m_cubit.call(&MenuCubit::showNoKeysDialog); }
    Q_INVOKABLE void showOutOfSyncDialog() { m_cubit.call(&MenuCubit::showOutOfSyncDialog); }
    Q_INVOKABLE void requestPasswordReset();
    Q_INVOKABLE void logout() { m_cubit.start(&MenuCubit::logout); }
    Q_INVOKABLE void visitTos() { m_cubit.start(&MenuCubit::visitTos); }
    Q_INVOKABLE void visitDataprocessing() { m_cubit.start(&MenuCubit::visitDataprocessing); }

signals:
    // Once for every message published: the dialogs open one dialog each.
    void messagePublished(dormelo::MenuQuestion message);

protected:
    void setUp(RepositoryRegistry& registry) override;
    void onState() override;

private:
    // The loaded account; an empty one, with an unknown key status, before it is there.
    [[nodiscard]] MenuClientLoaded account() const {
        return loadedPart(m_cubit.state()).value_or(MenuClientLoaded{});
    }

    HeldCubit<MenuCubit> m_cubit{this};
};

} // namespace dormelo
