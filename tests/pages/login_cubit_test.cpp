// The login page's state holder against the local backend (and, where a real server cannot be made
// to misbehave, a scripted one), with the real keyring and MainAppCubit.
#include "core/fire_and_forget.h"
#include "data_providers/api_exceptions.h"
#include "pages/login/state/login_cubit.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "platform/url_launcher.h"
#include "repositories/client_repository.h"
#include "support/auth_token.h"
#include "support/local_backend.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/wait.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <dormelo/build_settings.h>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

using test::LocalBackend;
using test::runTask;
using test::ScriptedHttpServer;
using test::waitUntil;

// The address and password most tests share. The password has 12 characters, above the minimum of
// 8, and is among the texts that may not appear in a log.
const QString email = QStringLiteral("praxis@example.org");
const QString password = QStringLiteral("schlafgut123");

// Readable states in failure messages.
struct StatePrinter {
    std::ostream& out;
    void operator()(const LoginLoading&) const { out << "LoginLoading"; }
    void operator()(const LoginShowLogin& s) const {
        // Prints the length of the password and not the password itself. The cut to 40 characters
        // keeps messages readable for inputs such as the one of 200000 letters.
        out << "LoginShowLogin{" << s.email.left(40).toStdString() << ", " << s.password.size()
            << " password characters, " << toString(s.error).toStdString() << "}";
    }
    void operator()(const LoginShowRegister& s) const {
        // No result yet prints as "none", which differs from a check that found nothing and gives
        // 0.
        out << "LoginShowRegister{" << s.email.left(40).toStdString() << ", bits "
            << (s.requiredFieldError ? std::to_string(*s.requiredFieldError) : "none") << ", "
            << s.jobTitle.toStdString() << ", " << s.displayName.left(40).toStdString() << ", "
            << s.address.left(40).toStdString() << ", " << s.isTosAccepted << s.isDataProcessingAccepted
            << "}";
    }
    void operator()(const LoginError& s) const {
        out << "LoginError{" << toString(s.errorType).toStdString() << "}";
    }
    void operator()(const LoginRegisterSuccessful&) const { out << "LoginRegisterSuccessful"; }
};

} // namespace

// GoogleTest finds this function through the namespace of the state types. It must therefore stand
// in dormelo itself, which is why the unnamed namespace is closed before it and opened again after
// it.
void PrintTo(const LoginState& state, std::ostream* out) {
    std::visit(StatePrinter{*out}, state);
}

namespace {

// Everything a login page needs, over one backend address.
struct LoginPageParts {
    explicit LoginPageParts(const QString& baseUrl)
        : api(baseUrl) {
        // The listener keeps a pointer to this object, so an instance has to stay where it was
        // built.
        listenerId = cubit->listen([this](const LoginState& state) { published.push_back(state); });
    }

    // The members below are initialised in this order and build on one another: storage needs the
    // folder, the repository needs the API and the storage, and the cubit needs the repository,
    // the main app and the launcher.
    Api api;
    QTemporaryDir dir;
    // The random name gives each instance its own keyring service, so sign-ins stored by another
    // test or an earlier run are not found.
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<KeychainSecretStore>(QStringLiteral("Dormelo Login Test ") +
                                                               QUuid::createUuid().toString())};
    std::shared_ptr<ClientRepository> repository = std::make_shared<ClientRepository>(api, storage);
    std::shared_ptr<MainAppCubit> mainApp = std::make_shared<MainAppCubit>(repository);
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<LoginCubit> cubit = std::make_shared<LoginCubit>(repository, mainApp, launcher);
    std::vector<LoginState> published;
    int listenerId = 0;

    template <typename S>
    [[nodiscard]] const S* as() const {
        // Null when another state is current. The pointer leads into the cubit's own state, so
        // take a new one after each change instead of keeping it.
        return std::get_if<S>(&cubit->state());
    }
    // Finishes both loads one after the other, so that the test goes on with a settled page.
    void startWithMainApp() {
        runTask(mainApp->load());
        runTask(cubit->load());
    }
    void typeLogin(const QString& mail, const QString& pass) {
        cubit->setLoginAttributes(LoginAttribute::email, mail);
        cubit->setLoginAttributes(LoginAttribute::password, pass);
    }
    // Fills in a form that passes the check of required fields. The register view must be showing
    // first, because the setters have no effect while the login form is up.
    void fillRegister(const QString& mail) {
        cubit->setRegisterAttributes(RegisterAttribute::email, mail);
        cubit->setRegisterAttributes(RegisterAttribute::password, password);
        cubit->setRegisterAttributes(RegisterAttribute::passwordRepeat, password);
        cubit->setRegisterAttributes(RegisterAttribute::jobTitle, QStringLiteral("Therapeut*in"));
        cubit->setRegisterAttributes(RegisterAttribute::displayName, QStringLiteral("Praxis Traum"));
        cubit->setRegisterAttributes(RegisterAttribute::address, QStringLiteral("Am Bach 2, 50667 Köln"));
        cubit->setRegisterAttributes(RegisterAttribute::tos, true);
        cubit->setRegisterAttributes(RegisterAttribute::dataProcessing, true);
    }
};

