// The app-wide screen switch against the local backend, and its two views.
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "support/account_fixture.h"
#include "support/qml_harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::runTask;

class MainAppTest : public ::testing::Test, public AccountFixture {
protected:
    std::shared_ptr<MainAppCubit> cubit = std::make_shared<MainAppCubit>(clientRepository);
    std::vector<MainAppState> published;

    void SetUp() override {
        cubit->listen([this](const MainAppState& state) { published.push_back(state); });
    }
};

TEST_F(MainAppTest, StartsInitialAndLoadShowsTheLogin) {
    EXPECT_EQ(cubit->state(), MainAppState(MainAppInitial{}));
    runTask(cubit->load());
    runTask(cubit->load());
    EXPECT_EQ(published, std::vector<MainAppState>{MainAppLogin{}});
}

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
        AccountFixture account;
        auto holder = std::make_shared<MainAppCubit>(account.clientRepository);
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

    runTask(cubit->requestEmailVerification());
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("verification")).isEmpty());
    backend.verify(email);
    runTask(cubit->verifyLogin());
    EXPECT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(MainAppTest, AFailedFetchKeepsTheStateAndReachesTheCaller) {
    signedInAccount(true);
    runTask(cubit->verifyLogin());
    backend.stop();
    EXPECT_THROW(runTask(cubit->verifyLogin()), Exception);
    EXPECT_EQ(cubit->state(), MainAppState(MainAppWorkflow{}));
}

TEST_F(MainAppTest, NothingIsPublishedAfterClose) {
    signedInAccount(true);
    auto task = cubit->verifyLogin();
    cubit->close();
    runTask(std::move(task));
    EXPECT_TRUE(published.empty());
}

class MainAppViewTest : public ::testing::TestWithParam<bool>, public AccountFixture {};

TEST_P(MainAppViewTest, ProgressAndValidationViews) {
    auto repositories = registry();
    test::QmlHarness harness(*repositories, GetParam());

    harness.load(QStringLiteral("qrc:/dormelo/main_window/ProgressView.qml"),
                 {{"text", QStringLiteral("Initialisierung läuft ...")}});
    EXPECT_EQ(harness.text("progressText"), "Initialisierung läuft ...");
    harness.screenshot(QStringLiteral("progress-view"));

    signedInAccount(false);
    MainAppViewModel viewModel;
    auto cubit = std::make_shared<MainAppCubit>(clientRepository);
    viewModel.bindCubit(cubit);
    test::QmlHarness validation(*repositories, GetParam());
    validation.load(QStringLiteral("qrc:/dormelo/main_window/WaitForValidationView.qml"),
                    {{"mainApp", QVariant::fromValue(&viewModel)}});
    EXPECT_EQ(validation.text("validationHeading"), "E-Mail Adresse noch nicht bestätigt.");
    EXPECT_EQ(validation.text("resendVerificationButton"), "Verifikations E-Mail erneut senden");
    EXPECT_EQ(validation.text("checkAgainButton"), "Erneut prüfen");
    validation.screenshot(QStringLiteral("wait-for-validation"));

    backend.verify(email);
    validation.click(QStringLiteral("checkAgainButton"));
    EXPECT_TRUE(test::waitUntil([&] { return viewModel.screen() == "workflow"; }));
}

INSTANTIATE_TEST_SUITE_P(Themes, MainAppViewTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace dormelo
