// QML's view of MenuCubit: the account and key status the bar and the menu show, the message the
// dialogs show, and the menu's operations.
#pragma once

#include "core/cubit_binding.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_cubit.h"
#include "pages/view_model.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace dormelo {

class MenuViewModel : public ViewModel {
    Q_OBJECT
    // Set by the app bar; signing out brings its holder back to the login page.
    Q_PROPERTY(dormelo::MainAppViewModel* mainApp READ mainApp WRITE setMainApp NOTIFY mainAppChanged)
    // The state's class: "MenuInitial", "MenuWorking", "MenuLoadFailed", "MenuClientLoaded", "MenuMessage".
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // "unknown" unless loaded; otherwise "inSync", "outOfSync" or "doesNotExist" as well.
    Q_PROPERTY(QString pubKeyStatus READ pubKeyStatus NOTIFY stateChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address NOTIFY stateChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY stateChanged)
    // The message type of a MenuMessage, "" otherwise.
    Q_PROPERTY(QString messageType READ messageType NOTIFY stateChanged)

public:
    using ViewModel::ViewModel;

    [[nodiscard]] MainAppViewModel* mainApp() const { return m_mainApp; }
    void setMainApp(MainAppViewModel* mainApp);

    [[nodiscard]] QString kind() const;
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] QString pubKeyStatus() const;
    [[nodiscard]] QString jobTitle() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString address() const;
    [[nodiscard]] QString appVersion() const;
    [[nodiscard]] QString messageType() const;

    // The dialog of a message type: title, text, confirmLabel, isWarning, hideCancel.
    Q_INVOKABLE static QVariantMap message(const QString& messageType);
    // What the confirm button of that message's dialog does.
    Q_INVOKABLE void confirmMessage(const QString& messageType);

    Q_INVOKABLE void load();
    Q_INVOKABLE void generateKeys();
    Q_INVOKABLE void importKeys();
    Q_INVOKABLE void exportKeys();
    Q_INVOKABLE void uploadKeys();
    Q_INVOKABLE void createHandout();
    Q_INVOKABLE void showNoKeysDialog();
    Q_INVOKABLE void showOutOfSyncDialog();
    Q_INVOKABLE void back();
    Q_INVOKABLE void requestPasswordReset();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void visitTos();
    Q_INVOKABLE void visitDataprocessing();

    // For C++ owners (tests): use this holder instead of building one.
    void bindCubit(std::shared_ptr<MenuCubit> cubit);
    [[nodiscard]] const std::shared_ptr<MenuCubit>& cubit() const { return m_cubit.get(); }

signals:
    void mainAppChanged();
    void stateChanged();
    // Once for every MenuMessage published: the dialogs open one dialog each. The reason of a
    // failure message is shown beneath its text; empty for every other message.
    void messagePublished(const QString& messageType, const QString& reason);

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    [[nodiscard]] std::optional<MenuClientLoaded> loadedState() const;
    void onPublished();
    // Starts an operation of the holder without waiting for it.
    void start(QCoro::Task<void> (MenuCubit::*operation)());

    QPointer<MainAppViewModel> m_mainApp;
    CubitBinding<MenuCubit> m_cubit;
};

} // namespace dormelo