// Collects every log line and every failure sent to the crash reporter, and checks afterwards that
// no password turned up in any of them.
class NoSecretsInLogs : public ::testing::Test {
protected:
    NoSecretsInLogs() {
        // Set before the handler is installed, as the first message may arrive right after that.
        // The pointer is static because Qt takes a plain function here and a lambda with captures
        // would not convert to one; hence one fixture at a time can collect.
        s_lines = &m_lines;
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_lines->append(message); });
        // The text of a standard exception goes into both lists: m_lines is searched for
        // passwords, and m_reported tells a test whether anything was reported. A failure of
        // another kind has no text to search.
        setUnhandledFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                m_lines.append(QString::fromUtf8(e.what()));
                m_reported.append(QString::fromUtf8(e.what()));
            } catch (...) {
                m_reported.append(QStringLiteral("unknown"));
            }
        });
    }
    // Runs after the members of the derived fixture are gone, so messages logged while the page
    // and its server are taken down are searched as well.
    ~NoSecretsInLogs() override {
        for (const QString& line : std::as_const(m_lines)) {
            for (const QString& secret : m_secrets) {
                EXPECT_FALSE(line.contains(secret)) << "a password in the log: " << line.toStdString();
            }
        }
        setUnhandledFailureHandler({});
        // The handler must be replaced before the pointer is cleared, or a message in between
        // would go through a null pointer.
        qInstallMessageHandler(m_previousHandler);
        s_lines = nullptr;
    }

    // The search covers just these texts. A test that types another password and wants it covered
    // has to append it.
    QStringList m_secrets{password, QStringLiteral("falsch-falsch")};
    QStringList m_lines;
    QStringList m_reported;

private:
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

// The backend is declared before the page, which needs its address, and so outlives the page at
// the end.
class LoginCubitTest : public NoSecretsInLogs {
protected:
    LocalBackend backend;
    LoginPageParts page{backend.baseUrl()};

    // Follows the link of the verification mail, as the physician would.
    void confirmVerificationMail(const QString& address) {
        const QString token = backend.latestMailToken(address, QStringLiteral("verification"));
        // A failed assertion leaves this helper but not the calling test, which then goes on
        // without a confirmed address.
        ASSERT_FALSE(token.isEmpty());
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(backend.baseUrl() + QStringLiteral("/api/collections/users/confirm-verification")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body =
            QByteArray::fromStdString(nlohmann::json{{"token", token.toStdString()}}.dump());
        // The reply belongs to the caller, so a unique_ptr takes it; being declared after the
        // manager, it is deleted first. The lambda's captures live until the end of this full
        // expression, and runTask has finished the coroutine by then.
        std::unique_ptr<QNetworkReply> reply(runTask(
            [&]() -> QCoro::Task<QNetworkReply*> { co_return co_await network.post(request, body); }()));
        // The backend confirms with 204 and no body; on another status the body is printed to show
        // the reason.
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204)
            << reply->readAll().toStdString();
    }
};

