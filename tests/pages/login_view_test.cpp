// The login page's screens, driven like a user would drive them, against the local backend.
// Screenshots of every screen land in <build>/screenshots.
#include "pages/login/state/login_view_model.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "platform/url_launcher.h"
#include "support/account_fixture.h"
#include "support/auth_token.h"
#include "support/qml_harness.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_http_server.h"

#include <QAccessible>
#include <QDate>
#include <QFontMetrics>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <dormelo/build_settings.h>
#include <gtest/gtest.h>
#include <map>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::QmlHarness;
using test::runTask;
using test::waitUntil;
using Field = RegisterField;

// The labels that messages() collects. The general lines "loginErrorText" and "registerErrorText"
// are not among them, so messages() can be empty while one of those is showing; tests read them
// with message() instead.
const char* const messageNames[] = {"emailMessage",         "passwordMessage", "jobTitleMessage",
                                    "displayNameMessage",   "addressMessage",  "tosMessage",
                                    "dataProcessingMessage"};

// One login page in a themed window, with the app-wide holder it reports to.
class LoginPageHarness {
public:
    // The order matters: the app-wide holder is loaded and attached to the engine before the page
    // is created, so the page finds it there. If loading fails, page and viewModel stay null,
    // which the tests check before going on.
    LoginPageHarness(RepositoryRegistry& registry, std::shared_ptr<ClientRepository> repository, bool dark)
        : harness(registry, dark)
        , mainApp(std::make_shared<MainAppCubit>(std::move(repository))) {
        runTask(mainApp.cubit()->load());
        PerEngine<MainAppViewModel>::attach(harness.engine(), mainApp);
        page = harness.load(QStringLiteral("LoginPage"), {}, QSize(1000, 960));
        if (page != nullptr) {
            viewModel = qobject_cast<LoginViewModel*>(page->property("viewModel").value<QObject*>());
        }
    }

    // Gives a reference into the holder. A pointer taken from it with std::get_if should be
    // fetched again after the state has changed.
    [[nodiscard]] const LoginState& state() const { return viewModel->cubit()->state(); }
    // Waits for the screen instead of testing it once, since a change may depend on a server
    // answer. Returns false when the wait runs out.
    [[nodiscard]] bool shows(LoginViewModel::Kind kind) const {
        return waitUntil([&] { return viewModel->kind() == kind; });
    }
    // Returns a copy, so the value can be compared or kept while the holder moves on.
    [[nodiscard]] MainAppState mainAppState() const { return mainApp.cubit()->state(); }

