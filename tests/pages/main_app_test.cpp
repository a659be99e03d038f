// The app-wide screen switch against the local backend, and its two views.
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/login/state/login_cubit.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_cubit.h"
#include "repositories/key_management_repository.h"
#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_file_dialogs.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::runTask;

// Holds one cubit that sits on the fixture's clientRepository, so signing in through the fixture
// changes what the cubit finds on its next verifyLogin. The base is constructed before the
// members, which is why the repository already exists when cubit is initialised. GoogleTest builds
// a fresh object per test, so published starts out empty.
class MainAppTest : public ::testing::Test, public AccountFixture {
protected:
    std::shared_ptr<MainAppCubit> cubit = std::make_shared<MainAppCubit>(clientRepository);
    std::vector<MainAppState> published;

    // Listening delivers only the states that follow, not the current one: MainAppInitial never
    // shows up in published.
    void SetUp() override {
        cubit->listen([this](const MainAppState& state) { published.push_back(state); });
    }
};

// The second load arrives at an equal state, and the single entry in published shows that an
// unchanged state is not announced twice.
TEST_F(MainAppTest, StartsInitialAndLoadShowsTheLogin) {
    EXPECT_EQ(cubit->state(), MainAppState(MainAppInitial{}));
    runTask(cubit->load());
    runTask(cubit->load());
    EXPECT_EQ(published, std::vector<MainAppState>{MainAppLogin{}});
}