TEST(LoginCubitRules, RequiredRegisterFields) {
    // Passes every check, with a password of exactly the minimum length. The rows below change one
    // or two things in it, so the expected bits belong to that change.
    const LoginShowRegister valid{email,
                                  QStringLiteral("schlafgu"),
                                  QStringLiteral("schlafgu"),
                                  std::nullopt,
                                  QStringLiteral("Arzt*in"),
                                  QStringLiteral("Weg 1"),
                                  QStringLiteral("Dr. Traum"),
                                  true,
                                  true};
    using C = LoginShowRegister::Changes;
    struct Row {
        const char* name;
        LoginShowRegister form;
        // Sum of the bits for the faults found. The empty form gives 4028 = 4 + 8 + 16 + 32 + 128
        // + 256 + 512 + 1024 + 2048; 64, for a differing repetition, is missing because two empty
        // texts are equal.
        int bits;
    };
    // One character made of two UTF-16 units. Four of them have a QString size of 8 but count as 4
    // characters and are too short, so the length must be taken in code points.
    const QString sleepy = QStringLiteral("\U0001F634");
    const Row rows[] = {
        {"valid, password of exactly 8 characters", valid, 0},
        {"empty form", LoginShowRegister{}, 4028},
        {"empty e-mail", valid.copyWith(C{.email = QString()}), 8 + 4},
        {"two letters without @", valid.copyWith(C{.email = QStringLiteral("ab")}), 4},
        {"one letter and @", valid.copyWith(C{.email = QStringLiteral("a@")}), 0},
        {"password of 7 characters", valid.copyWith(C{.password = "schlafg", .passwordRepeat = "schlafg"}),
         16},
        {"7 characters and a different repetition",
         valid.copyWith(C{.password = "schlafg", .passwordRepeat = "anders"}), 16},
        {"empty password and repetition", valid.copyWith(C{.password = "", .passwordRepeat = ""}), 16 + 32},
        {"8 characters and a different repetition", valid.copyWith(C{.passwordRepeat = "schlafgX"}), 64},
        {"repetition with a trailing blank", valid.copyWith(C{.passwordRepeat = "schlafgu "}), 64},
        {"8 characters outside the BMP",
         valid.copyWith(C{.password = sleepy.repeated(8), .passwordRepeat = sleepy.repeated(8)}), 0},
        {"4 characters outside the BMP (8 UTF-16 units)",
         valid.copyWith(C{.password = sleepy.repeated(4), .passwordRepeat = sleepy.repeated(4)}), 16},
        {"no job title", valid.copyWith(C{.jobTitle = QString()}), 256},
        {"no display name", valid.copyWith(C{.displayName = QString()}), 128},
        {"display name of blanks as stored (the form trims)", valid.copyWith(C{.displayName = "   "}), 0},
        {"no address", valid.copyWith(C{.address = QString()}), 512},
        {"terms not accepted", valid.copyWith(C{.isTosAccepted = false}), 1024},
        {"data processing not accepted", valid.copyWith(C{.isDataProcessingAccepted = false}), 2048},
        {"both not accepted", valid.copyWith(C{.isTosAccepted = false, .isDataProcessingAccepted = false}),
         3072},
        {"very long texts with control characters",
         valid.copyWith(C{.email = QString(100000, QLatin1Char('x')) + "@\t\n\x01",
                          .displayName = QStringLiteral("睡眠\u202e\0").repeated(5000)}),
         0},
    };
    // A password that is too short hides a differing repetition: the row with "schlafg" and
    // "anders" expects 16 and not 16 + 64.
    for (const Row& row : rows) {
        EXPECT_EQ(LoginCubit::_checkRequiredRegisterFields(row.form), row.bits) << row.name;
    }
}

TEST(LoginCubitRules, EnumerationTexts) {
    EXPECT_EQ(toString(LoginErrorType::loginFailed), "LoginErrorType.loginFailed");
    EXPECT_EQ(toString(LoginErrorType::connectionRefused), "LoginErrorType.connectionRefused");
    EXPECT_EQ(toString(LoginAttribute::password), "LoginAttribute.password");
    EXPECT_EQ(toString(RegisterAttribute::dataProcessing), "RegisterAttribute.dataProcessing");
    // Pins the position of the enumerator; inserting another one before it would fail here.
    EXPECT_EQ(static_cast<int>(RegisterAttribute::tos), 6);
}

TEST_F(LoginCubitTest, RegisterConfirmAndSignInLeadsToTheWorkflow) {
    page.startWithMainApp();
    ASSERT_NE(page.as<LoginShowLogin>(), nullptr);
    // A first start shows a form without values and without an error.
    EXPECT_EQ(*page.as<LoginShowLogin>(), LoginShowLogin{});
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppLogin{}));

    page.cubit->switchView();
    ASSERT_EQ(page.cubit->state(), LoginState(LoginShowRegister{}));
    page.fillRegister(email);
    runTask(page.cubit->registerClient());
    // Registering does not sign the user in; the login form has to be filled in afterwards.
    EXPECT_EQ(page.cubit->state(), LoginState(LoginRegisterSuccessful{}));

    page.cubit->showLoginView();
    page.typeLogin(email, password);
    runTask(page.cubit->login());
    // The address is not confirmed yet, so the right password leads to the waiting view first. The
    // check polls, so it also holds if the app-wide state follows a little after login() has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return page.mainApp->state() == MainAppState(MainAppWaitForValidation{}); }));

    confirmVerificationMail(email);
    // Asks again after the confirmation; nobody has to type the password a second time.
    runTask(page.mainApp->verifyLogin());
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppWorkflow{}));
    // The page itself never left the form; the app-wide state replaces it.
    EXPECT_NE(page.as<LoginShowLogin>(), nullptr);
}

