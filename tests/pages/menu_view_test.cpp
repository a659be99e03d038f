// The app bar, the menu and its dialogs, shown offscreen in the themed window. The bar's holder is
// replaced by one over the local backend and scripted dialogs; where a test needs a state that only
// a long operation reaches, it publishes the state itself.
#include "container/writer/nocta_writer.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_messages.h"
#include "pages/main_window/state/menu_view_model.h"
#include "platform/url_launcher.h"
#include "repositories/gdt_settings.h"
#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_file_dialogs.h"

#include <QAccessible>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <dormelo/build_settings.h>
#include <gtest/gtest.h>
#include <ostream>

namespace dormelo {
namespace {

using test::AccountFixture;
using test::QmlHarness;
using test::runTask;
using test::waitUntil;
using Type = MenuMessageType;
using Status = PubKeyStatus;

// A menu holder whose state a test may set directly.
class ScriptedMenu : public MenuCubit {
public:
    using MenuCubit::MenuCubit;
    using MenuCubit::publish;
};

// The pair is generated on first use and then kept for the whole test process, since making a
// 2048-bit RSA pair is slow. Tests rely on each call returning the same keys: one stores the pair
// locally, gives the account its public half and later compares the two.
const RsaKeyPair& testPair() {
    static const RsaKeyPair pair = generateTestKeyPair(2048);
    return pair;
}

// Gives an empty string when the item has no accessibility interface, so a comparison with the
// expected name fails in the test instead of crashing it.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The names of the items that hold the focus while Tab is pressed that many times.
QSet<QString> focusedWhileTabbing(QmlHarness& harness, int presses) {
    // The focus is read before each press. With 4 presses the set holds the starting item and the
    // items after the first three presses; where the fourth press lands is not recorded. Stops met
    // twice while the focus wraps around count once.
    QSet<QString> reached;
    for (int i = 0; i < presses; ++i) {
        if (QQuickItem* focused = harness.window()->activeFocusItem()) {
            // An item without an object name goes in as an empty string, which the callers do not
            // look for.
            reached << focused->objectName();
        }
        harness.pressKey(Qt::Key_Tab);
    }
    return reached;
}

// The bar at the top of an empty page.
const QString barUrl =
    QUrl::fromLocalFile(QStringLiteral(DORMELO_SOURCE_DIR "/tests/pages/qml/BarOnPage.qml")).toString();

// Waits until a popup of that name has finished opening, so that a screenshot shows it whole.
bool waitOpened(QmlHarness& harness, const char* name) {
    return waitUntil([&] {
        // Several popups may share the name, so one that is open is enough. Qt sets "opened" only
        // after the enter transition has finished, unlike "visible", which is already true while
        // the popup fades in. If no popup has the name, any_of stays false and the wait runs out.
        const auto popups = harness.window()->findChildren<QObject*>(QString::fromLatin1(name));
        return std::any_of(popups.begin(), popups.end(),
                           [](const QObject* popup) { return popup->property("opened").toBool(); });
    });
}

// The usual order in a test is signIn, then a QmlHarness over the registry, then showBar, then
// either menu->load() for the real path or menu->publish() for a chosen state. signIn comes first
// because it fills client, which loaded() copies into the states that are published and compared.
class MenuViewTest : public ::testing::Test, public AccountFixture {
protected:
    // Shows the bar, then puts the test's holder in place of the one it built.
    QQuickItem* showBar(QmlHarness& harness, const QVariantMap& properties = {}) {
        // The app's view-model is tied to this engine before the page is loaded, so the bar
        // already finds the fixture's instance while it is being built, and the tests can follow
        // the screen on mainAppViewModel.
        PerEngine<MainAppViewModel>::attach(harness.engine(), mainAppViewModel);
        // The window size matters to the tests: the click outside a message goes to (5, 795),
        // which lies in the bottom left corner only while the window is 800 high.
        QQuickItem* bar = harness.load(barUrl, properties, QSize(1000, 800));
        if (bar != nullptr) {
            // A view-model closes its holder when it goes: every bar gets a fresh one.
            menu = std::make_shared<ScriptedMenu>(MenuCubit::Dependencies{
                appInfoRepository, mainAppCubit, clientRepository, keys, keyBackupLedger, dialogs, urls, {}});
            // This pointer is looked up on the bar and not owned here. It is replaced by each
            // showBar and must not be used once the harness that loaded the bar is gone.
            viewModel = bar->property("menu").value<MenuViewModel*>();
            // From here on the bar shows the test's holder, so states published on menu reach the
            // screen. Publishing before this point would have no view to change.
            viewModel->bindCubit(menu);
        }
        return bar;
    }

    // A local pair is one restored from a backup unless backedUp says otherwise.
    void signIn(const QString& accountKey, bool localPair, bool backedUp = true) {
        // The third argument marks the account as confirmed; the verification test passes false to
        // stay on the notice. An empty accountKey makes an account that has no public key yet.
        backend.createUser(email, password, true, accountKey);
        // runTask waits for the coroutine to finish, so the session is in place before keys are
        // stored and the profile is read below.
        runTask(clientRepository->login(email, password));
        if (localPair) {
            // ASSERT returns from this helper only and needs it to return void. The calling test
            // carries on after such a failure, with client still empty.
            ASSERT_TRUE(runTask(keys->saveKeys(testPair().privateKey, testPair().publicKey)));
            if (backedUp) {
                // Whether a pair counts as backed up depends on its public key being in the
                // ledger. Without this call the same stored pair makes the menu show its missing
                // backup line.
                ASSERT_TRUE(runTask(keyBackupLedger->remember(testPair().publicKey)));
            }
        }
        // A copy taken at sign-in. Later changes to it, such as another name, affect the states
        // built by loaded() but not the account on the backend.
        client = runTask(clientRepository->get()).value();
    }