// Walks the three outcomes of verifyLogin: no account gives the login, an unconfirmed one the
// waiting screen, a confirmed one the workflow.
TEST_F(MainAppTest, VerifyLoginShowsTheScreenOfTheAccount) {
    struct Case {
        const char* name;
        bool signedIn;
        bool verified;
        MainAppState expected;
    };
    const std::vector<Case> cases = {
        {"nobody signed in", false, false, MainAppLogin{}},
        {"address not confirmed", true, false, MainAppWaitForValidation{}},
        {"address confirmed", true, true, MainAppWorkflow{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new account set per row, so the sign-in of one row cannot leak into the next. The
        // holder is declared after it and is therefore destroyed first.
        AccountFixture account;
        auto holder = std::make_shared<MainAppCubit>(account.clientRepository);
        // The sign-in happens after the cubit was built, so verifyLogin has to look the account up
        // when called and not at construction.
        if (c.signedIn) {
            account.signedInAccount(c.verified);
        }
        runTask(holder->verifyLogin());
        EXPECT_EQ(holder->state(), c.expected);
    }
}

TEST_F(MainAppTest, CheckingAgainLeadsToTheWorkflowOnceTheAddressIsConfirmed) {
    signedInAccount(false);
    runTask(cubit->verifyLogin());
    runTask(cubit->verifyLogin());
    EXPECT_EQ(published, std::vector<MainAppState>{MainAppWaitForValidation{}});

    // Asking for the mail leaves a verification token at the backend. The confirmation itself is
    // then made directly there, and the cubit learns of it only through the next verifyLogin.
    runTask(cubit->requestEmailVerification());
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    backend.verify(email);
    runTask(cubit->verifyLogin());
    EXPECT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(MainAppTest, AFailedFetchKeepsTheStateAndReachesTheCaller) {
    signedInAccount(true);
    // Reaches the workflow first, so that a kept state can be told apart from the initial one once
    // the backend is gone.
    runTask(cubit->verifyLogin());
    backend.stop();
    EXPECT_THROW(runTask(cubit->verifyLogin()), Exception);
    EXPECT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(MainAppTest, NothingIsPublishedAfterClose) {
    signedInAccount(true);
    // A QCoro task starts running when it is called, so the check is already under way when close
    // comes. Running it to its end afterwards must neither fail nor reach the listener.
    auto task = cubit->verifyLogin();
    cubit->close();
    runTask(std::move(task));
    EXPECT_TRUE(published.empty());
}

TEST_F(MainAppTest, AnExpiredSignInIsForgottenAndTheLoginSaysSo) {
    signedInAccount(true);
    runTask(cubit->verifyLogin());
    // Expiry clears the sign-in in both places: the two stored entries and the token the api
    // object holds in memory.
    runTask(cubit->loginExpired());
    EXPECT_EQ(cubit->state(), MainAppState(MainAppLogin{.loginExpired = true}));
    EXPECT_EQ(runTask(storage.get(QStringLiteral("api_token"))), std::nullopt);
    EXPECT_EQ(runTask(storage.get(QStringLiteral("client"))), std::nullopt);
    EXPECT_TRUE(api.token().isEmpty());
    // Signing out from the menu shows the login page without the notice.
    runTask(cubit->load());
    EXPECT_EQ(cubit->state(), MainAppState(MainAppLogin{}));
}

// The window keeps the workflow's holder (and so the open containers) across a sign-in that ran out
// and was renewed by the same account; signing out, or another account signing in, closes it.
TEST_F(MainAppTest, TheWorkflowsHolderLastsUntilTheLogoutOrAnotherAccount) {
    // The view model follows the cubit by itself: below, holders are closed by the state changes
    // alone, before workflowHolder is asked again.
    MainAppViewModel viewModel(cubit);
    // Factory handed to workflowHolder. Since a repeated call can return the earlier pointer, a
    // call does not imply a new holder.
    const auto make = [this] {
        return std::make_shared<WorkflowCubit>(settingsRepository, keyRepository,
                                               std::make_shared<ScriptedFileDialogs>(),
                                               std::make_shared<RecordingUrlLauncher>());
    };
    // Goes through the repository and then verifyLogin, because the login alone does not switch
    // the screen. Both accounts share one password, so the address is enough.
    const auto signInAs = [&](const QString& address) {
        ASSERT_TRUE(runTask(clientRepository->login(address, password)));
        runTask(cubit->verifyLogin());
        ASSERT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));
    };
    backend.createUser(email, password, true);
    const QString other = QStringLiteral("vertretung@example.org");
    backend.createUser(other, password, true);
    runTask(cubit->load());
    signInAs(email);
    const std::shared_ptr<WorkflowCubit> first = viewModel.workflowHolder(make);

    runTask(cubit->loginExpired());
    EXPECT_FALSE(first->isClosed()) << "kept while the sign-in is renewed";
    signInAs(email);
    EXPECT_EQ(viewModel.workflowHolder(make), first);

    runTask(cubit->loginExpired());
    signInAs(other);
    EXPECT_TRUE(first->isClosed()) << "another physician does not see these containers";
    const std::shared_ptr<WorkflowCubit> second = viewModel.workflowHolder(make);
    EXPECT_NE(second, first);

    // Here load stands for signing out. Unlike loginExpired it closes the holder at once, so even
    // the same account gets a new one when it signs in again.
    runTask(cubit->load());
    EXPECT_TRUE(second->isClosed()) << "signing out closes them";
    signInAs(other);
    EXPECT_NE(viewModel.workflowHolder(make), second);
}

// Whatever the screens ask as the signed-in account once the sign-in has run out ends on the login
// page with its notice, and the stored sign-in is forgotten.
TEST_F(MainAppTest, ARequestAfterTheSignInRanOutLeadsToTheLoginWithItsNotice) {
    using Act = std::function<QCoro::Task<void>(MainAppCubit&, MenuCubit&)>;
    // The lambdas capture nothing and take the cubits as parameters, so their coroutines depend
    // only on objects that outlive runTask.
    const struct {
        const char* name;
        Act act;
    } rows[] = {
        {"checking again",
         [](MainAppCubit& app, MenuCubit&) -> QCoro::Task<void> { co_await app.verifyLogin(); }},
        {"sending the verification mail again",
         [](MainAppCubit& app, MenuCubit&) -> QCoro::Task<void> { co_await app.requestEmailVerification(); }},
        {"the password reset",
         [](MainAppCubit&, MenuCubit& menu) -> QCoro::Task<void> { co_await menu.requestPasswordReset(); }},
    };
    // Created once for all rows; the sign-in is repeated per row because the row before ended with
    // the stored token removed.
    backend.createUser(email, password, false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Signs in under the fixture's own repository, which leaves the token in the storage that
        // the later repository shares. Its clock runs 7200 seconds ahead, 3600 past the end of the
        // token.
        ASSERT_TRUE(runTask(clientRepository->login(email, password)));
        // Two hours on, the token of the sign-in (one hour) has run out.
        auto later = std::make_shared<ClientRepository>(
            api, storage, [] { return QDateTime::currentDateTime().addSecs(2 * 3600); });
        auto app = std::make_shared<MainAppCubit>(later);
        // Puts the app on the login page without the notice, so loginExpired can only come from
        // the request that follows.
        runTask(app->load());
        auto menu =
            std::make_shared<MenuCubit>(MenuCubit::Dependencies{appInfoRepository,
                                                                app,
                                                                later,
                                                                keyRepository,
                                                                std::make_shared<KeyBackupLedger>(storage),
                                                                std::make_shared<ScriptedFileDialogs>(),
                                                                std::make_shared<RecordingUrlLauncher>(),
                                                                {}});
        runTask(row.act(*app, *menu));
        EXPECT_EQ(app->state(), MainAppState(MainAppLogin{.loginExpired = true}));
        EXPECT_EQ(runTask(storage.get(QStringLiteral("api_token"))), std::nullopt);
        // No reset mail exists, so the request ended before it had any effect at the backend.
        EXPECT_TRUE(backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty());
    }
}

TEST_F(MainAppTest, AnUploadAfterTheSignInRanOutIsOfferedAgainAfterTheNextSignIn) {
    // The account holds another key than the pair stored here (a small one: the menu only compares
    // and uploads records).
    const RsaPublicKey localPublic{{0x0C, 0xA1}, {17}};
    const RsaPrivateKey localPrivate{{0x0C, 0xA1}, {0x0A, 0xC1}, {61}, {53}};
    backend.createUser(email, password, true, QStringLiteral("YWz0CEZmC5FqkNH4p8MarJ=="));
    ASSERT_TRUE(runTask(clientRepository->login(email, password)));
    runTask(cubit->verifyLogin());
    auto keys = std::make_shared<KeyManagementRepository>(storage, nullptr);
    ASSERT_TRUE(runTask(keys->saveKeys(localPrivate, localPublic)));
    // Builds a menu whose repository differs only in its clock. Storage, api, keys and the app
    // cubit are shared, so an expiry met by a menu moves the same cubit that the login below works
    // on.
    const auto menuAt = [&](ClientRepository::Clock clock) {
        return std::make_shared<MenuCubit>(
            MenuCubit::Dependencies{appInfoRepository,
                                    cubit,
                                    std::make_shared<ClientRepository>(api, storage, std::move(clock)),
                                    keys,
                                    std::make_shared<KeyBackupLedger>(storage),
                                    std::make_shared<ScriptedFileDialogs>(),
                                    std::make_shared<RecordingUrlLauncher>(),
                                    {}});
    };
    // get_if yields null for any other kind of state, and the first condition then stops the
    // evaluation before the pointer is used.
    const auto offersTheUpload = [](const MenuState& state) {
        const auto* message = std::get_if<MenuMessage>(&state);
        return message != nullptr && message->messageType == MenuMessageType::importKeyMismatchOnline &&
               message->pubKeyStatus == PubKeyStatus::outOfSync;
    };

    // Two hours into the session the token of the sign-in (one hour) has run out.
    auto menu = menuAt([] { return QDateTime::currentDateTime().addSecs(2 * 3600); });
    runTask(menu->load());
    // The offer appears even under the late clock; the upload is what has to run into the expiry.
    ASSERT_TRUE(offersTheUpload(menu->state()));
    runTask(menu->uploadKeys());
    EXPECT_EQ(cubit->state(), MainAppState(MainAppLogin{.loginExpired = true}));

    // The login page says why; the physician signs in again.
    auto login =
        std::make_shared<LoginCubit>(clientRepository, cubit, std::make_shared<RecordingUrlLauncher>());
    runTask(login->load());
    EXPECT_EQ(login->state(), LoginState(LoginShowLogin{.error = LoginErrorType::loginExpired}));
    // login takes no arguments, so both attributes must be set beforehand. On success it moves the
    // app cubit to the workflow without a separate verifyLogin here.
    login->setLoginAttributes(LoginAttribute::email, email);
    login->setLoginAttributes(LoginAttribute::password, password);
    runTask(login->login());
    ASSERT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));

    // The new menu offers the upload again, and now it goes through (after renewing the token,
    // which has less than a day left).
    auto next = menuAt([] { return QDateTime::currentDateTime(); });
    runTask(next->load());
    ASSERT_TRUE(offersTheUpload(next->state()));
    runTask(next->uploadKeys());
    EXPECT_EQ(loadedPart(next->state()).value().pubKeyStatus, PubKeyStatus::inSync);
    // Reads the key back from the backend, so that inSync is not merely the menu's own view of the
    // upload.
    EXPECT_EQ(runTask(api.getClient()).at("publicKey"),
              KeyManagementRepository::encode(localPublic).toStdString());
}