TEST_F(LoginCubitTest, StoredSignInIsResumedAtStart) {
    backend.createUser(email, password, true);
    // Signs in past the page, so that the sign-in is in storage before the page loads for the
    // first time.
    ASSERT_TRUE(runTask(page.repository->login(email, password)));

    // The next start: a fresh sign-in state in memory, the same storage.
    page.api.logout();
    page.startWithMainApp();
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppWorkflow{}));
    // A resumed sign-in does not bring up the form even for a moment: the loading state is all the
    // page publishes.
    EXPECT_EQ(page.published, (std::vector<LoginState>{LoginLoading{}}));
}

TEST_F(LoginCubitTest, StartWithoutStoredSignInShowsTheWaitingViewThenTheForm) {
    page.startWithMainApp();
    EXPECT_EQ(page.published, (std::vector<LoginState>{LoginLoading{}, LoginShowLogin{}}));
}

TEST_F(LoginCubitTest, WrongCredentialsKeepTheTypedValuesAndTheError) {
    backend.createUser(email, password, true);
    page.startWithMainApp();
    page.typeLogin(email, QStringLiteral("falsch-falsch"));
    runTask(page.cubit->login());
    // The refused password stays in the form next to the error, so it can be corrected instead of
    // typed again.
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{email, QStringLiteral("falsch-falsch"),
                                                             LoginErrorType::loginFailed}));

    // What is typed while the answer is on its way stays; the refusal lands on it.
    auto pending = page.cubit->login();
    // A QCoro task runs from the call up to its first wait, so the request is already under way
    // when the password changes. Running the task to its end afterwards brings in the answer.
    page.cubit->setLoginAttributes(LoginAttribute::password, QStringLiteral("noch-falsch"));
    runTask(std::move(pending));
    EXPECT_EQ(page.cubit->state(),
              LoginState(LoginShowLogin{email, QStringLiteral("noch-falsch"), LoginErrorType::loginFailed}));

    // Typing keeps the error; a fresh form drops it and the typed values.
    page.cubit->setLoginAttributes(LoginAttribute::password, password);
    EXPECT_EQ(page.as<LoginShowLogin>()->error, LoginErrorType::loginFailed);
    // The first call goes to the register form and the second back to the login form, which is
    // built anew.
    page.cubit->switchView();
    page.cubit->switchView();
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{}));
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppLogin{}));
}

TEST_F(LoginCubitTest, AnAddressInUseReplacesTheOtherBits) {
    backend.createUser(email, password, true);
    // Remembers the newest verification token, if there is one, so that the comparison further
    // down can tell whether another mail went out.
    const auto mailsBefore = [&] { return backend.latestMailToken(email, QStringLiteral("verification")); }();
    page.startWithMainApp();
    page.cubit->showRegisterView();
    page.fillRegister(email);
    runTask(page.cubit->registerClient());
    const auto* form = page.as<LoginShowRegister>();
    ASSERT_NE(form, nullptr);
    // The bit for an address in use stands alone; the server reports it after the local check has
    // passed.
    EXPECT_EQ(form->requiredFieldError, 2);
    // The values typed remain, so the user has to change just the address.
    EXPECT_EQ(form->email, email);
    EXPECT_EQ(form->address, QStringLiteral("Am Bach 2, 50667 Köln"));
    EXPECT_EQ(backend.latestMailToken(email, QStringLiteral("verification")), mailsBefore);

    // The bits stay while values change, and are replaced by the next press.
    page.cubit->setRegisterAttributes(RegisterAttribute::email, QStringLiteral("neu"));
    EXPECT_EQ(page.as<LoginShowRegister>()->requiredFieldError, 2);
    // "neu" has no @, so the local check finds 4, and the 2 of the press before is gone instead of
    // adding up to 6.
    runTask(page.cubit->registerClient());
    EXPECT_EQ(page.as<LoginShowRegister>()->requiredFieldError, 4);
}