    // The text of a label that shows only when it has one; empty text while it is hidden.
    [[nodiscard]] QString message(const char* name) const {
        // Searches with findItem, because a hidden label is a normal result here and must give
        // empty text, not a failure.
        const QQuickItem* label = findItem(harness.window()->contentItem(), QLatin1String(name));
        return label != nullptr && label->isVisible() ? label->property("text").toString() : QString();
    }
    // Shown or not, unlike QmlHarness::item.
    static const QQuickItem* findItem(const QQuickItem* root, QLatin1String name) {
        // Searches depth first, the item itself before its children, and returns the first match,
        // or null when the name does not occur. With two items of the same name the earlier one
        // wins.
        if (root->objectName() == name) {
            return root;
        }
        for (const QQuickItem* child : root->childItems()) {
            if (const QQuickItem* found = findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Holds the visible, non-empty messages keyed by label name. Comparing the whole map with an
    // expected one therefore also catches a message that should not be there.
    [[nodiscard]] std::map<std::string, QString> messages() const {
        std::map<std::string, QString> shown;
        for (const char* name : messageNames) {
            if (const QString text = message(name); !text.isEmpty()) {
                shown.emplace(name, text);
            }
        }
        return shown;
    }

    // Expects a fresh register form: the two consent clicks toggle, so a second call on the same
    // form would untick them. The password goes into both fields, and the blanks around the
    // display name let a test see that they are trimmed.
    void fillRegisterForm(const QString& email, const QString& password) {
        harness.typeText(QStringLiteral("registerEmailField"), email);
        harness.typeText(QStringLiteral("registerPasswordField"), password);
        harness.typeText(QStringLiteral("registerPasswordRepeatField"), password);
        chooseJobTitle(1);
        harness.typeText(QStringLiteral("displayNameField"), QStringLiteral("  Praxis Traum  "));
        harness.typeText(QStringLiteral("addressField"), QStringLiteral("Am Bach 2, 50667 Köln"));
        harness.click(QStringLiteral("tosCheckBox"));
        harness.click(QStringLiteral("dataProcessingCheckBox"));
    }
    // Opens the drop-down with the keyboard and takes the entry.
    void chooseJobTitle(int index) {
        harness.item(QStringLiteral("jobTitleBox"))->forceActiveFocus();
        harness.pressKey(Qt::Key_Space);
        // Presses Down index + 1 times, since the first press only moves onto the first entry.
        // Index 0 takes one press; index 1 takes two and gives "Therapeut*in".
        for (int i = 0; i <= index; ++i) {
            harness.pressKey(Qt::Key_Down);
        }
        harness.pressKey(Qt::Key_Return);
    }

    // Declared first, so the window and its engine exist before the constructor attaches mainApp
    // to that engine.
    QmlHarness harness;
    MainAppViewModel mainApp;
    // Both pointers are borrowed from the loaded page and are not deleted here; they are null
    // until loading succeeds.
    QQuickItem* page = nullptr;
    LoginViewModel* viewModel = nullptr;
};

// Joins the account fixture, with its local backend, client repository and storage, to a registry
// that records launched links. Whatever a test wants the page to find, such as accounts or a
// stored sign-in, has to be set up before open(), because the page starts loading as it is built.
class LoginViewTest : public ::testing::Test, public AccountFixture {
protected:
    // Each call builds a new window and a new page over the same backend and storage. It uses
    // EXPECT because ASSERT needs a function that returns void, so a null view model is reported
    // but does not stop the test here.
    std::unique_ptr<LoginPageHarness> open(bool dark = false) {
        auto page = std::make_unique<LoginPageHarness>(*registry, clientRepository, dark);
        EXPECT_NE(page->viewModel, nullptr);
        return page;
    }

    // Must stay above registry, whose initializer passes it on.
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::unique_ptr<RepositoryRegistry> registry = AccountFixture::registry(nullptr, nullptr, launcher);
};

// Checks the mapping from validation bits to text directly, without a window or a server.
TEST(LoginViewMessages, EveryBitHasItsMessageUnderItsField) {
    struct Row {
        Field field;
        int bits;
        const char* message;
    };
    // Several bits can be set at once: 8 + 4 gives the "empty" text, not the "invalid" one, and 32
    // + 16 does the same for the password. 4028 is 2048 + 1024 + 512 + 256 + 128 + 32 + 16 + 8 +
    // 4; less the 12 for the e-mail, no e-mail message is left although other fields still have
    // theirs. Bits of another field, such as 2 for the password, give empty text.
    const Row rows[] = {
        {Field::email, 8 + 4, "E-Mail Adresse darf nicht leer sein."},
        {Field::email, 2, "E-Mail Adresse wird bereits verwendet."},
        {Field::email, 4, "Bitte E-Mail Adresse überprüfen."},
        {Field::email, 4028 - 12, ""},
        {Field::password, 32 + 16, "Passwort darf nicht leer sein."},
        {Field::password, 16, "Das Passwort muss länger als 8 Zeichen sein."},
        {Field::password, 64, "Passwörter stimmen nicht überein."},
        {Field::password, 2, ""},
        {Field::displayName, 128, "Anzeigename darf nicht leer sein."},
        {Field::jobTitle, 256, "Berufsbezeichnung darf nicht leer sein."},
        {Field::address, 512, "Adresse darf nicht leer sein."},
        {Field::tos, 1024, "Bitte akzeptieren, um fortzufahren"},
        {Field::tos, 2048, ""},
        {Field::dataProcessing, 2048, "Bitte akzeptieren, um fortzufahren"},
        {Field::dataProcessing, 0, ""},
        {Field::jobTitle, 1, ""},
    };
    for (const Row& row : rows) {
        // The field is printed as a number beside the bits, which together identify the failing
        // row.
        EXPECT_EQ(registerFieldMessage(row.field, row.bits), QString::fromUtf8(row.message))
            << static_cast<int>(row.field) << " with " << row.bits;
    }
}

TEST_F(LoginViewTest, RegistrationMessagesShowUnderTheirFields) {
    // Takes this address on the server in advance; the last row of the table below tries to
    // register it again.
    backend.createUser(QStringLiteral("belegt@example.org"), password, true);
    auto page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    page->harness.click(QStringLiteral("switchToRegisterButton"));
    ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));

    const QString accept = QStringLiteral("Bitte akzeptieren, um fortzufahren");
    // Pressed on an untouched form, so each of the seven labels has something to say at once.
    page->harness.click(QStringLiteral("registerButton"));
    ASSERT_TRUE(waitUntil([&] { return !page->messages().empty(); }));
    EXPECT_EQ(page->messages(),
              (std::map<std::string, QString>{
                  {"emailMessage", QStringLiteral("E-Mail Adresse darf nicht leer sein.")},
                  {"passwordMessage", QStringLiteral("Passwort darf nicht leer sein.")},
                  {"jobTitleMessage", QStringLiteral("Berufsbezeichnung darf nicht leer sein.")},
                  {"displayNameMessage", QStringLiteral("Anzeigename darf nicht leer sein.")},
                  {"addressMessage", QStringLiteral("Adresse darf nicht leer sein.")},
                  {"tosMessage", accept},
                  {"dataProcessingMessage", accept},
              }));
    page->harness.screenshot(QStringLiteral("login-register-empty-errors"));

    // The messages stay while typing, until the next press.
    page->harness.typeText(QStringLiteral("registerEmailField"), QStringLiteral("ab"));
    // "ab" is no longer empty but still invalid. The old text staying shows that fields are not
    // checked again on each keystroke.
    EXPECT_EQ(page->message("emailMessage"), QStringLiteral("E-Mail Adresse darf nicht leer sein."));

    // Each row types over the texts of a valid form; job title and consents are always given.
    const std::map<QString, QString> valid{
        {"registerEmailField", "a@b.de"},
        {"registerPasswordField", password},
        {"registerPasswordRepeatField", password},
        {"displayNameField", "Dr. Traum"},
        {"addressField", "Weg 1"},
    };
    // "typed" replaces entries of the valid form, and "expected" is the complete set of messages,
    // not just some of them.
    struct Row {
        const char* name;
        std::map<QString, QString> typed;
        std::map<std::string, QString> expected;
    };
    // "schlafgu" has 8 characters and so is too short as well as different from its repetition,
    // yet only the mismatch is shown: it goes before the length. The blank texts count as empty.
    const Row rows[] = {
        {"8 characters and a different repetition",
         {{"registerPasswordField", "schlafgu"}, {"registerPasswordRepeatField", "schlafgX"}},
         {{"passwordMessage", QStringLiteral("Passwörter stimmen nicht überein.")}}},
        {"no @ and a short password",
         {{"registerEmailField", "ab"},
          {"registerPasswordField", "kurz"},
          {"registerPasswordRepeatField", "kurz"}},
         {{"emailMessage", QStringLiteral("Bitte E-Mail Adresse überprüfen.")},
          {"passwordMessage", QStringLiteral("Das Passwort muss länger als 8 Zeichen sein.")}}},
        {"display name and address of blanks only",
         {{"displayNameField", "   "}, {"addressField", " \t "}},
         {{"displayNameMessage", QStringLiteral("Anzeigename darf nicht leer sein.")},
          {"addressMessage", QStringLiteral("Adresse darf nicht leer sein.")}}},
        {"an address the server already has",
         {{"registerEmailField", "belegt@example.org"}},
         {{"emailMessage", QStringLiteral("E-Mail Adresse wird bereits verwendet.")}}},
    };
    for (const Row& row : rows) {
        // Going to the login form and back replaces the register form, which clears the texts, the
        // consents and the messages of the previous row.
        page->viewModel->switchView();
        page->viewModel->switchView();
        ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
        // A fresh form has fresh fields.
        EXPECT_EQ(page->harness.text(QStringLiteral("registerEmailField")), QString()) << row.name;
        // Works on a copy, so the replacements of one row do not carry over into the next.
        std::map<QString, QString> typed = valid;
        for (const auto& [field, text] : row.typed) {
            typed[field] = text;
        }
        for (const auto& [field, text] : typed) {
            page->harness.typeText(field, text);
        }
        page->chooseJobTitle(0);
        page->harness.click(QStringLiteral("tosCheckBox"));
        page->harness.click(QStringLiteral("dataProcessingCheckBox"));
        page->harness.click(QStringLiteral("registerButton"));
        // Waits for the exact set, since the "already in use" answer comes from the server after
        // the click. The comparison after it repeats the check to print the actual messages on
        // failure.
        EXPECT_TRUE(waitUntil([&] { return page->messages() == row.expected; })) << row.name;
        EXPECT_EQ(page->messages(), row.expected) << row.name;
    }
    page->harness.screenshot(QStringLiteral("login-register-address-in-use"));
}

// Follows one account from the filled form through the success screen to the signed-in app. The
// address is marked as verified on the backend in between.
TEST_F(LoginViewTest, RegisterConfirmAndSignInWithTheKeyboard) {
    auto page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    page->harness.click(QStringLiteral("switchToRegisterButton"));
    ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
    page->fillRegisterForm(email, password);
    // The pointer refers to the form as it is now; it is read before the register button changes
    // the state.
    const auto* form = std::get_if<LoginShowRegister>(&page->state());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->displayName, QStringLiteral("Praxis Traum")); // trimmed while typing
    EXPECT_EQ(form->jobTitle, QStringLiteral("Therapeut*in"));
    // The field must show one bullet, U+2022, for each character and nothing of the password
    // itself.
    EXPECT_EQ(page->harness.item(QStringLiteral("registerPasswordField"))->property("displayText").toString(),
              QString(password.size(), QChar(0x2022)));
    page->harness.screenshot(QStringLiteral("login-register-filled"));