    // The bar over a loaded account, with its menu open.
    void openMenu(QmlHarness& harness) {
        ASSERT_NE(showBar(harness), nullptr);
        // With the status unknown the bar shows no key warning, so the menu is opened from a plain
        // bar. The click does not wait for the opening animation; tests that need the finished
        // menu call waitOpened afterwards.
        menu->publish(loaded(Status::unknown));
        harness.click("menuButton");
    }

    // The version has to equal what appInfoRepository reports, because states that come out of the
    // real load() are compared with this value as a whole.
    [[nodiscard]] MenuClientLoaded loaded(Status status) const { return {client, status, "1.2.3"}; }

    // Members are built from top to bottom, and later ones use earlier ones: the view-model needs
    // mainAppCubit, emptyStorage needs emptyDir, and the registry needs keys, dialogs, urls,
    // idleApi and emptyStorage. Moving one above something it uses would read an object that does
    // not exist yet.
    QTemporaryDir emptyDir;
    std::shared_ptr<MainAppCubit> mainAppCubit = std::make_shared<MainAppCubit>(clientRepository);
    MainAppViewModel mainAppViewModel{mainAppCubit};
    std::shared_ptr<KeyManagementRepository> keys =
        std::make_shared<KeyManagementRepository>(storage, KeyManagementRepository::_getSecureRandom());
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingUrlLauncher> urls = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<ScriptedMenu> menu;
    // The holder the bar builds itself finds no account in an empty store and stays initial until
    // the test's holder takes its place.
    Api idleApi{backend.baseUrl()};
    LocalStorage emptyStorage{std::make_shared<PreferencesStore>(emptyDir.path()),
                              std::make_shared<InMemorySecretStore>()};
    // The registry's client repository sits on the empty store, while showBar hands the fixture's
    // signed-in one to the test's holder. Keys, ledger, dialogs and launcher are the same objects
    // in both, so a file dialog or a link is recorded in one place whichever side asks for it.
    std::unique_ptr<RepositoryRegistry> repositories = std::make_unique<RepositoryRegistry>(
        std::make_shared<ClientRepository>(idleApi, emptyStorage), nullptr, appInfoRepository,
        settingsRepository,
        RepositoryRegistry::Platform{keys, dialogs, urls, keyBackupLedger,
                                     std::make_shared<GdtSettingsRepository>(storage)});
    MenuViewModel* viewModel = nullptr;
    Client client;
};

// ---------------------------------------------------------------------------------------------
// The bar.

TEST_F(MenuViewTest, WithoutKeysTheQuestionOpensByItselfAndTheWarningStays) {
    // With no key on the account and none stored here, load() itself has to reach doesNotExist and
    // raise the question. This test publishes no state by hand.
    signIn(QString(), false);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    runTask(menu->load());

    EXPECT_EQ(harness.text("messageTitle"), "Achtung!");
    EXPECT_EQ(harness.text("messageConfirm"), "Schlüsselpaar anlegen");
    ASSERT_TRUE(harness.isShown("keyWarningButton"));
    EXPECT_EQ(harness.item("keyWarningButton")->property("tip").toString(),
              "Schlüsselpaar ist nicht vorhanden");

    // The dialog opens with its confirm button focused; Tab reaches the other one.
    EXPECT_TRUE(focusedWhileTabbing(harness, 4).contains(QSet<QString>{"messageConfirm", "messageCancel"}));
    harness.click("messageCancel");
    EXPECT_TRUE(waitUntil([&] { return !harness.isShown("messageTitle"); }));
    // Cancelling removes the message and keeps the state beneath it, status included, and that
    // status is what keeps the warning on the bar.
    EXPECT_EQ(menu->state(), MenuState(loaded(Status::doesNotExist)));
    EXPECT_TRUE(harness.isShown("keyWarningButton"));
    EXPECT_TRUE(focusedWhileTabbing(harness, 4).contains(QSet<QString>{"keyWarningButton", "menuButton"}));
    // The icon is looked up anew on each call and its colour read at that moment, so the second
    // check sees what the running bar made of the theme change.
    const auto iconColour = [&] {
        auto* icon = harness.item("keyWarningButton")->property("contentItem").value<QQuickItem*>();
        return icon->property("color").value<QColor>();
    };
    EXPECT_EQ(iconColour(), harness.theme().colors().error);
    harness.screenshot(QStringLiteral("app-bar-key-warning"));
    harness.theme().setDark(true, false);
    // The dark theme uses another colour role than the light one here, and the icon has to switch
    // to it without the page being loaded again.
    EXPECT_EQ(iconColour(), harness.theme().colors().errorContainer);
    harness.screenshot(QStringLiteral("app-bar-key-warning"));

    // The warning asks again.
    harness.click("keyWarningButton");
    EXPECT_EQ(harness.text("messageText"), "Es sind keine Schlüssel vorhanden. Neue Schlüssel erstellen?");
}

TEST_F(MenuViewTest, KeyWarningShowsOnlyForAMissingOrDifferentPair) {
    // The rows run one after another on the same bar, so they also check the changes between them:
    // from unknown to inSync the warning stays away, at outOfSync it appears, and at doesNotExist
    // its tip and question change.
    const struct {
        Status status;
        bool shown;
        QString tip;
        QString dialogText; // after pressing the warning
    } cases[] = {
        {Status::unknown, false, {}, {}},
        {Status::inSync, false, {}, {}},
        {Status::outOfSync, true, "Schlüsselpaar ist nicht synchronisiert",
         _selectMessage(Type::importKeyMismatchOnline).text},
        {Status::doesNotExist, true, "Schlüsselpaar ist nicht vorhanden", _selectMessage(Type::noKeys).text},
    };
    signIn(QString(), false);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(enumKey(c.status).toStdString());
        menu->publish(loaded(c.status));
        EXPECT_EQ(harness.isShown("keyWarningButton"), c.shown);
        if (!c.shown) {
            continue;
        }
        QQuickItem* warning = harness.item("keyWarningButton");
        EXPECT_EQ(warning->property("tip").toString(), c.tip);
        // The button has an icon and no text, so a screen reader needs the tip as its name.
        EXPECT_EQ(accessibleName(warning), c.tip);
        harness.click("keyWarningButton");
        EXPECT_EQ(harness.text("messageText"), c.dialogText);
        harness.click("messageCancel");
        // The dialog must be gone before the next row publishes its state, otherwise the next
        // press would meet a message that is still closing.
        EXPECT_TRUE(waitUntil([&] { return !harness.isShown("messageText"); }));
    }
}

TEST_F(MenuViewTest, ConfirmingTheMismatchUploadsAndTheWarningGoes) {
    // The account gets the public half of a different pair from the one stored locally, which is
    // the mismatch. That key only has to differ, so a quickly made 1024-bit one is enough.
    signIn(KeyManagementRepository::encode(generateTestKeyPair(1024).publicKey), true);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    runTask(menu->load());
    EXPECT_EQ(harness.text("messageConfirm"), "Datenbankeintrag überschreiben");
    harness.click("messageConfirm");
    // The upload runs asynchronously after the click, so the state is awaited. Comparing the whole
    // state also shows that client and version came through unchanged.
    EXPECT_TRUE(waitUntil([&] { return menu->state() == MenuState(loaded(Status::inSync)); }));
    EXPECT_FALSE(harness.isShown("keyWarningButton"));
    EXPECT_TRUE(waitUntil([&] { return !harness.isShown("messageTitle"); }));
    // Read back from the backend and not from the menu's state: the account must now hold the
    // local public key, in the same encoding signIn uses for account keys.
    EXPECT_EQ(QString::fromStdString(runTask(api.getClient()).at("publicKey").get<std::string>()),
              KeyManagementRepository::encode(testPair().publicKey));
}

TEST_F(MenuViewTest, OnTheVerificationNoticeOnlyTitleAndBackArrowShow) {
    // An unconfirmed account: the login itself works, but verifyLogin then leads to the notice and
    // not to the main page.
    backend.createUser(email, password, false);
    runTask(clientRepository->login(email, password));
    runTask(mainAppCubit->verifyLogin());
    ASSERT_EQ(mainAppViewModel.screen(), MainAppViewModel::WaitForValidation);
    client = runTask(clientRepository->get()).value();

    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness, {{"showMenu", false}, {"showKeyWarning", false}}), nullptr);
    // Both states would normally put something on the screen, a warning on the bar and a question
    // over it. They are published so that the checks below show the two flags holding them back,
    // and not merely a holder with nothing to say.
    menu->publish(loaded(Status::doesNotExist));
    menu->publish(MenuMessage(loaded(Status::doesNotExist), Type::recommendGenerate));
    EXPECT_EQ(harness.text("appBarTitle"), "Dormelo Decoder Tool");
    EXPECT_TRUE(harness.isShown("appBarBack"));
    EXPECT_FALSE(harness.isShown("keyWarningButton"));
    EXPECT_FALSE(harness.isShown("menuButton"));
    EXPECT_FALSE(harness.isShown("messageTitle"));
    harness.screenshot(QStringLiteral("app-bar-verification"));
    harness.theme().setDark(true, false);
    harness.screenshot(QStringLiteral("app-bar-verification"));

    EXPECT_TRUE(focusedWhileTabbing(harness, 2).contains("appBarBack"));
    harness.click("appBarBack");
    EXPECT_TRUE(waitUntil([&] { return mainAppViewModel.screen() == MainAppViewModel::Login; }));
    // The missing token shows that the arrow really signs out. A mere change of screen would leave
    // the session in the store.
    EXPECT_EQ(runTask(storage.get("api_token")), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Every button without the mouse.

// Every button of the bar, the menu, its dialogs and a message answers a screen reader's "activate"
// and Return, Enter and Space with exactly one click, and the click does what a mouse click does.
TEST_F(MenuViewTest, EveryButtonAnswersThePressActionAndTheKeys) {
    // An account key without a local pair: generating recommends the import instead of working.
    signIn(KeyManagementRepository::encode(testPair().publicKey), false);
    // The row helpers come in two kinds: those that bring the bar to the state in which a button
    // can be pressed, and those that return whether the press had its effect. Each takes the
    // harness as a parameter because the loop builds a new one for every press.
    const auto resting = [&](QmlHarness&) { menu->publish(loaded(Status::unknown)); };
    const auto inMenu = [&](QmlHarness& harness) {
        menu->publish(loaded(Status::unknown));
        harness.click("menuButton");
        ASSERT_TRUE(waitOpened(harness, "mainMenu"));
    };
    const auto inMenuDialog = [&](const char* entry, const char* popup) {
        // entry and popup are copied into the inner function, since they are parameters of the
        // outer one and gone by the time the row runs. The other captures refer to locals of the
        // test, which outlive the table.
        return [&, entry, popup](QmlHarness& harness) {
            inMenu(harness);
            harness.click(QString::fromLatin1(entry));
            ASSERT_TRUE(waitOpened(harness, popup));
        };
    };
    const auto showing = [&](Type type) {
        return [&, type](QmlHarness& harness) {
            menu->publish(MenuMessage(loaded(Status::unknown), type));
            ASSERT_TRUE(waitOpened(harness, "messageDialog"));
        };
    };
    const auto opens = [](const char* popup) {
        return [popup](QmlHarness& harness) { return waitOpened(harness, popup); };
    };
    // A file dialog gets the queued answer (cancelled); it is gone once the dialog was asked.
    const auto answering = [&](std::function<void(QmlHarness&)> prepare) {
        return [&, prepare](QmlHarness& harness) {
            prepare(harness);
            // The cancelled answer is queued after the preparation, so that it is still waiting
            // when the button under test is pressed and can be used up only by a dialog opened
            // after that.
            dialogs->cancelNext();
        };
    };
    const auto asksForAFile = [&](QmlHarness&) {
        // One answer was queued, so zero left means the file dialog was asked. What would follow a
        // chosen file is not part of this test.
        return waitUntil([&] { return dialogs->pendingAnswers() == 0; });
    };
    const auto signedOut = [&](QmlHarness&) {
        return waitUntil([&] { return !runTask(storage.get("api_token")).has_value(); });
    };
    // The launcher's list grows over the whole table, so each press is measured against the count
    // just before it. If one link is already recorded, the next press must bring the list to two.
    qsizetype launchedBefore = 0;
    const auto launches = [&](std::string_view url) {
        return [&, url](QmlHarness&) {
            return waitUntil([&] {
                // Exactly one more launch is accepted. A press that opened the page twice would
                // give a count of two above the mark and fail, even with the right address last.
                return urls->launched().size() == launchedBefore + 1 &&
                       urls->launched().last() == QUrl(QString::fromUtf8(url.data(), qsizetype(url.size())));
            });
        };
    };
    const auto hides = [](const char* name) {
        return [name](QmlHarness& harness) {
            return waitUntil([&] { return !harness.isShown(QString::fromLatin1(name)); });
        };
    };
    const auto answered = [&](QmlHarness& harness) {
        // The dialog has to be gone and the holder back in the loaded state. The first alone would
        // also be true if the view had hidden the message while the holder still kept it.
        return hides("messageTitle")(harness) && menu->state() == MenuState(loaded(Status::unknown));
    };
    // One row per button: how to reach it, how to tell that it worked, and the bar properties it
    // needs. Rows that leave out the last field use the bar's defaults; the back arrow has to be
    // switched on with showBack. A new button of the bar, menu or dialogs needs its own row.
    const struct {
        QString button;
        std::function<void(QmlHarness&)> prepare;
        std::function<bool(QmlHarness&)> happened;
        QVariantMap bar = {};
    } buttons[] = {
        {"menuButton", resting, opens("mainMenu")},
        {"keyWarningButton", [&](QmlHarness&) { menu->publish(loaded(Status::doesNotExist)); },
         opens("messageDialog")},
        {"appBarBack", [](QmlHarness&) {}, signedOut, {{"showBack", true}}},
        {"menuCreateHandout", answering(inMenu), asksForAFile},
        {"menuDefaultExportPath", inMenu, opens("defaultExportPathDialog")},
        {"menuGdtSettings", inMenu, opens("gdtSettingsDialog")},
        {"menuGenerateKeys", inMenu, opens("messageDialog")},
        {"menuExportKeys", inMenu, opens("messageDialog")},
        {"menuImportKeys", answering(inMenu), asksForAFile},
        {"menuTerms", inMenu, launches(build::termsUrl)},
        {"menuDataProcessing", inMenu, launches(build::dataProcessingAgreementUrl)},
        {"menuChangePassword", inMenu, opens("passwordResetDialog")},
        {"menuLogout", inMenu, signedOut},
        {"menuAbout", inMenu, opens("aboutDialog")},
        {"profileRetry",
         [&](QmlHarness& harness) {
             // The retry button belongs to the failed profile, so this state comes before the menu
             // is opened. Pressing it runs a real load, and the profile box appears when that
             // succeeds.
             menu->publish(MenuLoadFailed{});
             harness.click("menuButton");
         },
         [](QmlHarness& harness) { return waitUntil([&] { return harness.isShown("profileBox"); }); }},
        {"aboutClose", inMenuDialog("menuAbout", "aboutDialog"), hides("aboutProduct")},
        {"passwordResetRequest", inMenuDialog("menuChangePassword", "passwordResetDialog"),
         hides("passwordResetTitle")},
        {"defaultExportPathSelect",
         answering(inMenuDialog("menuDefaultExportPath", "defaultExportPathDialog")), asksForAFile},
        {"messageCancel", showing(Type::recommendGenerate), answered},
        {"messageConfirm", showing(Type::exportDone), answered},
    };
    for (const auto& row : buttons) {
        for (const auto way : test::QuickDriver::everyPress) {
            SCOPED_TRACE(row.button.toStdString() + ", " + test::QuickDriver::name(way));
            // Back and logout sign out; everything else needs the account.
            if (!runTask(storage.get("api_token")).has_value()) {
                runTask(clientRepository->login(email, password));
            }
            // A fresh window and holder for each way of pressing keep an open dialog, the focus or
            // a published state from carrying over to the next press.
            QmlHarness harness(*repositories);
            ASSERT_NE(showBar(harness, row.bar), nullptr);
            row.prepare(harness);
            // Taken after the preparation and before the press, so that only links opened by the
            // press itself are counted.
            launchedBefore = urls->launched().size();
            QQuickItem* button = harness.item(row.button);
            ASSERT_NE(button, nullptr);
            // press returns the number of clicks the button reported. One rules out both a key
            // that is ignored and a key handled twice, once by the button and once by something
            // around it.
            EXPECT_EQ(harness.press(button, way), 1);
            EXPECT_TRUE(row.happened(harness));
        }
    }
}

// The focus ring on the bar's round buttons and in a message, in light and dark.
TEST_F(MenuViewTest, TheFocusRingShowsOnTheBarAndInMessages) {
    signIn(QString(), false);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(*repositories, dark);
        ASSERT_NE(showBar(harness), nullptr);
        menu->publish(loaded(Status::doesNotExist));
        QQuickItem* warning = harness.item("keyWarningButton");
        ASSERT_NE(warning, nullptr);
        // The focus reason matters: Qt Quick Controls shows keyboard focus for Tab and similar
        // reasons, not for a focus set by the mouse or without a reason.
        warning->forceActiveFocus(Qt::TabFocusReason);
        harness.expectFocusRing(warning);
        harness.pressKey(Qt::Key_Tab);
        harness.expectFocusRing(harness.item("menuButton"));
        // The ring has to move with the focus, so the button that was just left must not keep one.
        EXPECT_EQ(harness.focusRing(warning), nullptr);
        harness.screenshot(QStringLiteral("focus-ring-app-bar"));

        // The question opens on "Abbrechen"; Tab shows the ring on the confirm button.
        menu->publish(MenuMessage(loaded(Status::doesNotExist), Type::generateOverride));
        // The dialog takes the focus as it opens. A Tab sent earlier could still move the focus on
        // the bar.
        ASSERT_TRUE(waitOpened(harness, "messageDialog"));
        harness.pressKey(Qt::Key_Tab);
        ASSERT_EQ(harness.window()->activeFocusItem(), harness.item("messageConfirm"));
        harness.expectFocusRing(harness.item("messageConfirm"));
        harness.screenshot(QStringLiteral("focus-ring-message"));
    }
}