TEST_F(LoginCubitTest, RepeatedPressesOfTheButtons) {
    page.startWithMainApp();
    page.cubit->showRegisterView();
    // Counted after the switch to the form, so that only the effect of the two presses is
    // measured. The first sets the bits of an empty form; the second finds the same ones.
    const auto before = page.published.size();
    runTask(page.cubit->registerClient());
    runTask(page.cubit->registerClient());
    EXPECT_EQ(page.published.size(), before + 1); // the second result compares equal

    // A triple click on a valid form registers once and ends in success, not in "already in use".
    page.fillRegister(email);
    // All three calls are started before the first is awaited, so they overlap as quick clicks
    // would. The cubit is a parameter and not a capture, because a coroutine keeps its parameters
    // in its own frame while captures stay in the lambda object.
    runTask([](LoginCubit& cubit) -> QCoro::Task<void> {
        auto first = cubit.registerClient();
        auto second = cubit.registerClient();
        auto third = cubit.registerClient();
        co_await std::move(first);
        co_await std::move(second);
        co_await std::move(third);
    }(*page.cubit));
    EXPECT_EQ(page.cubit->state(), LoginState(LoginRegisterSuccessful{}));
    // One file in the outbox means one mail, and so a single registration behind the three clicks.
    EXPECT_EQ(QDir(backend.outboxDir()).entryList(QDir::Files).size(), 1);

    // Several sign-ins at once all end in the same place.
    backend.verify(email);
    page.cubit->showLoginView();
    page.typeLogin(email, password);
    runTask([](LoginCubit& cubit) -> QCoro::Task<void> {
        // The tasks are collected first and awaited in a second loop; awaiting each at once would
        // run the sign-ins one after the other.
        std::vector<QCoro::Task<void>> presses;
        for (int i = 0; i < 5; ++i) {
            presses.push_back(cubit.login());
        }
        for (auto& press : presses) {
            co_await std::move(press);
        }
    }(*page.cubit));
    ASSERT_TRUE(waitUntil([&] { return page.mainApp->state() == MainAppState(MainAppWorkflow{}); }));
    // None of the overlapping calls may end as an unhandled failure.
    EXPECT_TRUE(m_reported.isEmpty()) << m_reported.join('\n').toStdString();
}

TEST_F(LoginCubitTest, AttributesChangeOnlyTheirOwnForm) {
    page.startWithMainApp();
    // A setter for the form that is not showing is ignored without an exception, so a late change
    // from a field that has just disappeared does no harm.
    page.cubit->setRegisterAttributes(RegisterAttribute::email, email);
    page.cubit->setRegisterAttributes(RegisterAttribute::tos, true);
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{}));

    page.cubit->showRegisterView();
    page.cubit->setLoginAttributes(LoginAttribute::email, email);
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowRegister{}));

    struct Row {
        RegisterAttribute attribute;
        std::variant<QString, bool> value;
        LoginShowRegister expected;
    };
    // Mixes scripts, control characters, a direction mark and great length. Finding it unchanged
    // in the state shows that the setters neither trim nor cut.
    const QString odd =
        QStringLiteral("Dr. Ärztin \u0645\u0646 \t\x07 \u202e") + QString(20000, QLatin1Char('z'));
    // Fields not named in the expected form keep their defaults, so a setter that touched a second
    // field would fail its row.
    const Row rows[] = {
        {RegisterAttribute::email, odd, {.email = odd}},
        {RegisterAttribute::password, odd, {.password = odd}},
        {RegisterAttribute::passwordRepeat, odd, {.passwordRepeat = odd}},
        {RegisterAttribute::displayName, odd, {.displayName = odd}},
        {RegisterAttribute::jobTitle, QStringLiteral("Arzt*in"), {.jobTitle = QStringLiteral("Arzt*in")}},
        {RegisterAttribute::address, odd, {.address = odd}},
        {RegisterAttribute::tos, true, {.isTosAccepted = true}},
        {RegisterAttribute::dataProcessing, true, {.isDataProcessingAccepted = true}},
    };
    for (const Row& row : rows) {
        // Starts again from an empty form, also when the register view is already showing;
        // otherwise the value of the row before would remain.
        page.cubit->showRegisterView();
        page.cubit->setRegisterAttributes(row.attribute, row.value);
        EXPECT_EQ(page.cubit->state(), LoginState(row.expected)) << toString(row.attribute).toStdString();
    }
    // A value of the wrong kind is a defect of the caller.
    EXPECT_THROW(page.cubit->setRegisterAttributes(RegisterAttribute::tos, odd), ArgumentError);
    // Checked in both directions: a text for a checkbox and a flag for a text field.
    EXPECT_THROW(page.cubit->setRegisterAttributes(RegisterAttribute::email, true), ArgumentError);
}

TEST_F(LoginCubitTest, OddTextsInTheLoginFormAreRefusedLikeAnyWrongCredentials) {
    backend.createUser(email, password, true);
    page.startWithMainApp();
    const QString rows[] = {
        QString(200000, QLatin1Char('a')), QStringLiteral("\u0000\u0001\r\n\t\u007f@"),
        QStringLiteral("врач@пример.рф"),  QStringLiteral("\U0001F634\u202e\u200b"),
        QStringLiteral("' OR 1=1 --"),
    };
    for (const QString& text : rows) {
        // A new form drops the error of the row before, so the error checked below comes from this
        // attempt.
        page.cubit->showLoginView();
        page.typeLogin(text, text);
        runTask(page.cubit->login());
        // The form still holds the exact text typed, however long or odd, next to the ordinary
        // refusal.
        EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{text, text, LoginErrorType::loginFailed}))
            << text.left(20).toStdString();
    }
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppLogin{}));
}