    // Rapid clicks register once, however fast the server answers: the form may be gone before the
    // last click.
    const QString registration = QStringLiteral("/api/collections/users/records");
    EXPECT_GE(page->harness.driver().clickRapidly(QStringLiteral("registerButton"), 4), 1);
    ASSERT_TRUE(page->shows(LoginViewModel::RegisterSuccessful));
    // Waits until the backend has counted the registration, so the final check for exactly one
    // compares a settled number.
    EXPECT_TRUE(
        waitUntil([&] { return backend.answeredRequests(QStringLiteral("POST"), registration) > 0; }));
    EXPECT_EQ(page->harness.text(QStringLiteral("headlineText")),
              QStringLiteral("Registrierung erfolgreich abgeschlossen.\n"
                             "Sie können sich jetzt mit Ihren Nutzerdaten einloggen."));
    page->harness.screenshot(QStringLiteral("login-register-success"));
    page->harness.click(QStringLiteral("toLoginButton"));
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));

    // Done directly on the backend, as the test has no mailbox in which to follow a confirmation.
    backend.verify(email);
    page->harness.typeText(QStringLiteral("emailField"), email);
    page->harness.typeText(QStringLiteral("passwordField"), password);
    page->harness.pressKey(Qt::Key_Return); // Enter in the password field signs in
    EXPECT_TRUE(waitUntil([&] { return page->mainAppState() == MainAppState(MainAppWorkflow{}); }));
    // Checked at the end of the test, so a late second registration from the four rapid clicks
    // would be counted as well.
    EXPECT_EQ(backend.answeredRequests(QStringLiteral("POST"), registration), 1);
}

