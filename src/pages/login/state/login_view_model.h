// QML's view of LoginCubit: which content the login page shows, the fields of its forms, the
// messages they show, and the page's operations.
#pragma once

#include "core/errors.h"
#include "pages/login/state/login_cubit.h"
#include "pages/login/state/login_messages.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/view_model.h"

#include <QString>
#include <QStringList>

namespace dormelo {

// Turns the state variant of LoginCubit into flat properties that QML can bind to. Getters read
// from the alternative held now, setters and invokables pass the request on to the cubit, and the
// page sees the outcome only as a new state. One signal, stateChanged, serves all properties but
// the constant job title list, so a single state change makes QML read them all again.
class LoginViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // The form shown now. Login and registration share e-mail and password; the rest are the
    // registration's. They read empty while no form shows them, and writing them then does nothing.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY stateChanged)
    Q_PROPERTY(QString passwordRepeat READ passwordRepeat WRITE setPasswordRepeat NOTIFY stateChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY stateChanged)
    Q_PROPERTY(QString jobTitle READ jobTitle WRITE setJobTitle NOTIFY stateChanged)
    Q_PROPERTY(bool isTosAccepted READ isTosAccepted WRITE setTosAccepted NOTIFY stateChanged)
    Q_PROPERTY(bool isDataProcessingAccepted READ isDataProcessingAccepted WRITE setDataProcessingAccepted
                   NOTIFY stateChanged)
    Q_PROPERTY(QString loginErrorText READ loginErrorText NOTIFY stateChanged)
    // The error view is the connection error's, the only one with a view.
    Q_PROPERTY(bool connectionRefused READ connectionRefused NOTIFY stateChanged)
    Q_PROPERTY(QString emailMessage READ emailMessage NOTIFY stateChanged)
    Q_PROPERTY(QString passwordMessage READ passwordMessage NOTIFY stateChanged)
    Q_PROPERTY(QString displayNameMessage READ displayNameMessage NOTIFY stateChanged)
    Q_PROPERTY(QString jobTitleMessage READ jobTitleMessage NOTIFY stateChanged)
    Q_PROPERTY(QString addressMessage READ addressMessage NOTIFY stateChanged)
    Q_PROPERTY(QString tosMessage READ tosMessage NOTIFY stateChanged)
    Q_PROPERTY(QString dataProcessingMessage READ dataProcessingMessage NOTIFY stateChanged)
    Q_PROPERTY(QString registerErrorText READ registerErrorText NOTIFY stateChanged)
    Q_PROPERTY(QStringList jobTitles READ jobTitles CONSTANT)
    // The chosen job title's place in jobTitles; -1 while none is chosen.
    Q_PROPERTY(int jobTitleIndex READ jobTitleIndex NOTIFY stateChanged)

public:
    // Kinds below pairs each enumerator with one alternative of LoginState. A state added to the
    // variant needs a new enumerator here and a pair there, or kind() has no value for it.
    enum Kind { Loading, ShowLogin, ShowRegister, Error, RegisterSuccessful };
    Q_ENUM(Kind)
    using Kinds = StateKinds<LoginState, KindOf<LoginLoading, Loading>, KindOf<LoginShowLogin, ShowLogin>,
                             KindOf<LoginShowRegister, ShowRegister>, KindOf<LoginError, Error>,
                             KindOf<LoginRegisterSuccessful, RegisterSuccessful>>;

    // Hands out a reference to the held pointer, so a caller that may outlive this view model has
    // to copy the shared_ptr.
    [[nodiscard]] const std::shared_ptr<LoginCubit>& cubit() const { return m_cubit.get(); }
    [[nodiscard]] Kind kind() const { return Kinds::of(m_cubit.state()); }

    // The two forms are separate structs with an e-mail each, so the state decides which one is
    // read. Any state other than the login form takes the second branch, which reads empty unless
    // the registration is shown.
    [[nodiscard]] QString email() const {
        return m_cubit.as<LoginShowLogin>() ? m_cubit.field(&LoginShowLogin::email)
                                            : m_cubit.field(&LoginShowRegister::email);
    }
    // QML writes one property for both forms, so the attribute is named twice, once in each form's
    // own enum.
    void setEmail(const QString& text) { setField(LoginAttribute::email, RegisterAttribute::email, text); }
    [[nodiscard]] QString password() const {
        return m_cubit.as<LoginShowLogin>() ? m_cubit.field(&LoginShowLogin::password)
                                            : m_cubit.field(&LoginShowRegister::password);
    }
    // Passed on as typed: unlike display name and address, a password keeps blanks at its ends.
    void setPassword(const QString& text) {
        setField(LoginAttribute::password, RegisterAttribute::password, text);
    }
    [[nodiscard]] QString passwordRepeat() const { return m_cubit.field(&LoginShowRegister::passwordRepeat); }
    void setPasswordRepeat(const QString& text) { setRegister(RegisterAttribute::passwordRepeat, text); }
    [[nodiscard]] QString displayName() const { return m_cubit.field(&LoginShowRegister::displayName); }
    // Display name and address are kept without leading and trailing blanks.
    void setDisplayName(const QString& text) { setRegister(RegisterAttribute::displayName, text.trimmed()); }
    [[nodiscard]] QString address() const { return m_cubit.field(&LoginShowRegister::address); }
    // The value read back can differ from the text typed: " Ulm " is kept as "Ulm", and a text of
    // blanks only becomes empty.
    void setAddress(const QString& text) { setRegister(RegisterAttribute::address, text.trimmed()); }
    [[nodiscard]] QString jobTitle() const { return m_cubit.field(&LoginShowRegister::jobTitle); }
    void setJobTitle(const QString& text) { setRegister(RegisterAttribute::jobTitle, text); }
    [[nodiscard]] bool isTosAccepted() const { return m_cubit.field(&LoginShowRegister::isTosAccepted); }
    // The bool becomes the second alternative of the variant that setRegister takes; the text
    // setters fill the first.
    void setTosAccepted(bool accepted) { setRegister(RegisterAttribute::tos, accepted); }
    [[nodiscard]] bool isDataProcessingAccepted() const {
        return m_cubit.field(&LoginShowRegister::isDataProcessingAccepted);
    }
    void setDataProcessingAccepted(bool accepted) {
        setRegister(RegisterAttribute::dataProcessing, accepted);
    }