TEST_F(LoginCubitTest, NoServerShowsTheConnectionErrorView) {
    backend.createUser(email, password, true);
    // Started while the backend still answers, so that the form is up before the connection is
    // lost.
    page.startWithMainApp();
    backend.stop();

    page.typeLogin(email, password);
    runTask(page.cubit->login());
    // Without an answer the error view replaces the form, unlike a refusal, which is shown inside
    // it.
    EXPECT_EQ(page.cubit->state(), LoginState(LoginError{LoginErrorType::connectionRefused}));

    // Retry resumes nothing (no sign-in was stored) and shows the form again.
    runTask(page.cubit->load());
    // The values typed before the failure are not brought back.
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{}));
}

TEST_F(LoginCubitTest, StoredSignInWithoutServerShowsTheConnectionErrorViewEachRetry) {
    backend.createUser(email, password, true);
    ASSERT_TRUE(runTask(page.repository->login(email, password)));
    // Clears the sign-in held in memory while the stored one stays, as after a restart of the
    // program.
    page.api.logout();
    backend.stop();
    page.startWithMainApp();
    runTask(page.cubit->load());
    const LoginState error = LoginError{LoginErrorType::connectionRefused};
    // Each load shows the loading state again before the error, so a retry is visible even when it
    // ends in the same way.
    EXPECT_EQ(page.published, (std::vector<LoginState>{LoginLoading{}, error, LoginLoading{}, error}));
    // A server that cannot be reached is an expected situation and does not go to the crash
    // reporter.
    EXPECT_TRUE(m_reported.isEmpty());
}

TEST_F(LoginCubitTest, AnExpiredSignInOpensTheFormWithItsNotice) {
    backend.createUser(email, password, true);
    ASSERT_TRUE(runTask(page.repository->login(email, password)));
    runTask(page.mainApp->verifyLogin());
    // Ends the session from the application's side and leaves the notice that the next load of the
    // page picks up.
    runTask(page.mainApp->loginExpired());
    // The login page is built anew and finds no sign-in to resume.
    runTask(page.cubit->load());
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{.error = LoginErrorType::loginExpired}));

    page.typeLogin(email, password);
    // Typing does not remove the notice; it stays until the next attempt.
    EXPECT_EQ(page.as<LoginShowLogin>()->error, LoginErrorType::loginExpired);
    runTask(page.cubit->login());
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(LoginCubitTest, LegalPagesOpenThroughTheLauncher) {
    runTask(page.cubit->visitTos());
    runTask(page.cubit->visitDataprocessing());
    // The build settings are turned into text with pointer and size together, so nothing depends
    // on a terminating zero.
    const QList<QUrl> expected{QUrl(QString::fromUtf8(build::termsUrl.data(), build::termsUrl.size())),
                               QUrl(QString::fromUtf8(build::dataProcessingAgreementUrl.data(),
                                                      build::dataProcessingAgreementUrl.size()))};
    EXPECT_EQ(page.launcher->launched(), expected);

    page.launcher->setCanLaunch(false);
    runTask(page.cubit->visitTos());
    // asked() counts each attempt and launched() the addresses really opened: the third visit is
    // asked for but not opened.
    EXPECT_EQ(page.launcher->asked().size(), 3);
    EXPECT_EQ(page.launcher->launched().size(), 2);
}

TEST_F(LoginCubitTest, AClosedHolderPublishesNothing) {
    backend.createUser(email, password, true);
    page.startWithMainApp();
    page.typeLogin(email, QStringLiteral("falsch-falsch"));
    auto pending = page.cubit->login();
    // Closed while the request is under way, so the refusal arrives at a holder that has ended.
    page.cubit->close();
    runTask(std::move(pending));
    // The typed values are there but no error: the late answer changed nothing.
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{email, QStringLiteral("falsch-falsch")}));
}

// A server that answers what a real one would not.
class LoginCubitScriptedTest : public NoSecretsInLogs {
protected:
    // Defined before signedIn, which is put together from it. The account counts as verified, so a
    // complete sign-in leads straight to the workflow.
    static inline const QByteArray accountRecord =
        R"({"id":"u1","collectionId":"c","collectionName":"users","email":"a@b.de",)"
        R"("name":"n","address":"a","jobTitle":"Arzt*in","publicKey":"","verified":true})";

    // Declared before the page, which takes its address while it is being built.
    ScriptedHttpServer server;
    LoginPageParts page{server.baseUrl()};
    // A sign-in answer whose token lasts a week, so that no request renews it first.
    static inline const QByteArray signedIn =
        R"({"token":")" + test::tokenExpiringIn(7 * 86400).toUtf8() + R"(","record":)" + accountRecord + "}";

    // A token record as the last sign-in with password left it; the token is valid for an hour.
    void storeSignIn() {
        const QString token = test::tokenExpiringIn(3600);
        // The date is taken at run time, so the record counts as stored today whenever the test
        // runs.
        const QString record = QString::fromStdString(
            nlohmann::json{{"token", token.toStdString()},
                           {"storedAt", QDate::currentDate().toString("M/d/yyyy").toStdString()}}
                .dump());
        // Written straight into the storage, so no sign-in request uses up an answer meant for the
        // test.
        ASSERT_TRUE(runTask(page.storage.set(QStringLiteral("api_token"), record)));
    }
};