// The account exists, so the refusal comes from the typed credentials and not from an empty
// server.
TEST_F(LoginViewTest, WrongCredentialsShowTheErrorRowUntilTheFormIsFresh) {
    backend.createUser(email, password, true);
    auto page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    EXPECT_FALSE(page->harness.isShown(QStringLiteral("loginErrorRow")));
    page->harness.screenshot(QStringLiteral("login-form"));

    // An address outside Latin script, to show that such input gets through typing and sign-in to
    // an ordinary refusal.
    page->harness.typeText(QStringLiteral("emailField"), QStringLiteral("врач@пример.рф"));
    page->harness.typeText(QStringLiteral("passwordField"), QStringLiteral("falsch\u00e4\u6f22"));
    // "falsch" has six characters and is followed by two more, which gives 8 bullets. In UTF-8 the
    // same text takes 11 bytes, so counting bytes would fail here.
    EXPECT_EQ(page->harness.item(QStringLiteral("passwordField"))->property("displayText").toString(),
              QString(8, QChar(0x2022)));
    page->harness.click(QStringLiteral("loginButton"));
    EXPECT_EQ(page->harness.text(QStringLiteral("loginErrorText")),
              QStringLiteral("Login fehlgeschlagen. Nutzername oder Password falsch."));
    page->harness.screenshot(QStringLiteral("login-form-failed"));

    // Typing keeps the row; a fresh form drops it and the typed text.
    page->harness.typeText(QStringLiteral("passwordField"), QStringLiteral("x"));
    EXPECT_TRUE(page->harness.isShown(QStringLiteral("loginErrorRow")));
    // Leaving the login form and coming back creates a new one, which loses both the error and the
    // typed address.
    page->harness.click(QStringLiteral("switchToRegisterButton"));
    page->harness.click(QStringLiteral("switchToLoginButton"));
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    EXPECT_FALSE(page->harness.isShown(QStringLiteral("loginErrorRow")));
    EXPECT_EQ(page->harness.text(QStringLiteral("emailField")), QString());
}

TEST_F(LoginViewTest, NoServerShowsTheConnectionErrorViewAndItsRetry) {
    // Stopped before the page opens. With no stored sign-in the form still appears, and the
    // missing server is noticed only when the login button is pressed.
    backend.stop();
    auto page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    page->harness.typeText(QStringLiteral("emailField"), email);
    page->harness.typeText(QStringLiteral("passwordField"), password);
    page->harness.click(QStringLiteral("loginButton"));
    ASSERT_TRUE(page->shows(LoginViewModel::Error));
    EXPECT_EQ(page->harness.text(QStringLiteral("connectionErrorTitle")),
              QStringLiteral("Verbindungsfehler"));
    EXPECT_EQ(page->harness.text(QStringLiteral("connectionErrorText")),
              QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden. Prüfen Sie ihre "
                             "Internetverbindung oder probieren Sie es später noch einmal."));
    page->harness.screenshot(QStringLiteral("login-connection-error"));
    page->harness.click(QStringLiteral("retryButton"));
    // Retry leads back to the form even though the server is still down; it does not sign in by
    // itself.
    EXPECT_TRUE(page->shows(LoginViewModel::ShowLogin));
}

TEST_F(LoginViewTest, AnExpiredSignInIsExplainedOnTheForm) {
    // Leaves a stored sign-in behind, so the page passes straight on to the app before the expiry
    // is played through.
    signedInAccount(true);
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return page->mainAppState() == MainAppState(MainAppWorkflow{}); }));
    // The sign-in runs out; the main window builds the login page anew.
    runTask(page->mainApp.cubit()->loginExpired());
    // Loads the existing page again in place of building a new one. The order matters: the expiry
    // has to be reported first for the form to explain it.
    page->viewModel->load();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    EXPECT_EQ(page->message("loginErrorText"),
              QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an."));
    page->harness.screenshot(QStringLiteral("login-form-expired"));

    page->harness.typeText(QStringLiteral("emailField"), email);
    page->harness.typeText(QStringLiteral("passwordField"), password);
    page->harness.pressKey(Qt::Key_Return);
    // Signing in again must work from the form with the explanation, not just from a plain one.
    EXPECT_TRUE(waitUntil([&] { return page->mainAppState() == MainAppState(MainAppWorkflow{}); }));
}