// ---------------------------------------------------------------------------------------------
// The message dialogs.

TEST_F(MenuViewTest, EveryMessageOpensItsDialog) {
    signIn(QString(), false);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(*repositories, dark);
        ASSERT_NE(showBar(harness), nullptr);
        const QColor error = harness.theme().colors().error;
        const QColor primary = harness.theme().colors().primary;
        // The loop runs over the numeric values, so the message types must stay contiguous from
        // zero with handoutFailed last. A type added after it would not be visited here or in the
        // closing tests below.
        for (int value = 0; value <= int(Type::handoutFailed); ++value) {
            const auto type = Type(value);
            const MenuMessageCallback expected = _selectMessage(type);
            SCOPED_TRACE(enumKey(type).toStdString());
            // A failure carries its reason beneath the text.
            const QString reason = expected.title == "Fehler!"
                                       ? QStringLiteral("Der gewählte Ordner existiert nicht.")
                                       : QString();
            // The plain state goes first, so each message starts from the same resting bar and the
            // check at the end of the round compares with a known state.
            menu->publish(loaded(Status::unknown));
            menu->publish(MenuMessage(loaded(Status::unknown), type, reason));

            EXPECT_EQ(harness.text("messageTitle"), expected.title);
            // A reason follows the text after a blank line: text "A" with reason "B" must read
            // "A", an empty line, "B". Without a reason nothing is appended, not even the line
            // breaks.
            EXPECT_EQ(harness.text("messageText"),
                      reason.isEmpty() ? expected.text : expected.text + QStringLiteral("\n\n") + reason);
            EXPECT_EQ(harness.text("messageConfirm"), expected.confirmLabel.value_or("weiter"));
            // The confirm button of a warning is labelled in the error colour, in step with the
            // focus check below, which keeps such a question from opening on that button.
            EXPECT_EQ(harness.item("messageConfirm")->property("labelColor").value<QColor>(),
                      expected.isWarning ? error : primary);
            EXPECT_EQ(harness.isShown("messageCancel"), !expected.hideCancel);
            EXPECT_TRUE(waitOpened(harness, "messageDialog"));
            // A question that can replace keys opens on "Abbrechen": a stray Space or Enter only
            // cancels it.
            const QQuickItem* focused = harness.window()->activeFocusItem();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName(), expected.isWarning ? "messageCancel" : "messageConfirm");
            harness.screenshot(QStringLiteral("message-") + enumKey(type));

            // A click outside does not close it; its buttons do.
            QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 795));
            EXPECT_TRUE(harness.isShown("messageTitle"));
            // Each kind of message is closed in a way that changes nothing: the single button
            // where there is no cancel, Space on the focused "Abbrechen" for a warning, and a
            // click on "Abbrechen" otherwise. All three must end in the same resting state.
            if (expected.hideCancel) {
                harness.click("messageConfirm");
            } else if (expected.isWarning) {
                EXPECT_EQ(harness.text("messageCancel"), "Abbrechen");
                harness.pressKey(Qt::Key_Space);
            } else {
                EXPECT_EQ(harness.text("messageCancel"), "Abbrechen");
                harness.click("messageCancel");
            }
            EXPECT_TRUE(waitUntil([&] { return !harness.isShown("messageTitle"); }));
            EXPECT_EQ(menu->state(), MenuState(loaded(Status::unknown)));
        }
    }
}

