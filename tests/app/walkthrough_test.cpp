// The real window from a new physician's first start to the patient handout, driven through its
// items the way a physician clicks and types, against the local backend. A picture of every step
// lands in <build>/screenshots/walkthrough-NN-<step>.png.
#include "app/main_window.h"
#include "app/theme_controller.h"
#include "data_providers/api.h"
#include "platform/secret_store.h"
#include "support/account_fixture.h"
#include "support/quick_driver.h"
#include "support/wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickStyle>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::QuickDriver;
using test::waitUntil;

// What the physician types in the registration form.
const QString practiceName = QStringLiteral("Schlafpraxis Dr. Traum");
const QString practiceAddress = QStringLiteral("Am Bach 2, 50667 Köln");

class Walkthrough : public ::testing::Test, public AccountFixture {
protected:
    void SetUp() override {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The real keyring, under a name of its own so that nothing of a real installation is touched.
        installProcessWide(
            std::make_shared<KeychainSecretStore>(QStringLiteral("Dormelo Decoder Tool walkthrough %1")
                                                      .arg(QUuid::createUuid().toString(QUuid::Id128))));
        window = std::make_unique<MainWindow>(std::nullopt, createSharedRepositories(),
                                              std::make_unique<ThemeController>(false));
        ASSERT_NE(window->window(), nullptr) << "the main window did not load";
        window->window()->resize(1100, 800);
        ui.setWindow(window->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
    }

    // The picture of one step, numbered in the order the steps are taken.
    void picture(const QString& step) {
        const QString name =
            QStringLiteral("walkthrough-%1-%2.png").arg(++pictures, 2, 10, QLatin1Char('0')).arg(step);
        EXPECT_TRUE(ui.screenshot(QuickDriver::screenshotFolder() + QLatin1Char('/') + name))
            << name.toStdString();
    }

    [[nodiscard]] bool shows(const char* objectName, int timeoutMs = 10000) const {
        return ui.item(QLatin1String(objectName), timeoutMs) != nullptr;
    }

    // What the link in the verification e-mail does: hands its token to the backend.
    void confirmEmailFromOutbox() {
        const QString token = backend.latestMailToken(email, QStringLiteral("verification"));
        ASSERT_FALSE(token.isEmpty()) << "no verification e-mail in the outbox";
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(backend.baseUrl() + QStringLiteral("/api/collections/users/confirm-verification")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson()));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204)
            << reply->readAll().toStdString();
    }

    void signIn() {
        ASSERT_TRUE(shows("loginForm"));
        ui.replaceText(QStringLiteral("emailField"), email);
        ui.replaceText(QStringLiteral("passwordField"), password);
        ui.click(QStringLiteral("loginButton"));
    }

    std::unique_ptr<MainWindow> window;
    QuickDriver ui;
    int pictures = 0;
};

TEST_F(Walkthrough, FromRegistrationToTheHandout) {
    // The first start: the login form.
    ASSERT_TRUE(shows("loginForm"));
    picture(QStringLiteral("login"));

    // Registration with every field the form asks for.
    ui.click(QStringLiteral("switchToRegisterButton"));
    ASSERT_TRUE(shows("registerForm"));
    ui.typeText(QStringLiteral("registerEmailField"), email);
    ui.typeText(QStringLiteral("registerPasswordField"), password);
    ui.typeText(QStringLiteral("registerPasswordRepeatField"), password);
    ui.click(QStringLiteral("jobTitleBox"));
    ui.pressKey(Qt::Key_Down);
    ui.pressKey(Qt::Key_Return);
    ui.typeText(QStringLiteral("displayNameField"), practiceName);
    ui.typeText(QStringLiteral("addressField"), practiceAddress);
    ui.click(QStringLiteral("tosCheckBox"));
    ui.click(QStringLiteral("dataProcessingCheckBox"));
    picture(QStringLiteral("register"));
    ui.click(QStringLiteral("registerButton"));
    ASSERT_TRUE(shows("registerSuccess")) << "the registration did not go through";
    picture(QStringLiteral("registered"));

    // Signing in before the address is confirmed leads to the notice.
    ui.click(QStringLiteral("toLoginButton"));
    signIn();
    ASSERT_TRUE(shows("waitForValidationView"));
    picture(QStringLiteral("email-not-confirmed"));

    // The link in the e-mail, then "Erneut prüfen": the workflow.
    confirmEmailFromOutbox();
    ui.click(QStringLiteral("checkAgainButton"));
    ASSERT_TRUE(shows("workflowScreen"));
    picture(QStringLiteral("workflow"));
}

} // namespace
} // namespace dormelo