// A stored sign-in that ran out before this start is explained like one that runs out during use,
// and forgotten, so the next start shows the plain form.
TEST_F(LoginViewTest, AStoredSignInThatRanOutBeforeTheStartIsExplained) {
    backend.createUser(email, password, true);
    // The token ran out 60 seconds ago, and the storing date lies 8 days back, so the two agree on
    // an old sign-in. The date is text in the form month/day/year without leading zeros.
    const std::string record =
        nlohmann::json{{"token", test::tokenExpiringIn(-60).toStdString()},
                       {"storedAt", QDate::currentDate().addDays(-8).toString("M/d/yyyy").toStdString()}}
            .dump();
    // Written before open(), because the page reads the stored sign-in while it loads.
    ASSERT_TRUE(runTask(storage.set(QStringLiteral("api_token"), QString::fromStdString(record))));
    auto page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    EXPECT_EQ(page->message("loginErrorText"),
              QStringLiteral("Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an."));
    // The entry is gone once the expiry has been shown. If it stayed, the next opening would
    // explain the same expiry again.
    EXPECT_EQ(runTask(storage.get(QStringLiteral("api_token"))), std::nullopt);

    // The second window is built before the assignment destroys the first, and both use the same
    // storage.
    page = open();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    EXPECT_EQ(page->message("loginErrorText"), QString());
}

TEST_F(LoginViewTest, StoredSignInGoesOnWithoutTyping) {
    signedInAccount(true);
    // Ends the session in the API object while the stored sign-in remains, so reaching the app
    // depends on what is in storage.
    api.logout();
    auto page = open();
    EXPECT_TRUE(waitUntil([&] { return page->mainAppState() == MainAppState(MainAppWorkflow{}); }));
    // The login page never gets as far as a form: it stays in its waiting state while the app-wide
    // state moves on.
    EXPECT_EQ(page->viewModel->kind(), LoginViewModel::Loading);
}

TEST_F(LoginViewTest, LegalPagesOpenByMouseAndKeyboard) {
    auto page = open();
    page->viewModel->showRegisterView();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
    // A click on the link's words, which follow "Ich stimme hiermit dem " on the first line.
    QQuickItem* sentence = page->harness.item(QStringLiteral("dataProcessingLink"));
    ASSERT_NE(sentence, nullptr);
    const QFontMetrics metrics(sentence->property("font").value<QFont>());
    // The width of the words before the link, plus 20 to land inside it, and half a line height
    // down to stay on the first line. mapToScene turns this into the window coordinates that
    // mouseClick needs.
    const QPointF onLink = sentence->mapToScene(QPointF(
        metrics.horizontalAdvance(QStringLiteral("Ich stimme hiermit dem ")) + 20, metrics.height() / 2.0));
    QTest::mouseClick(page->harness.window(), Qt::LeftButton, Qt::NoModifier, onLink.toPoint());
    // The second link is opened from the keyboard, so each way of opening is covered once.
    page->harness.item(QStringLiteral("tosLink"))->forceActiveFocus();
    page->harness.pressKey(Qt::Key_Return);
    // The order is that of the two actions above. The lengths are passed along, so the texts need
    // no terminating null.
    const QList<QUrl> expected{QUrl(QString::fromUtf8(build::dataProcessingAgreementUrl.data(),
                                                      build::dataProcessingAgreementUrl.size())),
                               QUrl(QString::fromUtf8(build::termsUrl.data(), build::termsUrl.size()))};
    // Compares the whole list, so a link that was opened twice or in the wrong order does not
    // pass.
    EXPECT_TRUE(waitUntil([&] { return launcher->launched() == expected; }));
}

// Every button and check box of both forms answers a screen reader's "activate" and Return, Enter
// and Space with exactly one click, and the click does what a mouse click does.
TEST_F(LoginViewTest, EveryButtonAnswersThePressActionAndTheKeys) {
    backend.createUser(email, password, true);
    // A failed ASSERT leaves only this lambda. The test then continues, and the checks of the row
    // fail after it.
    const auto registerForm = [](LoginPageHarness& page) {
        page.viewModel->showRegisterView();
        ASSERT_TRUE(page.shows(LoginViewModel::ShowRegister));
    };
    // Builds a check for one consent from a pointer to its member. The field is captured by value
    // because the returned function outlives this call, and the form is looked up on each try
    // because the state may have been replaced since the last one.
    const auto ticked = [](bool LoginShowRegister::*field) {
        return [field](LoginPageHarness& page) {
            return waitUntil([&] {
                const auto* form = std::get_if<LoginShowRegister>(&page.state());
                return form != nullptr && form->*field;
            });
        };
    };
    // "prepare" brings a newly opened page to the screen with the button, and "happened" waits for
    // the effect that belongs to it.
    const struct {
        QString button;
        std::function<void(LoginPageHarness&)> prepare;
        std::function<bool(LoginPageHarness&)> happened;
    } buttons[] = {
        {"loginButton",
         [&](LoginPageHarness& page) {
             // A wrong password keeps the page on the login form, where the error text shows that
             // the press got through.
             page.harness.typeText(QStringLiteral("emailField"), email);
             page.harness.typeText(QStringLiteral("passwordField"), QStringLiteral("falsch-falsch"));
         },
         [](LoginPageHarness& page) {
             return waitUntil([&] { return !page.viewModel->loginErrorText().isEmpty(); });
         }},
        {"switchToRegisterButton", [](LoginPageHarness&) {},
         [](LoginPageHarness& page) { return page.shows(LoginViewModel::ShowRegister); }},
        {"registerButton", registerForm,
         [](LoginPageHarness& page) { return waitUntil([&] { return !page.messages().empty(); }); }},
        {"switchToLoginButton", registerForm,
         [](LoginPageHarness& page) { return page.shows(LoginViewModel::ShowLogin); }},
        {"tosCheckBox", registerForm, ticked(&LoginShowRegister::isTosAccepted)},
        {"dataProcessingCheckBox", registerForm, ticked(&LoginShowRegister::isDataProcessingAccepted)},
    };
    for (const auto& row : buttons) {
        for (const auto way : test::QuickDriver::everyPress) {
            SCOPED_TRACE(row.button.toStdString() + ", " + test::QuickDriver::name(way));
            // A new page for each button and way of pressing, so that a consent starts unticked
            // and no message is left from the press before.
            auto page = open();
            ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
            row.prepare(*page);
            QQuickItem* button = page->harness.item(row.button);
            ASSERT_NE(button, nullptr);
            // Counts the clicks separately from the effect: two clicks on a consent would cancel
            // out, while two on the login button could still end in the expected error.
            EXPECT_EQ(page->harness.press(button, way), 1);
            EXPECT_TRUE(row.happened(*page));
        }
    }

    // The drop-down opens with Return, and the next Return takes the highlighted entry.
    auto page = open();
    registerForm(*page);
    QQuickItem* box = page->harness.item(QStringLiteral("jobTitleBox"));
    ASSERT_NE(box, nullptr);
    // The drop-down list is not an item of the page's form but an object held in the box's "popup"
    // property, so its state is read from there.
    const auto* popup = box->property("popup").value<QObject*>();
    box->forceActiveFocus(Qt::TabFocusReason);
    page->harness.pressKey(Qt::Key_Return);
    // "opened" turns true only when the list is fully open. Keys sent earlier could still reach
    // the closed box.
    EXPECT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
    page->harness.pressKey(Qt::Key_Down);
    page->harness.pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    // Fetched after the list has closed, so that it refers to the form with the choice in it.
    const auto* form = std::get_if<LoginShowRegister>(&page->state());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->jobTitle.isEmpty());
}

