// QML's view of LoginCubit: which content the login page shows, what the forms read from the state
// (with the registration messages already chosen), and the page's operations.
#pragma once

#include "core/cubit_binding.h"
#include "pages/login/state/login_cubit.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/view_model.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace dormelo {

class LoginViewModel : public ViewModel {
    Q_OBJECT
    // Set by the page before the view-model is complete; its holder is the one a sign-in reports to.
    Q_PROPERTY(dormelo::MainAppViewModel* mainApp READ mainApp WRITE setMainApp NOTIFY mainAppChanged)
    // The class name of the present state: "LoginLoading", "LoginShowLogin", "LoginShowRegister",
    // "LoginError" or "LoginRegisterSuccessful".
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    // Login form: whether the error row shows, and its text.
    Q_PROPERTY(bool showLoginError READ showLoginError NOTIFY stateChanged)
    Q_PROPERTY(QString loginErrorText READ loginErrorText NOTIFY stateChanged)
    // Connection error view: the text form of its error type ("LoginErrorType.connectionRefused").
    Q_PROPERTY(QString errorType READ errorType NOTIFY stateChanged)
    // Registration form; empty text, false and 0 while another state is shown.
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY stateChanged)
    Q_PROPERTY(bool isTosAccepted READ isTosAccepted NOTIFY stateChanged)
    Q_PROPERTY(bool isDataProcessingAccepted READ isDataProcessingAccepted NOTIFY stateChanged)
    Q_PROPERTY(int requiredFieldError READ requiredFieldError NOTIFY stateChanged)
    Q_PROPERTY(QString emailMessage READ emailMessage NOTIFY stateChanged)
    Q_PROPERTY(QString passwordMessage READ passwordMessage NOTIFY stateChanged)
    Q_PROPERTY(QString displayNameMessage READ displayNameMessage NOTIFY stateChanged)
    Q_PROPERTY(QString jobTitleMessage READ jobTitleMessage NOTIFY stateChanged)
    Q_PROPERTY(QString addressMessage READ addressMessage NOTIFY stateChanged)
    Q_PROPERTY(QString tosMessage READ tosMessage NOTIFY stateChanged)
    Q_PROPERTY(QString dataProcessingMessage READ dataProcessingMessage NOTIFY stateChanged)
    // Under the register button when the registration failed for another reason than the address.
    Q_PROPERTY(QString registerErrorText READ registerErrorText NOTIFY stateChanged)
    Q_PROPERTY(QStringList jobTitles READ jobTitles CONSTANT)

public:
    // The fields of the registration form that can carry a message.
    enum class RegisterField { email, password, displayName, jobTitle, address, dataProcessing, tos };

    using ViewModel::ViewModel;

    [[nodiscard]] MainAppViewModel* mainApp() const { return m_mainApp; }
    void setMainApp(MainAppViewModel* mainApp);

    [[nodiscard]] QString kind() const;
    [[nodiscard]] bool showLoginError() const;
    [[nodiscard]] QString loginErrorText() const;
    [[nodiscard]] QString errorType() const;
    [[nodiscard]] QString jobTitle() const;
    [[nodiscard]] bool isTosAccepted() const;
    [[nodiscard]] bool isDataProcessingAccepted() const;
    [[nodiscard]] int requiredFieldError() const;
    [[nodiscard]] QString emailMessage() const {
        return _errorMessage(RegisterField::email, requiredFieldError());
    }
    [[nodiscard]] QString passwordMessage() const {
        return _errorMessage(RegisterField::password, requiredFieldError());
    }
    [[nodiscard]] QString displayNameMessage() const {
        return _errorMessage(RegisterField::displayName, requiredFieldError());
    }
    [[nodiscard]] QString jobTitleMessage() const {
        return _errorMessage(RegisterField::jobTitle, requiredFieldError());
    }
    [[nodiscard]] QString addressMessage() const {
        return _errorMessage(RegisterField::address, requiredFieldError());
    }
    [[nodiscard]] QString tosMessage() const {
        return _errorMessage(RegisterField::tos, requiredFieldError());
    }
    [[nodiscard]] QString dataProcessingMessage() const {
        return _errorMessage(RegisterField::dataProcessing, requiredFieldError());
    }
    [[nodiscard]] QString registerErrorText() const;
    [[nodiscard]] static QStringList jobTitles();

    // The message under one field of the registration form for a validation bit set; empty text
    // when the field has none. The first matching bit of the field wins.
    [[nodiscard]] static QString _errorMessage(RegisterField field, int requiredFieldError);

    [[nodiscard]] const std::shared_ptr<LoginCubit>& cubit() const { return m_cubit.get(); }
    // For C++ owners (tests): use this holder instead of building one.
    void bindCubit(std::shared_ptr<LoginCubit> cubit);

    Q_INVOKABLE void load();
    Q_INVOKABLE void login();
    Q_INVOKABLE void registerClient();
    Q_INVOKABLE void switchView();
    Q_INVOKABLE void showLoginView();
    Q_INVOKABLE void showRegisterView();
    // attribute: "email" or "password".
    Q_INVOKABLE void setLoginAttributes(const QString& attribute, const QString& text);
    // attribute: a RegisterAttribute name; text for the text fields, a boolean for "tos" and
    // "dataProcessing". Display name and address are stored without leading and trailing blanks.
    Q_INVOKABLE void setRegisterAttributes(const QString& attribute, const QVariant& value);
    Q_INVOKABLE void visitTos();
    Q_INVOKABLE void visitDataprocessing();
    // What the present form holds for a text field: the start text of a field built afresh, so that
    // a form the state brings back with values shows them.
    Q_INVOKABLE QString typed(const QString& attribute) const;

signals:
    void stateChanged();
    void mainAppChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    template <typename S>
    [[nodiscard]] const S* as() const {
        return m_cubit ? std::get_if<S>(&m_cubit->state()) : nullptr;
    }

    QPointer<MainAppViewModel> m_mainApp;
    CubitBinding<LoginCubit> m_cubit;
};

} // namespace dormelo