TEST_F(LoginCubitScriptedTest, GarbageWhileResumingShowsTheConnectionErrorView) {
    using Answer = ScriptedHttpServer::Answer;
    struct Row {
        const char* name;
        std::vector<Answer> answers;
        bool reported; // a fault beyond the three expected failures goes to the crash reporter too
    };
    const Row rows[] = {
        // Qt sends once more on a connection closed before the answer, hence two drops.
        {"no answer", {Answer::drop(), Answer::drop()}, false},
        {"an HTML page", {Answer::reply(200, "<html>Wartung</html>")}, false},
        {"a JSON list", {Answer::reply(200, "[1,2]")}, false},
        {"400", {Answer::reply(400, "{}")}, false},
        {"502", {Answer::reply(502, "Bad Gateway")}, false},
        {"500", {Answer::reply(500, R"({"message":"boom"})")}, true},
        {"a record with fields missing", {Answer::reply(200, R"({"token":"t","record":{"id":"u1"}})")}, true},
        {"account fetch answers text",
         {Answer::reply(200, signedIn), Answer::reply(200, "\x01\x02garbage")},
         true},
        {"account fetch drops", {Answer::reply(200, signedIn), Answer::drop(), Answer::drop()}, false},
    };
    for (const Row& row : rows) {
        // Stored anew for each row, because the attempt before may have altered or removed the
        // record.
        storeSignIn();
        for (const Answer& answer : row.answers) {
            // Answers are handed out in the order queued, so a row must list as many as its
            // requests will take. One left over would be given to the next row.
            server.enqueue(answer);
        }
        // Drops the reports of the row before, and those only; the collected log lines stay for
        // the search at the end.
        m_reported.clear();
        runTask(page.cubit->load());
        // The user sees the same view for every row; the difference lies in what is reported.
        EXPECT_EQ(page.cubit->state(), LoginState(LoginError{LoginErrorType::connectionRefused})) << row.name;
        EXPECT_EQ(!m_reported.isEmpty(), row.reported)
            << row.name << ": " << m_reported.join('\n').toStdString();
    }
}

TEST_F(LoginCubitScriptedTest, RetryAfterNoAnswerReachesTheForm) {
    storeSignIn();
    // The two drops are used up by the first load, including the repeat Qt makes by itself. The
    // 401 is left for the second load.
    server.enqueue(ScriptedHttpServer::Answer::drop());
    server.enqueue(ScriptedHttpServer::Answer::drop());
    server.enqueue(ScriptedHttpServer::Answer::reply(401, R"({"message":"expired"})"));
    runTask(page.cubit->load());
    EXPECT_EQ(page.cubit->state(), LoginState(LoginError{LoginErrorType::connectionRefused}));
    // The server no longer takes the stored sign-in: it ran out before this start.
    runTask(page.cubit->load());
    EXPECT_EQ(page.cubit->state(), LoginState(LoginShowLogin{.error = LoginErrorType::loginExpired}));
}