// The focus ring shows on what Tab reaches, in light and dark, and not after a click.
TEST_F(LoginViewTest, TheFocusRingShowsOnKeyboardFocusOnly) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto page = open(dark);
        ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
        QmlHarness& harness = page->harness;
        QQuickItem* field = harness.item(QStringLiteral("passwordField"));
        QQuickItem* button = harness.item(QStringLiteral("loginButton"));
        ASSERT_TRUE(field != nullptr && button != nullptr);

        // The reason is part of the test: the same focus given by a mouse click must not draw a
        // ring.
        field->forceActiveFocus(Qt::TabFocusReason);
        harness.expectFocusRing(field);
        // The ring must belong to the focused control alone, so its neighbour is checked as well,
        // here and after the Tab.
        EXPECT_EQ(harness.focusRing(button), nullptr);
        harness.screenshot(QStringLiteral("focus-ring-text-field"));
        harness.pressKey(Qt::Key_Tab);
        // Stops if Tab went elsewhere, since the ring checks that follow are about this button.
        ASSERT_EQ(harness.window()->activeFocusItem(), button);
        harness.expectFocusRing(button);
        EXPECT_EQ(harness.focusRing(field), nullptr);
        harness.screenshot(QStringLiteral("focus-ring-button"));

        page->viewModel->showRegisterView();
        ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
        for (const QString name : {"jobTitleBox", "tosCheckBox", "tosLink", "registerButton"}) {
            QQuickItem* control = harness.item(name);
            ASSERT_NE(control, nullptr);
            // The register form can be longer than the visible area, and a control outside it
            // could not show its ring in the screenshot.
            ASSERT_TRUE(harness.driver().scrollIntoView(control));
            control->forceActiveFocus(Qt::TabFocusReason);
            harness.expectFocusRing(control);
        }
        harness.screenshot(QStringLiteral("focus-ring-register"));
        // A click gives the button the focus, without a ring.
        harness.click(QStringLiteral("addressField"));
        harness.click(QStringLiteral("registerButton"));
        // Shows that the button does have the focus; otherwise the missing ring would prove
        // nothing.
        EXPECT_EQ(harness.window()->activeFocusItem(), harness.item(QStringLiteral("registerButton")));
        EXPECT_EQ(harness.focusRing(harness.item(QStringLiteral("registerButton"))), nullptr);
    }
}