// The parameter selects the theme, true for dark, and is handed to the harness so that both views
// are loaded and captured in each.
class MainAppViewTest : public ::testing::TestWithParam<bool>, public AccountFixture {};

TEST_P(MainAppViewTest, ProgressAndValidationViews) {
    auto repositories = registry();
    test::QmlHarness harness(*repositories, GetParam());

    harness.load(QStringLiteral("Dormelo.Components/ProgressView"),
                 {{"text", QStringLiteral("Initialisierung läuft ...")}});
    EXPECT_EQ(harness.text("progressText"), "Initialisierung läuft ...");
    harness.screenshot(QStringLiteral("progress-view"));

    signedInAccount(false);
    auto cubit = std::make_shared<MainAppCubit>(clientRepository);
    // Declared before the validation harness, so it is destroyed after the engine it gets attached
    // to. Attaching comes before load, so the view model is in place when the view is created.
    MainAppViewModel viewModel(cubit);
    test::QmlHarness validation(*repositories, GetParam());
    PerEngine<MainAppViewModel>::attach(validation.engine(), viewModel);
    validation.load(QStringLiteral("WaitForValidationView"));
    EXPECT_EQ(validation.text("validationHeading"), "E-Mail Adresse noch nicht bestätigt.");
    EXPECT_EQ(validation.text("resendVerificationButton"), "Verifikations E-Mail erneut senden");
    EXPECT_EQ(validation.text("checkAgainButton"), "Erneut prüfen");
    validation.screenshot(QStringLiteral("wait-for-validation"));

    // The mail asked for at the registration may never have gone out; it can be asked for here.
    ASSERT_TRUE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    validation.click(QStringLiteral("resendVerificationButton"));
    // A click returns before the request it started is finished, so the outcome is polled for. The
    // same holds for the screen change after checking again.
    EXPECT_TRUE(test::waitUntil(
        [&] { return !backend.latestMailToken(email, QStringLiteral("verification")).isEmpty(); }));

    backend.verify(email);
    validation.click(QStringLiteral("checkAgainButton"));
    EXPECT_TRUE(test::waitUntil([&] { return viewModel.screen() == MainAppViewModel::Workflow; }));
}

// The generator turns the parameter into the test name's suffix: false becomes Light, true becomes
// Dark. GoogleTest needs these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(Themes, MainAppViewTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace dormelo