TEST_F(LoginCubitScriptedTest, FailedSignInsAskToTryLaterAndTheNextAttemptWorks) {
    using Answer = ScriptedHttpServer::Answer;
    struct Row {
        const char* name;
        std::vector<Answer> answers;
        bool reported; // only a fault of the tool's own goes to the crash reporter
    };
    const Row rows[] = {
        {"403", {Answer::reply(403, R"({"data":{},"message":"Forbidden.","status":403})")}, false},
        {"429", {Answer::reply(429, R"({"data":{},"message":"Too Many Requests.","status":429})")}, false},
        {"500", {Answer::reply(500, "{}")}, false},
        {"401, a second factor asked for", {Answer::reply(401, R"({"mfaId":"m1"})")}, false},
        {"an HTML page", {Answer::reply(200, "<html>Wartung</html>")}, false},
        {"a JSON list", {Answer::reply(200, "[]")}, false},
        {"a sign-in without a record", {Answer::reply(200, R"({"token":"t"})")}, false},
        {"the account check answers 500", {Answer::reply(200, signedIn), Answer::reply(500, "{}")}, false},
        {"the account check answers a record with fields missing",
         {Answer::reply(200, signedIn), Answer::reply(200, R"({"id":"u1"})")},
         true},
    };
    runTask(page.mainApp->load());
    runTask(page.cubit->load());
    // Typed once before the loop, as a failed sign-in leaves the values in the form and each row
    // sends them again.
    page.typeLogin(email, password);
    for (const Row& row : rows) {
        for (const Answer& answer : row.answers) {
            server.enqueue(answer);
        }
        m_reported.clear();
        runTask(page.cubit->login());
        // This outcome stands between the two others: the password is not called wrong, and the
        // form stays up instead of giving way to the error view.
        EXPECT_EQ(page.cubit->state(),
                  LoginState(LoginShowLogin{email, password, LoginErrorType::loginUnavailable}))
            << row.name;
        EXPECT_EQ(!m_reported.isEmpty(), row.reported)
            << row.name << ": " << m_reported.join('\n').toStdString();
        // Matters most where the password was accepted and the account check failed: half a
        // sign-in must not open the workflow.
        EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppLogin{})) << row.name;
    }

    // A sign-in takes two answers, the token with its record and then the account check. It
    // succeeds on the same cubit, so the failures before have left nothing behind that blocks it.
    server.enqueue(Answer::reply(200, signedIn));
    server.enqueue(Answer::reply(200, accountRecord));
    runTask(page.cubit->login());
    EXPECT_EQ(page.mainApp->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(LoginCubitScriptedTest, RegistrationOutcomes) {
    using Answer = ScriptedHttpServer::Answer;
    struct Row {
        const char* name;
        std::vector<Answer> answers;
        // When set, the form must still be showing; when empty, the next member is the state
        // expected.
        std::optional<int> bits; // the form with these bits, or else:
        LoginState otherwise;
    };
    // Two results return to the form: 2 for the answers 400 and 502, and 4096 for 403, 429 and
    // 500. Once the account has been created, the result no longer depends on the mail request.
    const Row rows[] = {
        {"address in use (400)", {Answer::reply(400, R"({"data":{"email":{}},"status":400})")}, 2, {}},
        {"bad gateway (502)", {Answer::reply(502, "Bad Gateway")}, 2, {}},
        {"forbidden (403)", {Answer::reply(403, R"({"data":{},"status":403})")}, 4096, {}},
        {"too many requests (429)", {Answer::reply(429, R"({"data":{},"status":429})")}, 4096, {}},
        {"server error (500)", {Answer::reply(500, "{}")}, 4096, {}},
        {"no answer",
         {Answer::drop(), Answer::drop()},
         std::nullopt,
         LoginError{LoginErrorType::connectionRefused}},
        {"created",
         {Answer::reply(200, accountRecord), Answer::reply(204, "")},
         std::nullopt,
         LoginRegisterSuccessful{}},
        // The account exists: a mail request that fails changes nothing of that.
        {"created, the mail refused (400)",
         {Answer::reply(200, accountRecord), Answer::reply(400, R"({"data":{},"status":400})")},
         std::nullopt,
         LoginRegisterSuccessful{}},
        {"created, the mail unanswered",
         {Answer::reply(200, accountRecord), Answer::drop(), Answer::drop()},
         std::nullopt,
         LoginRegisterSuccessful{}},
    };
    runTask(page.cubit->load());
    for (const Row& row : rows) {
        // Needed in each row, since the one before may have left the form for the error or success
        // view.
        page.cubit->showRegisterView();
        page.fillRegister(email);
        // A copy and not the pointer, because registering replaces the state it leads to.
        const LoginShowRegister filled = *page.as<LoginShowRegister>();
        for (const Answer& answer : row.answers) {
            server.enqueue(answer);
        }
        // The server keeps the requests of all rows, so this marks where those of the current row
        // begin.
        const auto before = server.requests().size();
        m_reported.clear();
        runTask(page.cubit->registerClient());
        if (row.bits) {
            // The result is compared with the filled form as a whole, which shows that no typed
            // value was lost on the way.
            EXPECT_EQ(page.cubit->state(), LoginState(filled.copyWith({.requiredFieldError = row.bits})))
                << row.name;
        } else {
            EXPECT_EQ(page.cubit->state(), row.otherwise) << row.name;
        }
        const bool mailAsked =
            std::any_of(server.requests().begin() + before, server.requests().end(),
                        [](const auto& r) { return r.target.endsWith("/request-verification"); });
        // A mail is asked for exactly when the account was created, also in the rows where that
        // request then fails.
        EXPECT_EQ(mailAsked, page.as<LoginRegisterSuccessful>() != nullptr) << row.name;
        // None of these outcomes goes to the crash reporter, not even the 500, which does when a
        // stored sign-in is resumed.
        EXPECT_TRUE(m_reported.isEmpty()) << row.name << ": " << m_reported.join('\n').toStdString();
    }
}

} // namespace
} // namespace dormelo