    // The namespace has to be spelled out: inside the class the plain name finds this member,
    // which hides the free function and takes no argument.
    [[nodiscard]] QString loginErrorText() const {
        return dormelo::loginErrorText(m_cubit.field(&LoginShowLogin::error));
    }
    [[nodiscard]] bool connectionRefused() const {
        return m_cubit.field(&LoginError::errorType) == LoginErrorType::connectionRefused;
    }
    // This and the other field messages are worked out from one bit set at each read. With
    // requiredFieldError 40, which is emailEmpty (8) plus passwordEmpty (32), both the e-mail and
    // the password have a bit of their own set, so both can show a message at once.
    [[nodiscard]] QString emailMessage() const { return message(RegisterField::email); }
    [[nodiscard]] QString passwordMessage() const { return message(RegisterField::password); }
    [[nodiscard]] QString displayNameMessage() const { return message(RegisterField::displayName); }
    [[nodiscard]] QString jobTitleMessage() const { return message(RegisterField::jobTitle); }
    [[nodiscard]] QString addressMessage() const { return message(RegisterField::address); }
    [[nodiscard]] QString tosMessage() const { return message(RegisterField::tos); }
    [[nodiscard]] QString dataProcessingMessage() const { return message(RegisterField::dataProcessing); }
    // Reads the same bits as the field messages but belongs to no field, so it does not go through
    // message().
    [[nodiscard]] QString registerErrorText() const { return registrationFailedText(requiredFieldError()); }
    [[nodiscard]] static QStringList jobTitles() { return dormelo::jobTitles(); }
    // Compares whole titles with regard to case, and a title missing from the list also gives -1.
    // The cast is there because indexOf returns a wider integer in Qt 6 than the property's int.
    [[nodiscard]] int jobTitleIndex() const { return int(jobTitles().indexOf(jobTitle())); }

    // Operations that are coroutines in the cubit go through start, plain ones through call. QML
    // gets no result from either and has to watch the properties instead.
    Q_INVOKABLE void load() { m_cubit.start(&LoginCubit::load); }
    Q_INVOKABLE void login() { m_cubit.start(&LoginCubit::login); }
    Q_INVOKABLE void registerClient() { m_cubit.start(&LoginCubit::registerClient); }
    Q_INVOKABLE void switchView() { m_cubit.call(&LoginCubit::switchView); }
    Q_INVOKABLE void showLoginView() { m_cubit.call(&LoginCubit::showLoginView); }
    Q_INVOKABLE void showRegisterView() { m_cubit.call(&LoginCubit::showRegisterView); }
    Q_INVOKABLE void visitTos() { m_cubit.start(&LoginCubit::visitTos); }
    Q_INVOKABLE void visitDataprocessing() { m_cubit.start(&LoginCubit::visitDataprocessing); }

protected:
    // The order matters: the app-wide holder is looked up first because the cubit's constructor
    // needs it, and load comes last because it runs on the cubit bound just before.
    void setUp(RepositoryRegistry& registry) override {
        // A sign-in reports to the app-wide holder.
        const MainAppViewModel* mainApp = PerEngine<MainAppViewModel>::of(qmlEngine(this));
        // Without an app-wide view model for this engine a sign-in would have no receiver, and the
        // pointer is dereferenced just below, so setting up ends here with an exception.
        if (mainApp == nullptr) {
            throw StateError("the login page was built without the app-wide state holder");
        }
        // The cubit shares ownership of the app-wide cubit, not of its view model, so that cubit
        // stays alive as long as the login cubit does.
        m_cubit.bind(std::make_shared<LoginCubit>(registry.clientRepository(), mainApp->cubit(),
                                                  registry.urlLauncher()));
        load();
    }

private:
    // A form not yet checked holds nothing and a valid one may hold 0. Both become 0, so the
    // message functions get a plain int with no bit set.
    [[nodiscard]] int requiredFieldError() const {
        return m_cubit.field(&LoginShowRegister::requiredFieldError).value_or(0);
    }
    [[nodiscard]] QString message(RegisterField field) const {
        return registerFieldMessage(field, requiredFieldError());
    }
    // The holder ignores a change for a form it does not show.
    void setField(LoginAttribute login, RegisterAttribute registration, const QString& text) {
        // The text is offered to both forms without asking which is shown. The state holds one
        // alternative at a time, so at most one of the two calls takes effect.
        m_cubit.call(&LoginCubit::setLoginAttributes, login, text);
        setRegister(registration, text);
    }
    // Attribute and value type have to match: tos and dataProcessing come with a bool, all other
    // attributes with a QString. The compiler does not check this pairing, so a new setter must
    // keep to it.
    void setRegister(RegisterAttribute attribute, const std::variant<QString, bool>& value) {
        m_cubit.call(&LoginCubit::setRegisterAttributes, attribute, value);
    }

    HeldCubit<LoginCubit> m_cubit{this};
};

} // namespace dormelo