TEST_F(LoginViewTest, EveryControlIsReachableWithTabAndNamed) {
    auto page = open();
    QQuickWindow* window = page->harness.window();
    // Tab moves the focus only in an active window, so the walk starts after the window system has
    // activated this one.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The object names reached with Tab, each checked for a name that assistive tools read out.
    const auto reached = [&] {
        QSet<QString> names;
        // 40 presses are well above the 12 controls expected on the longer form, so the walk does
        // not depend on where the focus starts.
        for (int i = 0; i < 40; ++i) {
            page->harness.pressKey(Qt::Key_Tab);
            QQuickItem* focused = window->activeFocusItem();
            // A press can leave no item with the focus; it is skipped, and the next press goes on.
            if (focused == nullptr) {
                continue;
            }
            names.insert(focused->objectName());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
            EXPECT_TRUE(accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty())
                << focused->objectName().toStdString();
        }
        return names;
    };
    ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
    const QSet<QString> login = reached();
    // contains() with a set asks for a subset, so further stops are allowed and only a missing one
    // fails. The names that were reached are printed to help find it.
    EXPECT_TRUE(
        login.contains(QSet<QString>{"emailField", "passwordField", "loginButton", "switchToRegisterButton"}))
        << QStringList(login.values()).join(", ").toStdString();

    page->viewModel->showRegisterView();
    ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
    // The walk is repeated because switching forms replaces the controls; the first result says
    // nothing about these.
    const QSet<QString> registration = reached();
    EXPECT_TRUE(registration.contains(QSet<QString>{
        "registerEmailField", "registerPasswordField", "registerPasswordRepeatField", "jobTitleBox",
        "displayNameField", "addressField", "tosCheckBox", "tosLink", "dataProcessingCheckBox",
        "dataProcessingLink", "registerButton", "switchToLoginButton"}))
        << QStringList(registration.values()).join(", ").toStdString();
}

// Every screen of the page in light and dark, for a person to look at.
TEST_F(LoginViewTest, ScreenshotsOfEveryScreen) {
    // Serves both rounds. Sign-in fails on the password alone, which gives the refused form and
    // not another error.
    backend.createUser(email, password, true);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto page = open(dark);
        ASSERT_TRUE(page->shows(LoginViewModel::ShowLogin));
        page->harness.screenshot(QStringLiteral("login-form"));
        page->harness.typeText(QStringLiteral("emailField"), email);
        page->harness.typeText(QStringLiteral("passwordField"), QStringLiteral("falsch-falsch"));
        page->harness.click(QStringLiteral("loginButton"));
        // Waits for the answer before the screenshot, or the picture could show the form still
        // without its error.
        ASSERT_TRUE(waitUntil([&] { return !page->viewModel->loginErrorText().isEmpty(); }));
        page->harness.screenshot(QStringLiteral("login-form-failed"));

        page->harness.click(QStringLiteral("switchToRegisterButton"));
        ASSERT_TRUE(page->shows(LoginViewModel::ShowRegister));
        page->harness.screenshot(QStringLiteral("login-register"));
        page->harness.click(QStringLiteral("registerButton"));
        ASSERT_TRUE(waitUntil([&] { return !page->messages().empty(); }));
        page->harness.screenshot(QStringLiteral("login-register-empty-errors"));

        // Both rounds register at the same backend, so each needs its own address; the second
        // would otherwise end in the "already in use" message. The form was submitted empty
        // before, so its consents are still unticked.
        page->fillRegisterForm(
            dark ? QStringLiteral("dunkel@example.org") : QStringLiteral("hell@example.org"), password);
        page->harness.click(QStringLiteral("registerButton"));
        ASSERT_TRUE(page->shows(LoginViewModel::RegisterSuccessful));
        page->harness.screenshot(QStringLiteral("login-register-success"));
    }
}

// The account side over a scripted server, for answers the local backend does not give.
struct ScriptedAccount {
    using Answer = test::ScriptedHttpServer::Answer;
    // A user record in the server's JSON form. It is used on its own as an answer and also inside
    // the sign-in answer.
    static inline const QByteArray record =
        R"({"id":"u1","collectionId":"c","collectionName":"users","email":"a@b.de",)"
        R"("name":"n","address":"a","jobTitle":"Arzt*in","publicKey":"","verified":true})";

    // The order of the members is the order of construction: the API needs the server's address,
    // the storage needs the folder, the repository needs both, and the registry needs the
    // repository.
    test::ScriptedHttpServer server;
    Api api{server.baseUrl()};
    QTemporaryDir dir;
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>()};
    std::shared_ptr<ClientRepository> repository = std::make_shared<ClientRepository>(api, storage);
    RepositoryRegistry registry{repository,
                                nullptr,
                                nullptr,
                                nullptr,
                                {nullptr, nullptr, std::make_shared<RecordingUrlLauncher>(), nullptr}};

    // Built anew on each call, so the token's life of 7 * 86400 seconds, which is seven days,
    // counts from now and not from the start of the program.
    [[nodiscard]] static QByteArray signInAnswer() {
        return R"({"token":")" + test::tokenExpiringIn(7 * 86400).toUtf8() + R"(","record":)" + record + "}";
    }
};

// The waiting view while a stored sign-in is resumed, and the error view, from a server that
// never answers or answers garbage.
TEST(LoginViewScripted, WaitingViewAndGarbage) {
    for (const bool dark : {false, true}) {
        ScriptedAccount account;
        // Has to be stored before the page is built: a stored entry is what makes it try to resume
        // a sign-in instead of showing the form.
        runTask(account.storage.set(QStringLiteral("api_token"),
                                    QStringLiteral(R"({"token":"a.b.c","storedAt":"1/1/2025"})")));

        // Queued before the page exists, because the request goes out while it loads. With no
        // answer, the waiting view stays up long enough to be checked.
        account.server.enqueue(ScriptedAccount::Answer::silent());
        LoginPageHarness page(account.registry, account.repository, dark);
        ASSERT_NE(page.viewModel, nullptr);
        EXPECT_EQ(page.harness.text(QStringLiteral("progressText")),
                  QStringLiteral("Verifizierung läuft..."));
        page.harness.screenshot(QStringLiteral("login-waiting"));

        // The status says success but the body is not JSON, so the error view has to come from
        // reading the body and not from the status.
        account.server.enqueue(ScriptedAccount::Answer::reply(200, "<html>Wartung</html>"));
        // Starts a second attempt on the same page, which takes the answer just queued.
        page.viewModel->load();
        ASSERT_TRUE(page.shows(LoginViewModel::Error));
        page.harness.screenshot(QStringLiteral("login-connection-error"));
    }
}