// The ways a message leaves the screen other than by being answered with its action.
struct MessageClosing {
    // Becomes the last part of the generated test name, so it may hold only letters, digits and
    // underscores and must differ between the ways.
    const char* name;
    // Receives the look of the message on screen, because the button that closes without doing
    // anything depends on the type.
    std::function<void(QmlHarness&, const MenuMessageCallback&)> close;
};

// GoogleTest finds this overload through the type's namespace and prints the way's name in its
// output. Without it the struct would be printed as raw bytes.
void PrintTo(const MessageClosing& way, std::ostream* out) {
    *out << way.name;
}

// WithParamInterface is used because MenuViewTest already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class MenuMessageClosing : public MenuViewTest, public ::testing::WithParamInterface<MessageClosing> {};

// However a message leaves the screen, it leaves no answer behind: "Neue Schlüssel generieren"
// afterwards still asks before the stored pair is replaced. (A click outside leaves it on screen.)
TEST_P(MenuMessageClosing, LeavesNoAnswerToTheNextQuestion) {
    // The account holds the public half of the stored pair, so load() raises no question of its
    // own and the messages on screen are those published below. With a stored pair, generating has
    // something to replace and must ask.
    signIn(KeyManagementRepository::encode(testPair().publicKey), true);
    const std::optional<QString> storedBefore = runTask(storage.get("public_key"));
    const auto messageShown = [](QmlHarness& harness) { return harness.isShown("messageTitle"); };
    const auto openMenu = [](QmlHarness& harness) {
        // Some ways of closing take the menu away and others leave it open beneath the message, so
        // the button is pressed only when the entries are not on screen.
        if (!harness.isShown("menuGenerateKeys")) {
            harness.click("menuButton");
            ASSERT_TRUE(waitOpened(harness, "mainMenu"));
        }
    };
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    runTask(menu->load());
    ASSERT_EQ(menu->state(), MenuState(loaded(Status::unknown)));
    for (int value = 0; value <= int(Type::handoutFailed); ++value) {
        const auto type = Type(value);
        SCOPED_TRACE(enumKey(type).toStdString());
        openMenu(harness);
        // Published while the menu is open, as happens when a menu entry raises the message, so
        // that closing the menu is also a way for the message to go.
        menu->publish(MenuMessage(loaded(Status::unknown), type));
        ASSERT_TRUE(waitOpened(harness, "messageDialog"));
        GetParam().close(harness, _selectMessage(type));
        EXPECT_TRUE(waitUntil([&] { return !messageShown(harness); }));
        EXPECT_EQ(menu->state(), MenuState(loaded(Status::unknown)));

        openMenu(harness);
        harness.click("menuGenerateKeys");
        ASSERT_TRUE(waitUntil([&] { return messageShown(harness); }));
        // The label identifies the question as the one about replacing the pair. An answer left
        // over from the previous message would be taken for this question, and it would not wait
        // here for the user.
        EXPECT_EQ(harness.text("messageConfirm"), "Schlüsselpaar überschreiben");
        harness.click("messageCancel");
        ASSERT_TRUE(waitUntil([&] { return !messageShown(harness); }));
        // The key is read from the store in every round, so a replaced pair is noticed with the
        // message type that caused it, which SCOPED_TRACE names.
        EXPECT_EQ(runTask(storage.get("public_key")), storedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuMessageClosing,
    ::testing::Values(MessageClosing{"Escape",
                                     [](QmlHarness& harness, const MenuMessageCallback&) {
                                         harness.pressKey(Qt::Key_Escape);
                                     }},
                      // "weiter" where it only closes, otherwise "Abbrechen".
                      MessageClosing{"Button",
                                     [](QmlHarness& harness, const MenuMessageCallback& look) {
                                         // A message whose confirm action is "back" has nothing to
                                         // carry out, so its confirm button is the harmless one.
                                         // For the others confirming would start the action, and
                                         // cancel is pressed.
                                         harness.click(look.onConfirm == MenuMessageCallback::Action::back
                                                           ? "messageConfirm"
                                                           : "messageCancel");
                                     }},
                      MessageClosing{"ClosingTheMenu",
                                     [](QmlHarness& harness, const MenuMessageCallback&) {
                                         // The popup is closed through its own QML method, without
                                         // a key or click that the message lying over it could
                                         // take instead.
                                         QMetaObject::invokeMethod(
                                             harness.window()->findChild<QObject*>("mainMenu"), "close");
                                     }},
                      MessageClosing{"ClosingTheWindow",
                                     [](QmlHarness& harness, const MenuMessageCallback&) {
                                         // The window is shown again because the rest of the test
                                         // goes on clicking in it, and it has to be exposed before
                                         // input is sent to it.
                                         harness.window()->close();
                                         harness.window()->show();
                                         ASSERT_TRUE(QTest::qWaitForWindowExposed(harness.window()));
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A pair that exists only on this computer is named beside "Schlüssel exportieren", in text a
// screen reader reads and that stands out in light and dark; the export takes it away.
TEST_F(MenuViewTest, APairWithoutBackupIsNamedBesideTheExport) {
    // The account and this computer hold the same key, so the missing backup is the one thing left
    // to point out.
    signIn(KeyManagementRepository::encode(testPair().publicKey), true, false);
    // WCAG contrast ratio of two opaque colours.
    const auto contrast = [](const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            const auto channel = [](qreal v) {
                // Turns an sRGB channel from 0 to 1 into linear light, with a straight line for
                // very dark values and a power curve above. A channel of 1 stays 1, and 0.02
                // becomes about 0.0015.
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const qreal la = luminance(a);
        const qreal lb = luminance(b);
        // The larger luminance goes on top, so the order of the colours does not matter. Equal
        // colours give 1, and white on black gives 1.05 / 0.05 = 21.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(*repositories, dark);
        ASSERT_NE(showBar(harness), nullptr);
        runTask(menu->load());
        ASSERT_TRUE(viewModel->keyPairNotBackedUp());
        harness.click("menuButton");
        ASSERT_TRUE(waitOpened(harness, "mainMenu"));

        QQuickItem* line = harness.item("menuBackupMissing");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(harness.text("menuBackupMissing"), "Ihr Schlüsselpaar ist noch nicht gesichert.");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::StaticText);
        EXPECT_EQ(accessible->text(QAccessible::Name), "Ihr Schlüsselpaar ist noch nicht gesichert.");
        // Beside the export entry: on its line, to its right.
        QQuickItem* exportEntry = harness.item("menuExportKeys");
        // Both rectangles are mapped to scene coordinates, because the entry and the line may have
        // different parents and their own positions could not be compared.
        const QRectF entry = exportEntry->mapRectToScene(QRectF(QPointF(), exportEntry->size()));
        const QRectF text = line->mapRectToScene(QRectF(QPointF(), line->size()));
        EXPECT_GE(text.left(), entry.right());
        // The centres may differ by half the entry's height. For an entry 40 high centred at 200,
        // the line's centre must lie between 180 and 220, which still puts it on the same row.
        EXPECT_NEAR(text.center().y(), entry.center().y(), entry.height() / 2);
        const QColor colour = line->property("color").value<QColor>();
        // 4.5 is the WCAG AA minimum for text of normal size, measured against the surface colour
        // of the theme in use.
        EXPECT_GE(contrast(colour, harness.theme().colors().surfaceContainerHigh), 4.5);
        harness.screenshot(QStringLiteral("menu-backup-missing"));

        // Tab passes over the line to the entries around it.
        EXPECT_FALSE(line->activeFocusOnTab());

        // The export runs in the light pass only, which comes first. The dark pass then needs the
        // pair without a backup again, so this block undoes what it recorded.
        if (!dark) {
            const QString path = emptyDir.filePath(QStringLiteral("sicherung.noctaKey"));
            // The answer is queued before the export starts, so the file dialog finds it whenever
            // it is asked. The file goes to the temporary folder, which is removed with the
            // fixture.
            dialogs->answerNext(path);
            harness.click("menuExportKeys");
            ASSERT_TRUE(waitUntil([&] { return harness.isShown("messageTitle"); }));
            harness.click("messageConfirm");
            EXPECT_TRUE(waitUntil([&] { return !harness.isShown("menuBackupMissing"); }));
            EXPECT_FALSE(viewModel->keyPairNotBackedUp());
            // The next start shows the pair backed up.
            runTask(menu->load());
            EXPECT_FALSE(harness.isShown("menuBackupMissing"));
            // Both ledger entries are removed. If the backup stayed recorded, the check that the
            // pair is not backed up would stop the test at the start of the dark pass.
            runTask(storage.remove(QString::fromLatin1(KeyBackupLedger::storageKey)));
            runTask(storage.remove(QString::fromLatin1(KeyBackupLedger::allKeysStorageKey)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The menu and the dialogs it opens.

TEST_F(MenuViewTest, MenuShowsTheProfileAndEveryEntryReachableByKeyboard) {
    signIn(KeyManagementRepository::encode(testPair().publicKey), true);
    // These values go only into the published state, not to the backend. Umlauts, the asterisk and
    // the comma have to reach the labels unchanged.
    client.jobTitle = QStringLiteral("Ärzt*in");
    client.name = QStringLiteral("Dr. Erika Schlaf");
    client.address = QStringLiteral("Traumweg 7, 12345 Ruhestadt");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(*repositories, dark);
        openMenu(harness);
        EXPECT_EQ(harness.text("profileJobTitle"), "Ärzt*in");
        EXPECT_EQ(harness.text("profileName"), "Dr. Erika Schlaf");
        EXPECT_EQ(harness.text("profileAddress"), "Traumweg 7, 12345 Ruhestadt");
        EXPECT_TRUE(waitOpened(harness, "mainMenu"));
        harness.screenshot(QStringLiteral("menu"));

        const QList<std::pair<QString, QString>> entries{
            {"menuCreateHandout", "Patienten Anleitung erstellen"},
            {"menuDefaultExportPath", "Standardspeicherort festlegen"},
            {"menuGdtSettings", "Praxissoftware (GDT)"},
            {"menuGenerateKeys", "Neue Schlüssel generieren"},
            {"menuExportKeys", "Schlüssel exportieren"},
            {"menuImportKeys", "Schlüssel importieren"},
            {"menuTerms", "Allgemeine Geschäftsbedingungen"},
            {"menuDataProcessing", "Auftragsverarbeitung"},
            {"menuChangePassword", "Passwort ändern"},
            {"menuLogout", "Logout"},
            {"menuAbout", "Über diese App"},
        };
        // Two presses per entry, 22 for the 11 entries, leave room for other stops in the menu and
        // for the focus starting somewhere in the middle.
        const QSet<QString> reached = focusedWhileTabbing(harness, 2 * int(entries.size()));
        for (const auto& [objectName, text] : entries) {
            EXPECT_EQ(harness.text(objectName), text);
            // The visible text and the name a screen reader reads come from different properties,
            // so both are compared with the same wording.
            EXPECT_EQ(accessibleName(harness.item(objectName)), text);
            EXPECT_TRUE(reached.contains(objectName)) << objectName.toStdString();
        }
        harness.pressKey(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !harness.isShown("menuAbout"); }));
    }
}

TEST_F(MenuViewTest, WhileWorkingTheMenuSpinsAndTheAboutBoxWaits) {
    signIn(QString(), false);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    // This state carries no client, so the menu has no profile to show and puts the spinner in its
    // place.
    menu->publish(MenuWorking{});
    harness.click("menuButton");
    EXPECT_TRUE(harness.isShown("profileSpinner"));
    EXPECT_FALSE(harness.isShown("profileBox"));
    harness.click("menuAbout");
    EXPECT_FALSE(harness.isShown("aboutProduct"));
}

TEST_F(MenuViewTest, AFailedLoadOffersAnotherTry) {
    signIn(QString(), false);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    menu->publish(MenuLoadFailed{});
    harness.click("menuButton");
    EXPECT_EQ(harness.text("profileLoadFailed"), "Profil konnte nicht geladen werden.");
    EXPECT_EQ(harness.text("profileRetry"), "Erneut laden");
    harness.click("profileRetry");
    EXPECT_TRUE(waitUntil([&] { return harness.isShown("profileBox"); }));
    // The retry goes through the real load, so the name on screen comes from the backend and is
    // compared with the one read at sign-in.
    EXPECT_EQ(harness.text("profileName"), client.name);
}

// The menu is opened once per theme and the three dialogs are reached from it in turn, so each of
// them has to leave the menu open beneath it when it closes.
TEST_F(MenuViewTest, AboutPasswordAndExportFolderDialogs) {
    signIn(KeyManagementRepository::encode(testPair().publicKey), true);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QmlHarness harness(*repositories, dark);
        openMenu(harness);

        harness.click("menuAbout");
        EXPECT_EQ(harness.text("aboutProduct"), "Dormelo Decoder Tool");
        EXPECT_EQ(harness.text("aboutVersion"), "Version 1.2.3");
        QStringList licences;
        for (int i = 0; i < 7; ++i) {
            licences << harness.text(QStringLiteral("aboutComponent%1").arg(i));
        }
        for (const char* component :
             {"Qt", "OpenSSL", "QtKeychain", "QCoro", "nlohmann-json", "libqrencode", "Libre Baskerville"}) {
            EXPECT_TRUE(licences.filter(QString::fromUtf8(component)).size() > 0) << component;
        }
        EXPECT_TRUE(waitOpened(harness, "aboutDialog"));
        harness.screenshot(QStringLiteral("about"));
        harness.click("aboutClose");
        EXPECT_TRUE(waitUntil([&] { return !harness.isShown("aboutProduct"); }));

        harness.click("menuChangePassword");
        EXPECT_EQ(harness.text("passwordResetTitle"), "Passwort zurücksetzen");
        EXPECT_EQ(harness.text("passwordResetText"),
                  "Um Ihr Passwort zurückzusetzen, fordern Sie eine Passwortänderungs-E-Mail an.");
        EXPECT_EQ(harness.text("passwordResetRequest"), "E-Mail anfordern");
        EXPECT_TRUE(waitOpened(harness, "passwordResetDialog"));
        harness.screenshot(QStringLiteral("password-reset"));
        harness.click("passwordResetRequest");
        EXPECT_TRUE(waitUntil([&] { return !harness.isShown("passwordResetTitle"); }));
        // The dialog's disappearance does not tell whether the request went through, so the mail
        // is awaited on the backend separately.
        EXPECT_TRUE(waitUntil(
            [&] { return !backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty(); }));

        harness.click("menuDefaultExportPath");
        EXPECT_EQ(harness.text("defaultExportPathTitle"), "Standardspeicherort");
        // The folder comes from the stored settings, which are read asynchronously, so the text
        // may appear a little after the title.
        EXPECT_TRUE(waitUntil([&] { return harness.isShown("defaultExportPathText"); }));
        EXPECT_EQ(harness.text("defaultExportPathText"), "Kein Standardspeicherort festgelegt");
        dialogs->answerNext(QStringLiteral("/home/praxis/Auswertungen"));
        harness.click("defaultExportPathSelect");
        // Shown with the system's separators.
        EXPECT_TRUE(waitUntil([&] {
            return harness.text("defaultExportPathText") ==
                   QDir::toNativeSeparators(QStringLiteral("/home/praxis/Auswertungen"));
        }));
        EXPECT_TRUE(waitOpened(harness, "defaultExportPathDialog"));
        harness.screenshot(QStringLiteral("default-export-path"));
        // The stored path keeps forward slashes whatever the system; only the text on screen uses
        // native separators.
        EXPECT_EQ(runTask(settingsRepository->get()).defaultExportFilePath, "/home/praxis/Auswertungen");
        // Clears the folder again, because the dark pass expects to find none at its start.
        runTask(settingsRepository->save(Settings{}));
    }
}

TEST_F(MenuViewTest, LogoutClosesTheMenuAndLeadsToTheLogin) {
    signIn(QString(), false);
    QmlHarness harness(*repositories);
    ASSERT_NE(showBar(harness), nullptr);
    menu->publish(loaded(Status::doesNotExist));
    harness.click("menuButton");
    harness.click("menuLogout");
    // The screen belongs to the app's view-model and not to the menu. Reaching Login shows that
    // the logout went from the menu's holder through to the state shared with the rest of the app.
    EXPECT_TRUE(waitUntil([&] { return mainAppViewModel.screen() == MainAppViewModel::Login; }));
    EXPECT_TRUE(waitUntil([&] { return !harness.isShown("menuLogout"); }));
}

} // namespace
} // namespace dormelo