// Sends one refusal after another and then a good answer, to show that a failed attempt does not
// leave the form or its button stuck.
TEST(LoginViewScripted, RefusedSignInsAskToTryLaterAndTheButtonWorksAgain) {
    using Answer = ScriptedAccount::Answer;
    ScriptedAccount account;
    LoginPageHarness page(account.registry, account.repository, false);
    const QString tryLater =
        QStringLiteral("Anmeldung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.");
    // A refusal, too many requests and a server failure lead to the same text, which does not
    // blame the credentials.
    for (const int status : {403, 429, 500}) {
        // A fresh form for each answer.
        page.viewModel->switchView();
        page.viewModel->switchView();
        ASSERT_TRUE(page.shows(LoginViewModel::ShowLogin));
        // The text is the same for each status, so it must be gone first. Otherwise the wait
        // further down would succeed at once on the message of the previous round.
        ASSERT_TRUE(page.message("loginErrorText").isEmpty());
        page.harness.typeText(QStringLiteral("emailField"), QStringLiteral("a@b.de"));
        page.harness.typeText(QStringLiteral("passwordField"), QStringLiteral("schlafgut123"));
        // Repeats the status inside the body, for example
        // {"data":{},"message":"No.","status":403}.
        account.server.enqueue(Answer::reply(status, R"({"data":{},"message":"No.","status":)" +
                                                         QByteArray::number(status) + "}"));
        page.harness.click(QStringLiteral("loginButton"));
        EXPECT_TRUE(waitUntil([&] { return page.message("loginErrorText") == tryLater; })) << status;
    }
    page.harness.screenshot(QStringLiteral("login-form-try-later"));
    // The address is still there after the refusal, so the next click can sign in without typing
    // again.
    EXPECT_EQ(page.harness.text(QStringLiteral("emailField")), QStringLiteral("a@b.de"));

    // Two answers for one click, in the order they are used: the sign-in with its token, then the
    // user record.
    account.server.enqueue(Answer::reply(200, ScriptedAccount::signInAnswer()));
    account.server.enqueue(Answer::reply(200, ScriptedAccount::record));
    page.harness.click(QStringLiteral("loginButton"));
    EXPECT_TRUE(waitUntil([&] { return page.mainAppState() == MainAppState(MainAppWorkflow{}); }));
}

// Takes one filled form through two failures: a refusal, which keeps the form, and a lost
// connection, which replaces it.
TEST(LoginViewScripted, ARefusedRegistrationKeepsTheFormAndSaysSo) {
    using Answer = ScriptedAccount::Answer;
    ScriptedAccount account;
    LoginPageHarness page(account.registry, account.repository, false);
    ASSERT_TRUE(page.shows(LoginViewModel::ShowLogin));
    page.harness.click(QStringLiteral("switchToRegisterButton"));
    ASSERT_TRUE(page.shows(LoginViewModel::ShowRegister));
    page.fillRegisterForm(QStringLiteral("praxis@example.org"), QStringLiteral("schlafgut123"));
    // Makes sure the row is hidden at first, so its text further down comes from the refused
    // request.
    EXPECT_FALSE(page.harness.isShown(QStringLiteral("registerErrorRow")));

    account.server.enqueue(Answer::reply(403, R"({"data":{},"message":"Forbidden.","status":403})"));
    page.harness.click(QStringLiteral("registerButton"));
    EXPECT_TRUE(waitUntil([&] {
        return page.message("registerErrorText") ==
               QStringLiteral("Registrierung fehlgeschlagen. Bitte versuchen Sie es später noch einmal.");
    }));
    // The screen and the typed values must survive, or the user would have to fill in the whole
    // form again.
    EXPECT_EQ(page.viewModel->kind(), LoginViewModel::ShowRegister);
    EXPECT_EQ(page.harness.text(QStringLiteral("registerEmailField")), QStringLiteral("praxis@example.org"));
    EXPECT_EQ(page.harness.text(QStringLiteral("addressField")), QStringLiteral("Am Bach 2, 50667 Köln"));
    // No field is at fault, so the general line stands alone without messages under the fields.
    EXPECT_TRUE(page.messages().empty());
    page.harness.screenshot(QStringLiteral("login-register-failed"));
    EXPECT_EQ(account.server.requests().size(), 1); // no verification mail for an account that does not exist

    // Without an answer the connection error view comes up instead.
    account.server.enqueue(Answer::drop());
    account.server.enqueue(Answer::drop());
    page.harness.click(QStringLiteral("registerButton"));
    EXPECT_TRUE(page.shows(LoginViewModel::Error));
}

} // namespace
} // namespace dormelo
