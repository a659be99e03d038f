// The menu's state holder against the local backend, a real key pair store (in-memory secrets, the
// real keyring where it matters) and scripted file dialogs and browser.
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"
#include "data_providers/package_info_provider.h"
#include "handout/pdf_tools.h"
#include "pages/login/state/login_cubit.h"
#include "pages/login/state/login_messages.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/menu_cubit.h"
#include "pages/main_window/state/menu_messages.h"
#include "platform/secret_store.h"
#include "platform/url_launcher.h"
#include "repositories/client_errors.h"
#include "support/fuse_mount.h"
#include "support/in_memory_secret_store.h"
#include "support/local_backend.h"
#include "support/owner_only.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace dormelo {
namespace {

using test::LocalBackend;
using test::runTask;
using Type = MenuMessageType;
using Status = PubKeyStatus;

// One account serves the whole file: a test creates it on the backend and then signs in with the
// same two values, so both steps have to keep using these constants.
const QString email = QStringLiteral("praxis@example.org");
const QString password = QStringLiteral("schlafgut123");

// A small but consistent pair (p = 61, q = 53): another key than any generated one.
const RsaPublicKey smallPublic{{0x0C, 0xA1}, {17}};
// The members are modulus, private exponent and the two primes. 61 * 53 = 3233 = 0x0CA1, and
// 0x0AC1 = 2753 fits the public exponent 17: 17 * 2753 = 46801 = 15 * 3120 + 1, where 3120 = 60 *
// 52. The pair has to be consistent because tests derive its public half and check that both
// halves belong together.
const RsaPrivateKey smallPrivate{{0x0C, 0xA1}, {0x0A, 0xC1}, {61}, {53}};

// Builds the text of a backup file from two encoded records. The ordered JSON type keeps
// private_key before public_key and dump() adds no whitespace; the export test compares the
// written file with this text byte for byte, so order and spacing matter.
QString backupOf(const QString& privateRecord, const QString& publicRecord) {
    return QString::fromStdString(nlohmann::ordered_json{
        {"private_key", privateRecord.toStdString()},
        {"public_key",
         publicRecord.toStdString()}}.dump());
}

// What the account holds before the test, relative to the shared pair.
enum class AccountKey { none, shared, other };

// A menu holder whose state a test may set directly.
class ScriptedMenu : public MenuCubit {
public:
    using MenuCubit::MenuCubit;
    using MenuCubit::publish;
};

// Wires the real repositories to a local backend, a temporary preferences folder and an in-memory
// keyring, and records each state the menu publishes in published. Tests compare that whole list,
// so an extra or a missing state fails as much as a wrong one. A test may swap a collaborator, but
// must then build a new menu, because a menu is handed its collaborators when it is made.
class MenuCubitTest : public ::testing::Test {
public:
    // A pair for the tests that need one but not a fresh 4096-bit one: the menu only compares,
    // stores and uploads its records.
    static const RsaKeyPair& sharedPair() {
        // A function-local static: the pair is generated at the first call and then shared by the
        // tests of this process, so a test must not count on it being fresh.
        static const RsaKeyPair pair = generateTestKeyPair(2048);
        return pair;
    }
    // The record is the encoded text form, the same text that the store keeps under public_key and
    // that the account holds after an upload.
    static QString sharedPublicRecord() { return KeyManagementRepository::encode(sharedPair().publicKey); }
    static QString sharedBackup() {
        // Private record first, as backupOf expects. This equals an exported file as long as the
        // store holds no older pair beside the shared one.
        return backupOf(KeyManagementRepository::encode(sharedPair().privateKey), sharedPublicRecord());
    }

protected:
    // The members are initialized before this body runs, so both cubit and published exist when
    // the listener is attached, although published is declared after cubit.
    MenuCubitTest() {
        cubit->listen([this](const MenuState& state) { published.push_back(state); });
    }

    // Hands over the collaborators the fixture holds at this moment. Tests that replace clients,
    // mainApp, urls, keys or backups have to do so before calling this. The fixed date makes the
    // proposed backup name predictable: 7 March 2025 becomes keybackup_2025_03_07.noctaKey.
    std::shared_ptr<ScriptedMenu> makeCubit() {
        return std::make_shared<ScriptedMenu>(MenuCubit::Dependencies{
            appInfo, mainApp, clients, keys, backups, dialogs, urls, [] { return QDate(2025, 3, 7); }});
    }
    // Starts over with a new holder, listened to like the first.
    void replaceCubit() {
        // The recorded states are cleared as well, so that published.front() is again the first
        // state of the new holder.
        cubit = makeCubit();
        published.clear();
        cubit->listen([this](const MenuState& state) { published.push_back(state); });
    }

    // The account's key in the text form the server returns. An empty text stands for an account
    // without a key, which lets serverKey() be compared with this result for each of the three
    // kinds.
    static QString accountKeyText(AccountKey key) {
        switch (key) {
        case AccountKey::none:
            return {};
        case AccountKey::shared:
            return sharedPublicRecord();
        case AccountKey::other:
            return KeyManagementRepository::encode(smallPublic);
        }
        // Not reached for the three enumerators, which all return above; it gives the function a
        // result on the path after the switch.
        return {};
    }

    // Stores the shared pair, by default as one restored from a backup.
    void storeSharedPair(bool backedUp = true) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with whatever was stored until then.
        ASSERT_TRUE(runTask(keys->saveKeys(sharedPair().privateKey, sharedPair().publicKey)));
        if (backedUp) {
            // Saving a pair does not record a backup of it; that is a separate entry. Without this
            // step the loaded states carry backupMissing and do not equal loaded() or message().
            ASSERT_TRUE(runTask(backups->remember(sharedPair().publicKey)));
        }
    }

    // Signs in to an account with the given key, stores the shared pair when asked, loads the menu
    // and starts from the plain loaded state the bar shows once a dialog is gone.
    void signInAndLoad(AccountKey accountKey, bool localPair, bool backedUp = true) {
        // The order counts: account, sign-in and local pair must exist before load(), which
        // compares the local key with the account's key to work out the status.
        backend.createUser(email, password, true, accountKeyText(accountKey));
        ASSERT_TRUE(runTask(clients->login(email, password)));
        if (localPair) {
            storeSharedPair(backedUp);
        }
        runTask(cubit->load());
        ASSERT_FALSE(published.empty());
        // The first state published by load() carries the client with the id the server gave it.
        // It is kept here because loaded() and message() build their expected states from it.
        client = std::get<MenuClientLoaded>(published.front()).client;
        // Drops a question that loading may have raised but keeps its status: no pair leaves
        // doesNotExist, a pair the account does not hold leaves outOfSync, and a matching pair
        // stays unknown.
        cubit->back();
        published.clear();
    }

    // An expected state for a pair that has its backup; wrap it in notBackedUp() otherwise. It
    // uses the client taken from the first loaded state, so it is meaningful only after that has
    // been set. The version is what is left of 1.2.3+45.
    [[nodiscard]] MenuState loaded(Status status) const { return MenuClientLoaded{client, status, "1.2.3"}; }
    // The expected state while a message is shown. The reason is compared too: left empty, it
    // demands that the menu gives none.
    [[nodiscard]] MenuState message(Type type, Status status, QString reason = {}) const {
        return MenuMessage(MenuClientLoaded{client, status, "1.2.3"}, type, std::move(reason));
    }
    // Works for a plain loaded state as well as for one with a message on top; the current state
    // must have a loaded part.
    [[nodiscard]] Status statusNow() const { return loadedPart(cubit->state()).value().pubKeyStatus; }
    [[nodiscard]] bool backupMissingNow() const { return loadedPart(cubit->state()).value().backupMissing; }
    // The same state, for a pair that exists only on this computer.
    [[nodiscard]] static MenuState notBackedUp(MenuState state) {
        std::visit(
            [](auto& alternative) {
                // The condition holds for MenuClientLoaded itself and for types derived from it.
                // Other alternatives need not have a backupMissing member, so the assignment must
                // not even be compiled for them; they pass through unchanged.
                if constexpr (std::is_base_of_v<MenuClientLoaded, std::decay_t<decltype(alternative)>>) {
                    alternative.backupMissing = true;
                }
            },
            state);
        // The argument was taken by value, so the caller's state stays as it was.
        return state;
    }

    // The key the server holds for the account.
    QString serverKey() {
        // Asks the backend itself instead of trusting the menu's state. The request needs a valid
        // sign-in, and at() throws if the reply has no publicKey; an account without a key answers
        // with an empty text.
        return QString::fromStdString(runTask(api.getClient()).at("publicKey").get<std::string>());
    }
    // Reads past the key repository, so a test can see a record that the repository would not
    // count as part of a pair. An absent entry gives nullopt.
    std::optional<QString> stored(const char* key) { return runTask(storage.get(QString::fromLatin1(key))); }

    // Uses one fixed name, so a second call in the same test overwrites the first file and both
    // returned paths name the new content.
    QString writeBackupFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("backup.noctaKey"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The file object is destroyed on return, which flushes and closes it before the menu
        // reads the path.
        return path;
    }

    // An empty system keyring and preferences folder, emptied again at the end.
    struct NewComputer {
        // Storage is built from the folder and the keyring, so it has to be declared after both.
        QTemporaryDir folder;
        // Entries in the system keyring are visible outside this process. A random service name
        // keeps test runs from reading or removing each other's entries.
        std::shared_ptr<KeychainSecretStore> keyring = std::make_shared<KeychainSecretStore>(
            QStringLiteral("dormelo-menu-test-") + QUuid::createUuid().toString());
        LocalStorage storage{std::make_shared<PreferencesStore>(folder.path()), keyring};
        // The body runs while the members are still alive. Unlike the temporary folder, keyring
        // entries do not vanish by themselves and would stay on the machine without this loop.
        ~NewComputer() {
            for (const QString& name : LocalStorage::protectedKeys) {
                EXPECT_TRUE(runTask(keyring->remove(name))) << name.toStdString();
            }
        }
    };
    // A menu on the new computer, with its key store, that has imported the backup at the path.
    std::shared_ptr<ScriptedMenu> importOn(NewComputer& computer, const QString& path) {
        // Redirects the fixture's keys and backups to the new computer for the rest of the test,
        // while storage, and with it stored(), still reads the old one. The sign-in is shared, so
        // both computers work on the same account. No source of randomness is passed, since this
        // store only takes in an imported pair.
        keys = std::make_shared<KeyManagementRepository>(computer.storage, nullptr);
        backups = std::make_shared<KeyBackupLedger>(computer.storage);
        const std::shared_ptr<ScriptedMenu> menu = makeCubit();
        runTask(menu->load());
        menu->back();
        // The answer has to be queued before the import starts, because the scripted dialog
        // replies as soon as it is asked.
        dialogs->answerNext(path);
        runTask(menu->importKeys());
        return menu;
    }

    // Members are initialized in this order and many use those above them: the API needs the
    // backend's address, the repositories need the API and the storage, and makeCubit() reads all
    // the shared pointers. Moving one above something it uses would make it read an object that
    // does not exist yet.
    LocalBackend backend;
    Api api{backend.baseUrl()};
    QTemporaryDir dir;
    // Kept apart from storage so that tests can look at the stored secrets directly and make
    // writes and removals fail.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    // Spreads records over two places: private_key ends up in the secret store, while public_key
    // stays readable and removable when that store refuses everything.
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()), secrets};
    std::shared_ptr<ClientRepository> clients = std::make_shared<ClientRepository>(api, storage);
    std::shared_ptr<KeyManagementRepository> keys =
        std::make_shared<KeyManagementRepository>(storage, KeyManagementRepository::_getSecureRandom());
    std::shared_ptr<KeyBackupLedger> backups = std::make_shared<KeyBackupLedger>(storage);
    // The states are expected to show 1.2.3, so the part from the plus sign on must be cut off on
    // the way.
    PackageInfoProvider packageInfo{QStringLiteral("1.2.3+45")};
    std::shared_ptr<AppInfoRepository> appInfo = std::make_shared<AppInfoRepository>(packageInfo);
    std::shared_ptr<MainAppCubit> mainApp = std::make_shared<MainAppCubit>(clients);
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingUrlLauncher> urls = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<ScriptedMenu> cubit = makeCubit();
    // Every state published since the last clear(), in order. Tests clear it before the step they
    // want to check.
    std::vector<MenuState> published;
    Client client;
};

// ---------------------------------------------------------------------------------------------
// Loading: the key status from the local and the account's key.

struct LoadCase {
    // Also becomes part of the test's name, so it has to be unique in its list and may use only
    // letters, digits and underscores.
    const char* name;
    bool localPair;
    AccountKey accountKey;
    std::optional<Type> message; // published after MenuClientLoaded(unknown)
    // The status that goes with the message. Without a message it is not compared, as the state
    // then stays at unknown.
    Status status;
};

// GoogleTest finds this function by the type of its argument. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuLoad : public MenuCubitTest, public ::testing::WithParamInterface<LoadCase> {};

// Sets up the account by hand, because signInAndLoad() would clear the very states this test
// compares.
TEST_P(MenuLoad, WorksOutTheKeyStatus) {
    const LoadCase& c = GetParam();
    backend.createUser(email, password, true, accountKeyText(c.accountKey));
    ASSERT_TRUE(runTask(clients->login(email, password)));
    if (c.localPair) {
        storeSharedPair();
    }
    runTask(cubit->load());

    ASSERT_FALSE(published.empty());
    client = std::get<MenuClientLoaded>(published.front()).client;
    EXPECT_EQ(client.email, email);
    // Loading publishes the loaded state with an unknown status at once and a message afterwards,
    // if there is one. For PairButNoAccountKey the list is loaded(unknown), then
    // importKeyMismatchOnline with outOfSync; for PairMatchesAccount it ends after the first
    // entry.
    std::vector<MenuState> expected{loaded(Status::unknown)};
    if (c.message) {
        expected.push_back(message(*c.message, c.status));
    }
    EXPECT_EQ(published, expected);
}

// The message follows from the local pair first: without one it is recommendGenerate, whatever the
// account holds. With one, an account key that is missing or different counts as a mismatch, and
// an equal one stays silent.
INSTANTIATE_TEST_SUITE_P(Cases, MenuLoad,
                         ::testing::Values(LoadCase{"NoPairNoAccountKey", false, AccountKey::none,
                                                    Type::recommendGenerate, Status::doesNotExist},
                                           LoadCase{"PairButNoAccountKey", true, AccountKey::none,
                                                    Type::importKeyMismatchOnline, Status::outOfSync},
                                           LoadCase{"AccountKeyButNoPair", false, AccountKey::shared,
                                                    Type::recommendGenerate, Status::doesNotExist},
                                           LoadCase{"PairDiffersFromAccount", true, AccountKey::other,
                                                    Type::importKeyMismatchOnline, Status::outOfSync},
                                           LoadCase{"PairMatchesAccount", true, AccountKey::shared,
                                                    std::nullopt, Status::unknown}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two ways of not loading are kept apart: with nobody signed in the menu stays silent in its
// initial state, while a failing request for a signed-in account is shown.
TEST_F(MenuCubitTest, LoadWithoutAccountStaysInitialAndAFailedLoadOffersARetry) {
    runTask(cubit->load());
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(cubit->state(), MenuState(MenuInitial{}));

    backend.createUser(email, password, true);
    ASSERT_TRUE(runTask(clients->login(email, password)));
    // The sign-in has to come before the stop; otherwise there would be no account and load()
    // would end silently as above.
    backend.stop();
    runTask(cubit->load());
    EXPECT_EQ(published, std::vector<MenuState>{MenuLoadFailed{}});
    runTask(cubit->load());
    // The second attempt goes back through MenuInitial, so a repeated failure is a change of state
    // that the screen can see. The first MenuLoadFailed is still in the list from the attempt
    // before.
    EXPECT_EQ(published, (std::vector<MenuState>{MenuLoadFailed{}, MenuInitial{}, MenuLoadFailed{}}));
}

// ---------------------------------------------------------------------------------------------
// Generation: when it asks, and what confirming does.

struct GenerateCase {
    const char* name;
    // Whether the shared pair is in the store, always with its backup recorded.
    bool localPair;
    AccountKey accountKey;
    std::optional<Type> question; // nothing: goes ahead at once
};

void PrintTo(const GenerateCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuGenerate : public MenuCubitTest, public ::testing::WithParamInterface<GenerateCase> {};

// Runs the whole way of a generation: the question, if there is one, a repeated menu entry, the
// confirmation and the results in the store and on the server. The case without a question calls
// generateKeys() once and goes straight to work.
TEST_P(MenuGenerate, AsksWhereAKeyWouldBeLostAndConfirmingGeneratesSavesAndUploads) {
    const GenerateCase& c = GetParam();
    signInAndLoad(c.accountKey, c.localPair);
    // The question is expected to keep status and client of the state it was raised from, so that
    // state is remembered first.
    const MenuState before = cubit->state();

    std::vector<MenuState> expected;
    if (c.question) {
        runTask(cubit->generateKeys());
        const MenuState question = MenuMessage(std::get<MenuClientLoaded>(before), *c.question);
        ASSERT_EQ(published, std::vector<MenuState>{question});
        expected.push_back(question);
        // The menu entry again while the question is shown is no answer to it.
        runTask(cubit->generateKeys());
        ASSERT_EQ(published, std::vector<MenuState>{question});
        // Asking alone must change nothing: the old public record is still there, or there is
        // still none.
        EXPECT_EQ(stored("public_key"), c.localPair ? std::optional(sharedPublicRecord()) : std::nullopt);
    }

    // The spinner turns while the pair is generated: the event loop runs before the pair is stored.
    const QString privateBefore = secrets->entries().value("private_key");
    int ticksWhileGenerating = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Counts only ticks between the start of the work and the storing of the new private key.
        // Ticks during the upload would also come from a menu that blocks the event loop while it
        // generates.
        if (std::holds_alternative<MenuWorking>(cubit->state()) &&
            secrets->entries().value("private_key") == privateBefore) {
            ++ticksWhileGenerating;
        }
    });
    ticker.start(5);
    // confirm() has to name the question that is on screen; without a question the menu entry
    // itself starts the work.
    runTask(c.question ? cubit->confirm(*c.question) : cubit->generateKeys());
    ticker.stop();

    expected.push_back(MenuWorking{});
    // A fresh pair is in no backup, even where the one it replaces was, so the final state must
    // carry the mark.
    expected.push_back(notBackedUp(message(Type::generateDone, Status::inSync)));
    EXPECT_EQ(published, expected);
    // Zero ticks would mean that the event loop stood still until the pair was stored.
    EXPECT_GT(ticksWhileGenerating, 0);

    const std::optional<QString> newPublic = stored("public_key");
    ASSERT_TRUE(newPublic);
    EXPECT_NE(*newPublic, sharedPublicRecord());
    // The uploaded text must be the stored record itself, not just some new key.
    EXPECT_EQ(serverKey(), *newPublic);
    EXPECT_TRUE(runTask(keys->getPrivateKey()).has_value());
}

// A stored pair leads to generateOverride whatever the account holds. Without one, a key in the
// account leads to recommendImport, since a backup of it may exist. Only where neither exists does
// nothing get lost, and generation starts unasked.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGenerate,
    ::testing::Values(GenerateCase{"PairMatchesAccount", true, AccountKey::shared, Type::generateOverride},
                      GenerateCase{"PairButNoAccountKey", true, AccountKey::none, Type::generateOverride},
                      GenerateCase{"PairDiffersFromAccount", true, AccountKey::other, Type::generateOverride},
                      GenerateCase{"AccountKeyButNoPair", false, AccountKey::shared, Type::recommendImport},
                      GenerateCase{"NoPairNoAccountKey", false, AccountKey::none, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A message on screen is no answer to the next question: the menu's entries ask again whatever
// message is current, and a question that did not ask about the stored pair does not replace it.
TEST_F(MenuCubitTest, AShownMessageIsNoAnswerToTheNextQuestion) {
    signInAndLoad(AccountKey::shared, true);
    const MenuClientLoaded start = std::get<MenuClientLoaded>(cubit->state());
    // Walks through the message types by number, which needs handoutFailed to stay the last
    // enumerator. Each type is put on screen directly, including generateOverride and
    // importOverride themselves.
    for (int value = 0; value <= int(Type::handoutFailed); ++value) {
        const auto type = Type(value);
        SCOPED_TRACE(enumKey(type).toStdString());
        cubit->publish(MenuMessage(start, type));
        // With generateOverride already shown, this call must leave the question standing rather
        // than take itself as the answer; with any other message it must put the question in its
        // place.
        runTask(cubit->generateKeys());
        EXPECT_EQ(cubit->state(), message(Type::generateOverride, Status::unknown));
        cubit->back();
        cubit->publish(MenuMessage(start, type));
        runTask(cubit->importKeys());
        EXPECT_EQ(cubit->state(), message(Type::importOverride, Status::unknown));
        cubit->back();
    }
    // These three questions offer to create keys but say nothing of a stored pair. Confirming one
    // while a pair exists must lead to the override question instead of generating.
    for (const Type question : {Type::noKeys, Type::recommendGenerate, Type::recommendImport}) {
        SCOPED_TRACE(enumKey(question).toStdString());
        cubit->publish(MenuMessage(start, question));
        runTask(cubit->confirm(question));
        EXPECT_EQ(cubit->state(), message(Type::generateOverride, Status::unknown));
        cubit->back();
    }
    // No import got as far as its file dialog, and neither the stored pair nor the account's key
    // changed during all the rounds.
    EXPECT_TRUE(dialogs->requests().isEmpty());
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());
    EXPECT_EQ(serverKey(), sharedPublicRecord());
}

// A pair whose private half was not stored is neither uploaded nor reported as done, and the
// physician is told why.
TEST_F(MenuCubitTest, GeneratedPairThatCannotBeStoredIsNotUploaded) {
    signInAndLoad(AccountKey::none, false);
    // Raises a question whose confirmation generates. It is cleared from the record so that the
    // list below starts with the confirmed work.
    cubit->showNoKeysDialog();
    published.clear();
    // Writing and removing both fail, so the clean-up after the failed save cannot count on the
    // keyring either.
    secrets->setWritesFail(true);
    secrets->setRemovesFail(true);
    runTask(cubit->confirm(Type::noKeys));

    EXPECT_EQ(published,
              (std::vector<MenuState>{MenuWorking{}, message(Type::keysNotSaved, Status::doesNotExist,
                                                             reasonOf(KeySaveFailure::privateRecord))}));
    // Still empty: the upload must come after a successful save. Otherwise the account would offer
    // patients a key nobody can decrypt with.
    EXPECT_EQ(serverKey(), "");
    // The public record is gone although the keyring refused the clean-up too.
    EXPECT_EQ(stored("public_key"), std::nullopt);
    cubit->back();
    // A later upload finds no pair to send. It ends in the loaded state without a message and
    // leaves the account as it was.
    runTask(cubit->uploadKeys());
    EXPECT_EQ(serverKey(), "");
    EXPECT_EQ(cubit->state(), loaded(Status::doesNotExist));
}

// Only a public key whose private partner is stored and belongs to it counts as a key pair: it
// alone is compared with the account's key and uploaded, on every path.
TEST_F(MenuCubitTest, PublicRecordWithoutItsPrivateHalfIsNeverUploaded) {
    const struct {
        const char* name;
        std::optional<RsaPrivateKey> privateKey; // stored beside the shared public record
        Type generateQuestion;                   // a stored private key is never replaced unasked
    } cases[] = {{"no private key", std::nullopt, Type::recommendImport}};
    // The account holds another key than the lone public record, so an upload of that record would
    // show as a change on the server.
    backend.createUser(email, password, true, accountKeyText(AccountKey::other));
    ASSERT_TRUE(runTask(clients->login(email, password)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the key store before the lone record is written, so that each round starts from
        // the same state.
        ASSERT_TRUE(runTask(keys->deleteKeys()));
        // Written straight into the storage, because the repository's own save takes both halves
        // together.
        ASSERT_TRUE(runTask(storage.set(QStringLiteral("public_key"), sharedPublicRecord())));
        if (c.privateKey) {
            ASSERT_TRUE(runTask(
                storage.set(QStringLiteral("private_key"), KeyManagementRepository::encode(*c.privateKey))));
        }
        replaceCubit();
        runTask(cubit->load());
        client = std::get<MenuClientLoaded>(published.front()).client;
        // The lone public record is treated like no pair at all: doesNotExist, not the mismatch
        // that a comparison with the account's key would give.
        EXPECT_EQ(cubit->state(), message(Type::recommendGenerate, Status::doesNotExist));

        // The overwrite question confirmed from the warning: nothing is sent, and the question
        // does not outlive its dialog, so the next generation asks again.
        cubit->showOutOfSyncDialog();
        runTask(cubit->uploadKeys());
        EXPECT_EQ(serverKey(), accountKeyText(AccountKey::other));
        EXPECT_EQ(cubit->state(), loaded(Status::doesNotExist));
        runTask(cubit->generateKeys());
        // The account has a key and no usable pair is stored, so the question must be the one that
        // recommends an import.
        EXPECT_EQ(cubit->state(), message(c.generateQuestion, Status::doesNotExist));
    }
}

// The stored private key is the pair: beside a public record of another pair (a save cut short
// between its two writes) its own public half is what counts and what is uploaded.
TEST_F(MenuCubitTest, TheStoredPrivateKeyDecidesWhichPublicKeyIsUploaded) {
    // The account holds the same key as the stray public record. If that record were compared,
    // loading would find a match and say nothing; the mismatch below appears only because the
    // public half is derived from the stored private key.
    backend.createUser(email, password, true, accountKeyText(AccountKey::shared));
    ASSERT_TRUE(runTask(clients->login(email, password)));
    ASSERT_TRUE(runTask(storage.set(QStringLiteral("public_key"), sharedPublicRecord())));
    ASSERT_TRUE(
        runTask(storage.set(QStringLiteral("private_key"), KeyManagementRepository::encode(smallPrivate))));
    // Backed up, so that the states compared below carry no reminder.
    ASSERT_TRUE(runTask(backups->remember(derivePublicKey(smallPrivate))));
    runTask(cubit->load());
    client = std::get<MenuClientLoaded>(published.front()).client;
    EXPECT_EQ(cubit->state(), message(Type::importKeyMismatchOnline, Status::outOfSync));

    runTask(cubit->uploadKeys());
    // Decoded and compared as a key rather than as text, since the uploaded record was encoded
    // from the derived key. std::get throws if the server were holding a private record.
    const RsaPublicKey uploaded = std::get<RsaPublicKey>(KeyManagementRepository::decode(serverKey()));
    EXPECT_TRUE(KeyManagementRepository::belongTogether(smallPrivate, uploaded));
    EXPECT_EQ(cubit->state(), loaded(Status::inSync));
}

// A replacement the keyring refuses keeps the pair stored before, and the message says so.
TEST_F(MenuCubitTest, AFailedReplacementKeepsThePairAndSaysSo) {
    // The store already holds a backed-up pair that matches the account, so the state after the
    // failure can show whether that pair is still whole.
    signInAndLoad(AccountKey::shared, true);
    const QString otherBackup = writeBackupFile(
        backupOf(KeyManagementRepository::encode(smallPrivate), KeyManagementRepository::encode(smallPublic))
            .toUtf8());
    // Removals fail as well: the old pair must survive without the menu having to undo anything in
    // the keyring.
    secrets->setWritesFail(true);
    secrets->setRemovesFail(true);
    runTask(cubit->importKeys());
    ASSERT_EQ(cubit->state(), message(Type::importOverride, Status::unknown));
    // The dialog is answered only now, because the file is asked for after the confirmation and
    // not when the question appears.
    dialogs->answerNext(otherBackup);
    runTask(cubit->confirm(Type::importOverride));

    // The message joins two parts: why the new private key could not be stored, and that the
    // previous pair is kept.
    const QString reason = reasonOf(KeySaveFailure::privateRecord) +
                           QStringLiteral(" Ihr bisheriges Schlüsselpaar bleibt erhalten.");
    // The status is inSync rather than unknown: the pair that remains has been compared with the
    // account again and still matches.
    EXPECT_EQ(cubit->state(), message(Type::importFailed, Status::inSync, reason));
    EXPECT_EQ(runTask(keys->getPairedPublicKey()), sharedPair().publicKey);
    EXPECT_EQ(runTask(keys->getPrivateKey()), sharedPair().privateKey);
    EXPECT_EQ(serverKey(), sharedPublicRecord());
}

// Generation holds the menu for seconds; whatever the screen offers meanwhile starts no second one.
TEST_F(MenuCubitTest, NoKeyOperationStartsWhileAPairIsGenerated) {
    signInAndLoad(AccountKey::none, false);
    int pairsStored = 0;
    // Counts completed saves. Two generations running side by side could leave the same final
    // state, but they would store twice.
    const int listener = keys->addKeysStoredListener([&] { ++pairsStored; });
    // The task is held and not waited for, so that the calls below meet a generation that is still
    // under way.
    auto generating = cubit->generateKeys();
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<MenuWorking>(cubit->state()); }));

    // Each of these has to return without effect: no question, no dialog and no change of state
    // while MenuWorking is shown.
    runTask(cubit->generateKeys());
    runTask(cubit->importKeys());
    runTask(cubit->exportKeys());
    cubit->showNoKeysDialog();
    EXPECT_EQ(cubit->state(), MenuState(MenuWorking{}));
    runTask(std::move(generating));
    // The listener refers to a local variable of this test, so it is removed once the generation
    // is over.
    keys->removeKeysStoredListener(listener);

    EXPECT_EQ(published, (std::vector<MenuState>{MenuWorking{},
                                                 notBackedUp(message(Type::generateDone, Status::inSync))}));
    EXPECT_EQ(pairsStored, 1);
    EXPECT_TRUE(dialogs->requests().isEmpty()) << "no backup dialog opened meanwhile";
    // The fallback text differs from the empty key of an account without one. If nothing had been
    // stored or uploaded, the two sides would therefore not match by accident.
    EXPECT_EQ(serverKey(), stored("public_key").value_or("<none>"));
}

// With the server gone after the pair is stored, the pair stays and the warning offers the upload.
TEST_F(MenuCubitTest, UploadFailingAfterGenerationLeavesThePairAndOffersTheUpload) {
    signInAndLoad(AccountKey::none, false);
    // Stopped after loading, so that only the upload at the end of the generation meets the
    // missing server.
    backend.stop();
    runTask(cubit->generateKeys());

    // No message follows the work: the menu returns to the loaded state with outOfSync, still
    // marked as having no backup, since the new pair exists in the store.
    EXPECT_EQ(published, (std::vector<MenuState>{MenuWorking{}, notBackedUp(loaded(Status::outOfSync))}));
    EXPECT_TRUE(runTask(keys->getPrivateKey()).has_value());
    EXPECT_TRUE(runTask(keys->getPublicKey()).has_value());

    cubit->showOutOfSyncDialog();
    EXPECT_EQ(cubit->state(), notBackedUp(message(Type::importKeyMismatchOnline, Status::outOfSync)));
}

// A menu that opens on a sign-in that ran out meanwhile leads to the sign-in page with its notice,
// not to the offer to retry loading.
TEST_F(MenuCubitTest, AMenuOpenedAfterTheSignInRanOutLeadsToTheSignIn) {
    backend.createUser(email, password, true);
    // Seconds by which the repository's clock runs ahead. The clock below holds the same pointer,
    // so a later assignment moves the time without building a new repository.
    auto ahead = std::make_shared<qint64>(0);
    clients = std::make_shared<ClientRepository>(
        api, storage, [ahead] { return QDateTime::currentDateTime().addSecs(*ahead); });
    // The main window's holder was given the old repository, so it has to be rebuilt before the
    // menu that receives both.
    mainApp = std::make_shared<MainAppCubit>(clients);
    ASSERT_TRUE(runTask(clients->login(email, password)));
    *ahead = 2 * 3600;
    // The clock now stands two hours ahead, past the one hour a token lives, so the menu's first
    // request finds the sign-in expired.
    replaceCubit();
    runTask(cubit->load());
    EXPECT_EQ(mainApp->state(), MainAppState(MainAppLogin{.loginExpired = true}));
    // MenuLoadFailed would offer a retry, which cannot succeed before a new sign-in.
    EXPECT_TRUE(std::none_of(published.begin(), published.end(), [](const MenuState& state) {
        return std::holds_alternative<MenuLoadFailed>(state);
    }));
}

// The upload must be able to follow before a pair is replaced: with a sign-in that has run out
// nothing is generated or imported, and the physician signs in again first. A sign-in that runs
// out soon is renewed and the work goes ahead.
TEST_F(MenuCubitTest, ASignInThatRanOutReplacesNothingAndLeadsToTheSignIn) {
    using namespace std::chrono_literals;
    // Three cases move the clock two hours on, past the life of the token. The last moves it by 30
    // minutes, which leaves the token valid but close enough to its end to be renewed.
    const struct {
        const char* name;
        std::chrono::seconds clockAhead; // of the sign-in, whose token lives for an hour
        bool localPair;
        bool import;
        bool ranOut;
    } cases[] = {
        {"generate over a stored pair, ran out", 2h, true, false, true},
        {"generate without a pair, ran out", 2h, false, false, true},
        {"import over a stored pair, ran out", 2h, true, true, true},
        {"generate without a pair, runs out soon", 30min, false, false, false},
    };
    backend.createUser(email, password, true);
    const QString otherBackup = writeBackupFile(
        backupOf(KeyManagementRepository::encode(smallPrivate), KeyManagementRepository::encode(smallPublic))
            .toUtf8());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu loads with a fresh sign-in; the clock moves on before the question is answered.
        auto ahead = std::make_shared<qint64>(0);
        // Each round gets a new repository with its own clock. The clock of an earlier round has
        // already been moved and would expire the new sign-in at once.
        clients = std::make_shared<ClientRepository>(
            api, storage, [ahead] { return QDateTime::currentDateTime().addSecs(*ahead); });
        mainApp = std::make_shared<MainAppCubit>(clients);
        ASSERT_TRUE(runTask(clients->login(email, password)));
        // The previous round's pair goes first, so that localPair alone decides what is stored.
        ASSERT_TRUE(runTask(keys->deleteKeys()));
        if (c.localPair) {
            storeSharedPair();
        }
        const QString accountKeyBefore = serverKey();
        const std::optional<QString> privateBefore = stored("private_key");
        replaceCubit();
        runTask(cubit->load());
        cubit->back();
        // The scripted dialogs live as long as the test and their list of requests grows from
        // round to round, so a count taken before is needed for comparison.
        const qsizetype fileDialogsBefore = dialogs->requests().size();
        published.clear();
        *ahead = c.clockAhead.count();

        if (c.import) {
            // Queued although an expired sign-in must stop the import before the dialog opens. If
            // the menu asked anyway, it would get a usable file and the checks on the stored pair
            // would show it.
            dialogs->answerNext(otherBackup);
            runTask(cubit->importKeys());
            runTask(cubit->confirm(Type::importOverride));
        } else if (c.localPair) {
            runTask(cubit->generateKeys());
            runTask(cubit->confirm(Type::generateOverride));
        } else {
            runTask(cubit->generateKeys());
        }

        // The renewed sign-in: no visit to the login page, and the new public key is both stored
        // and uploaded. The remaining checks concern an expired one and are skipped.
        if (!c.ranOut) {
            EXPECT_TRUE(std::holds_alternative<MainAppInitial>(mainApp->state()));
            EXPECT_NE(stored("public_key"), std::nullopt);
            EXPECT_EQ(serverKey(), stored("public_key").value_or("<none>"));
            continue;
        }
        EXPECT_EQ(mainApp->state(), MainAppState(MainAppLogin{.loginExpired = true}));
        EXPECT_EQ(stored("public_key"), c.localPair ? std::optional(sharedPublicRecord()) : std::nullopt);
        // The private record is compared as well: replacing just that half would already lose the
        // old pair.
        EXPECT_EQ(stored("private_key"), privateBefore);
        EXPECT_EQ(dialogs->requests().size(), fileDialogsBefore) << "no backup was asked for";
        // MenuWorking would mean that work had begun before the sign-in was checked.
        EXPECT_TRUE(std::none_of(published.begin(), published.end(), [](const MenuState& state) {
            return std::holds_alternative<MenuWorking>(state);
        }));
        EXPECT_TRUE(std::holds_alternative<MenuClientLoaded>(cubit->state())) << "no question left behind";
        // An import that was stopped leaves its answer in the queue, where the next round's dialog
        // would pick it up. Asking for a file here takes it out.
        if (dialogs->pendingAnswers() > 0) {
            (void)runTask(dialogs->openFile(OpenFileRequest{})); // the answer nobody asked for
        }

        // The login page says why it is shown.
        auto login = std::make_shared<LoginCubit>(clients, mainApp, urls);
        runTask(login->load());
        // Looks at the login holder's current state in place; a null pointer means that another
        // page than the login form is shown.
        const auto* page = std::get_if<LoginShowLogin>(&login->state());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(loginErrorText(page->error),
                  "Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.");
        // The account can be asked for its key only with a valid sign-in, so a new one comes
        // before the last comparison.
        ASSERT_TRUE(runTask(clients->login(email, password)));
        EXPECT_EQ(serverKey(), accountKeyBefore);
    }
}

// ---------------------------------------------------------------------------------------------
// Import of backup files of every kind.

struct ImportCase {
    const char* name;
    // A function instead of bytes, so that building the list of cases generates no key pair; the
    // content is made when its case runs.
    std::function<QByteArray()> content;
    AccountKey accountKey;
    std::optional<Type> message; // nothing: the state does not change
    Status status;               // of the message
    bool stored;                 // the backup's pair is stored afterwards
    bool uploaded;               // the server holds the backup's public key afterwards
};

void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuImport : public MenuCubitTest, public ::testing::WithParamInterface<ImportCase> {};

// No pair is stored beforehand, so importKeys() opens the file dialog without a question. The
// checks then cover the dialog, the message, both stored halves and the account's key.
TEST_P(MenuImport, ShowsTheOutcomeAndStoresOnlyAWholePair) {
    const ImportCase& c = GetParam();
    signInAndLoad(c.accountKey, false);
    const MenuState before = cubit->state();
    dialogs->answerNext(writeBackupFile(c.content()));
    runTask(cubit->importKeys());

    ASSERT_EQ(dialogs->openRequests().size(), 1);
    EXPECT_EQ(dialogs->openRequests()[0].title, "noctaKey Backup wählen");
    EXPECT_EQ(dialogs->openRequests()[0].filters, (QList<FileFilter>{{"noctaKey", {"*.noctaKey"}}}));
    // The dialog for opening is not modal, in contrast to the one for saving that the export test
    // checks.
    EXPECT_FALSE(dialogs->openRequests()[0].modal);

    if (!c.message) {
        // A quiet ending publishes nothing at all, not even the same state again.
        EXPECT_TRUE(published.empty());
        EXPECT_EQ(cubit->state(), before);
    } else {
        EXPECT_EQ(cubit->state(), message(*c.message, c.status));
    }
    EXPECT_EQ(stored("public_key"), c.stored ? std::optional(sharedPublicRecord()) : std::nullopt);
    // Both halves are checked against the same flag: a refused backup must not leave one of them
    // behind.
    EXPECT_EQ(stored("private_key").has_value(), c.stored);
    // Where nothing was uploaded, the account must still hold exactly the key it had before the
    // import.
    EXPECT_EQ(serverKey(), c.uploaded ? sharedPublicRecord() : accountKeyText(c.accountKey));
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}
// A plain function, so that the list of cases can name it without generating the shared pair while
// the list is built.
QByteArray sharedBackupBytes() {
    return utf8(MenuCubitTest::sharedBackup());
}

// The three good backups differ in the account's key: a missing key is filled in, an equal one is
// confirmed, and a different one stays until the physician agrees, though the pair is already
// stored. The empty file ends without a message, unlike the other unusable contents. FarTooLarge
// is one byte above the limit and consists of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuImport,
    ::testing::Values(
        ImportCase{"GoodBackupNoAccountKey", sharedBackupBytes, AccountKey::none, Type::importDone,
                   Status::inSync, true, true},
        ImportCase{"GoodBackupMatchingAccount", sharedBackupBytes, AccountKey::shared, Type::importDone,
                   Status::inSync, true, true},
        ImportCase{"GoodBackupOtherAccountKey", sharedBackupBytes, AccountKey::other,
                   Type::importKeyMismatchOnline, Status::outOfSync, true, false},
        ImportCase{"EmptyFile", [] { return QByteArray(); }, AccountKey::none, std::nullopt, Status::unknown,
                   false, false},
        ImportCase{"NotJson", [] { return QByteArray("Das ist kein Schlüssel."); }, AccountKey::none,
                   Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"MalformedUtf8", [] { return QByteArray("{\"private_key\":\"\xff\xfe\"}"); },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"DamagedBase64",
                   [] { return utf8(backupOf(QStringLiteral("%%%%"), MenuCubitTest::sharedPublicRecord())); },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"HalvesOfDifferentPairs",
                   [] {
                       // Both records are intact by themselves, so only a check that the halves
                       // belong together can refuse this backup.
                       return utf8(backupOf(KeyManagementRepository::encode(smallPrivate),
                                            MenuCubitTest::sharedPublicRecord()));
                   },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"JsonOfAnotherShape", [] { return QByteArray(R"({"public_key":5,"private_key":[]})"); },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"MemberMissing",
                   [] {
                       // Valid JSON with a good public record but without private_key. The public
                       // half alone must not be stored.
                       return utf8(
                           QStringLiteral(R"({"public_key":"%1"})").arg(MenuCubitTest::sharedPublicRecord()));
                   },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"HalvesSwapped",
                   [] {
                       // Both keys are real and belong together but sit under each other's names,
                       // so the kind of each decoded record has to be checked too.
                       return utf8(
                           backupOf(MenuCubitTest::sharedPublicRecord(),
                                    KeyManagementRepository::encode(MenuCubitTest::sharedPair().privateKey)));
                   },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"RecordsOfAnotherKind",
                   [] {
                       // Decodes without error as base64 and as JSON; the refusal has to come from
                       // the members e, n and x, which do not make up the expected record.
                       const QString third =
                           QString::fromLatin1(QByteArray(R"({"e":"1","n":"2","x":"3"})").toBase64());
                       return utf8(backupOf(third, third));
                   },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false},
        ImportCase{"FarTooLarge", [] { return QByteArray(MenuCubit::maxBackupBytes + 1, ' '); },
                   AccountKey::none, Type::importFailed, Status::doesNotExist, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuCubitTest, ImportOfAFileThatCannotBeReadFails) {
    signInAndLoad(AccountKey::none, false);
    // A path that does not exist, as if the file had gone after it was chosen. This is reported as
    // a failure, unlike an empty file, which ends quietly.
    dialogs->answerNext(dir.filePath(QStringLiteral("gibt-es-nicht.noctaKey")));
    runTask(cubit->importKeys());
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::importFailed, Status::doesNotExist)});
}

// An import the physician cancels, or an empty file, must close the confirmed question without a
// message and leave no consent behind for the next action.
TEST_F(MenuCubitTest, ConfirmedImportThatEndsQuietlyReturnsToTheLoadedStateAndAsksAgain) {
    signInAndLoad(AccountKey::shared, true);
    const struct {
        const char* name;
        std::optional<QByteArray> file; // nothing: the dialog is cancelled
    } endings[] = {{"cancelled", std::nullopt}, {"empty file", QByteArray()}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        published.clear();
        runTask(cubit->importKeys());
        ASSERT_EQ(cubit->state(), message(Type::importOverride, Status::unknown));
        if (ending.file) {
            // The answer is queued after the question has appeared, because the dialog opens only
            // on confirmation.
            dialogs->answerNext(writeBackupFile(*ending.file));
        } else {
            dialogs->cancelNext();
        }
        runTask(cubit->confirm(Type::importOverride));
        // Exactly two states: the question, then the loaded state. Nothing was replaced, so the
        // status is still unknown.
        EXPECT_EQ(published, (std::vector<MenuState>{message(Type::importOverride, Status::unknown),
                                                     loaded(Status::unknown)}));
    }
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());
    // Had the confirmation of the import outlived its dialog, this call could start generating
    // instead of asking.
    runTask(cubit->generateKeys());
    EXPECT_EQ(cubit->state(), message(Type::generateOverride, Status::unknown));
}

TEST_F(MenuCubitTest, ConfirmedImportOverAPairReplacesIt) {
    signInAndLoad(AccountKey::none, false);
    // Stored after loading, so the shown status still says doesNotExist. The question appears
    // nevertheless, which shows that importKeys() looks into the store and does not rely on the
    // status.
    ASSERT_TRUE(runTask(keys->saveKeys(smallPrivate, smallPublic)));
    runTask(cubit->importKeys());
    ASSERT_EQ(cubit->state(), message(Type::importOverride, Status::doesNotExist));
    dialogs->answerNext(writeBackupFile(sharedBackup().toUtf8()));
    runTask(cubit->confirm(Type::importOverride));
    // The replaced pair is kept as an older key, and no backup holds it.
    EXPECT_EQ(cubit->state(), notBackedUp(message(Type::importDone, Status::inSync)));
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());
    // The account had no key, so the imported one is uploaded without a further question.
    EXPECT_EQ(serverKey(), sharedPublicRecord());
}

// Goes through the same question twice: leaving it changes neither status nor account, while
// uploading replaces the account's key and brings the status to inSync.
TEST_F(MenuCubitTest, MismatchQuestionUploadsTheLocalKeyOnlyWhenConfirmed) {
    signInAndLoad(AccountKey::other, true);
    cubit->showOutOfSyncDialog();
    cubit->back();
    EXPECT_EQ(statusNow(), Status::outOfSync);
    EXPECT_EQ(serverKey(), accountKeyText(AccountKey::other));

    cubit->showOutOfSyncDialog();
    runTask(cubit->uploadKeys());
    EXPECT_EQ(cubit->state(), loaded(Status::inSync));
    EXPECT_EQ(serverKey(), sharedPublicRecord());
}

// The dialog answers the question it shows by its type: an answer to a question no longer shown
// changes nothing, cancelling goes back, confirming runs what the question offered.
TEST_F(MenuCubitTest, AnswersNameTheirQuestion) {
    signInAndLoad(AccountKey::shared, true);
    const MenuState start = cubit->state();
    // True only while a message of the given type is on screen, so it also detects that no message
    // is shown at all.
    const auto shows = [this](Type type) {
        const auto* shown = std::get_if<MenuMessage>(&cubit->state());
        return shown != nullptr && shown->messageType == type;
    };
    cubit->showOutOfSyncDialog();
    // Neither of these names the question on screen. The first would otherwise generate a pair and
    // the second would close the question.
    runTask(cubit->confirm(Type::noKeys));
    cubit->cancel(Type::generateOverride);
    EXPECT_TRUE(shows(Type::importKeyMismatchOnline)) << "an answer to another question";

    // The cancellation that names the shown question closes it and restores the state from before,
    // including its status.
    cubit->cancel(Type::importKeyMismatchOnline);
    EXPECT_EQ(cubit->state(), start);
    // The same type as a moment ago, but its dialog is closed. The late answer must not upload
    // anything.
    runTask(cubit->confirm(Type::importKeyMismatchOnline));
    EXPECT_EQ(cubit->state(), start) << "the question is gone";

    runTask(cubit->generateKeys());
    ASSERT_TRUE(shows(Type::generateOverride));
    runTask(cubit->confirm(Type::generateOverride));
    EXPECT_TRUE(shows(Type::generateDone));
    EXPECT_NE(serverKey(), sharedPublicRecord()) << "the confirmed question generated a new pair";
}

TEST_F(MenuCubitTest, UploadFailingWithoutServerNeverStrandsAQuestion) {
    signInAndLoad(AccountKey::none, false);
    // The client is signed in and loaded before the server goes, so what follows fails at the
    // upload and not at loading.
    backend.stop();

    // Import: the pair is stored, the account could not be told.
    dialogs->answerNext(writeBackupFile(sharedBackup().toUtf8()));
    runTask(cubit->importKeys());
    // No mark for a missing backup, since the pair was just read from one, and no message either;
    // outOfSync tells that the account lacks the key.
    EXPECT_EQ(cubit->state(), loaded(Status::outOfSync));
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());

    // The confirmed upload question closes; asking again opens it again.
    cubit->showOutOfSyncDialog();
    runTask(cubit->uploadKeys());
    // The failed upload ends in the loaded state. If the question stayed current, showing it again
    // would publish nothing and the dialog could not be reopened.
    EXPECT_EQ(cubit->state(), loaded(Status::outOfSync));
    published.clear();
    cubit->showOutOfSyncDialog();
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::importKeyMismatchOnline, Status::outOfSync)});
}

// ---------------------------------------------------------------------------------------------
// Export and handout.

TEST_F(MenuCubitTest, ExportWritesTheBackupForItsOwnerOnly) {
    // Takes the export through its endings in turn: no pair, a cancelled dialog and a written
    // file.
    signInAndLoad(AccountKey::shared, false);
    runTask(cubit->exportKeys());
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::noKeys, Status::doesNotExist)});
    // Without a pair the menu raises the noKeys question before it would ask for a place to save.
    EXPECT_TRUE(dialogs->saveRequests().isEmpty());
    cubit->back();

    // Saved behind the menu's back, so the status stays at doesNotExist in the message further
    // down while the export itself finds the pair.
    ASSERT_TRUE(runTask(keys->saveKeys(sharedPair().privateKey, sharedPair().publicKey)));
    published.clear();
    dialogs->cancelNext();
    runTask(cubit->exportKeys());
    EXPECT_TRUE(published.empty());
    ASSERT_EQ(dialogs->saveRequests().size(), 1);
    // The cancelled dialog is used to look at what was requested. The date in the name comes from
    // the fixed clock of makeCubit().
    const SaveFileRequest request = dialogs->saveRequests()[0];
    EXPECT_EQ(request.title, "Schlüssel exportieren");
    EXPECT_EQ(request.proposedName, "keybackup_2025_03_07.noctaKey");
    EXPECT_EQ(request.filters, (QList<FileFilter>{{"noctaKey", {"*.noctaKey"}}}));
    EXPECT_TRUE(request.modal);
    EXPECT_TRUE(request.confirmOverwrite);

    // An older file under the name is replaced, also its wider permissions.
    const QString path = dir.filePath(QStringLiteral("keybackup_2025_03_07.noctaKey"));
    // Created with the default permissions, which may let others read it. The last check then
    // shows that the replaced file does not inherit them.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    dialogs->answerNext(path);
    runTask(cubit->exportKeys());
    // The expected message has no mark although no backup was recorded when the pair was saved, so
    // the export itself must have recorded it.
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::exportDone, Status::doesNotExist)});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), sharedBackup().toUtf8());
    EXPECT_TRUE(test::readableByOwnerOnly(path));
}

// The backup is the physician's only copy of the private key: a file that was not written is
// never silent, and the message says why.
TEST_F(MenuCubitTest, ExportOrHandoutThatCannotBeWrittenSaysWhy) {
    // The pair is backed up and matches the account, so a failure can show only in the message and
    // its reason.
    signInAndLoad(AccountKey::shared, true);
    test::FuseMount readOnlyMedium(test::FuseMount::Kind::readOnly);
    // An ordinary file that one case uses as if it were a folder, so that the path below it cannot
    // exist.
    const QString aFile = writeBackupFile("eine Datei");
    const QString aFolder = dir.filePath(QStringLiteral("ein Ordner.noctaKey"));
    ASSERT_TRUE(QDir().mkpath(aFolder));
    struct Case {
        const char* name;
        QString path;
        FileWriteFailure failure;
    };
    std::vector<Case> cases{
        {"folder gone", dir.filePath(QStringLiteral("weg/keybackup.noctaKey")),
         FileWriteFailure::folderMissing},
        {"folder is a file", aFile + QStringLiteral("/keybackup.noctaKey"), FileWriteFailure::folderMissing},
        {"a folder under the name", aFolder, FileWriteFailure::isFolder},
    };
    // Mounting may not be possible on the machine. The other cases then still run and the output
    // says what was left out.
    if (readOnlyMedium.mounted()) {
        cases.push_back({"read-only medium", readOnlyMedium.path() + QStringLiteral("/keybackup.noctaKey"),
                         FileWriteFailure::accessDenied});
    } else {
        std::cout << "read-only medium not tested: " << readOnlyMedium.reason().toStdString() << '\n';
    }
    // Each path is tried for the backup and for the handout, which must report the same reason
    // under their own message types.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        published.clear();
        dialogs->answerNext(c.path);
        runTask(cubit->exportKeys());
        EXPECT_EQ(published,
                  std::vector<MenuState>{message(Type::exportFailed, Status::unknown, reasonOf(c.failure))});
        // An empty reason on both sides would pass the comparison above while telling the
        // physician nothing.
        EXPECT_FALSE(reasonOf(c.failure).isEmpty());
        cubit->back();
        published.clear();
        dialogs->answerNext(c.path);
        runTask(cubit->createHandout());
        EXPECT_EQ(published,
                  std::vector<MenuState>{message(Type::handoutFailed, Status::unknown, reasonOf(c.failure))});
        cubit->back();
    }
    if (readOnlyMedium.mounted()) {
        // Hidden entries are included, so that a temporary file left over from the refused write
        // would be found too.
        EXPECT_TRUE(QDir(readOnlyMedium.backingPath())
                        .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

// Until a backup of it is written, a generated pair lives only in this computer's keyring, and the
// menu says so; a pair read from a backup has one. What was backed up is kept across starts.
TEST_F(MenuCubitTest, APairThatExistsOnlyHereIsMarkedUntilItsBackupIsWritten) {
    const QString firstBackup = dir.filePath(QStringLiteral("erste.noctaKey"));
    // Expects some message after the export and closes it, so that the checks that follow see the
    // plain loaded state.
    const auto exportBackup = [&](const QString& path) {
        dialogs->answerNext(path);
        runTask(cubit->exportKeys());
        EXPECT_TRUE(std::holds_alternative<MenuMessage>(cubit->state()));
        cubit->back();
    };
    // Expects a stored pair, because it confirms generateOverride. It returns the mark as seen
    // while the success message is shown, before that is closed.
    const auto generate = [&] {
        runTask(cubit->generateKeys());
        runTask(cubit->confirm(Type::generateOverride));
        EXPECT_EQ(std::get<MenuMessage>(cubit->state()).messageType, Type::generateDone);
        const bool marked = backupMissingNow();
        cubit->back();
        return marked;
    };
    // A second start reads the preferences file anew.
    const auto markedAfterRestart = [&] {
        // Same folder and same secrets but new store objects, so only what was really written down
        // can be found again. The menu made from them exports nothing and therefore gets no date
        // function.
        LocalStorage restarted{std::make_shared<PreferencesStore>(dir.path()), secrets};
        auto menu = std::make_shared<MenuCubit>(
            MenuCubit::Dependencies{appInfo,
                                    mainApp,
                                    clients,
                                    std::make_shared<KeyManagementRepository>(restarted, nullptr),
                                    std::make_shared<KeyBackupLedger>(restarted),
                                    dialogs,
                                    urls,
                                    {}});
        runTask(menu->load());
        // Loading may end in a plain state or in a message; the mark is read from the loaded part
        // that both have.
        return loadedPart(menu->state()).value().backupMissing;
    };

    // A pair stored before backups were kept track of may have none.
    signInAndLoad(AccountKey::shared, true, false);
    EXPECT_EQ(cubit->state(), notBackedUp(loaded(Status::unknown)));
    exportBackup(firstBackup);
    EXPECT_EQ(cubit->state(), loaded(Status::unknown));
    // What is remembered is a fingerprint of the public key, not the pair, and it is stored under
    // the ledger's own name.
    EXPECT_EQ(stored(KeyBackupLedger::storageKey), KeyBackupLedger::fingerprint(sharedPair().publicKey));
    EXPECT_FALSE(markedAfterRestart());

    EXPECT_TRUE(generate());
    EXPECT_TRUE(markedAfterRestart());
    exportBackup(dir.filePath(QStringLiteral("zweite.noctaKey")));
    EXPECT_FALSE(backupMissingNow());
    // This second generated pair is left without a backup on purpose; the import below makes it an
    // older key.
    EXPECT_TRUE(generate());

    // The first pair again, from its backup: the pair it replaces is in no backup yet.
    runTask(cubit->importKeys());
    dialogs->answerNext(firstBackup);
    runTask(cubit->confirm(Type::importOverride));
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());
    // The imported pair itself has a backup, but the replaced one does not, and the mark covers
    // older keys as well as the current one.
    EXPECT_TRUE(backupMissingNow());
    EXPECT_TRUE(markedAfterRestart());
    // One export is enough for both, since it writes the older keys along with the current one.
    exportBackup(dir.filePath(QStringLiteral("dritte.noctaKey")));
    EXPECT_FALSE(backupMissingNow());
    EXPECT_FALSE(markedAfterRestart());

    // A version that knew only the current pair noted that one alone after its export.
    ASSERT_TRUE(runTask(storage.remove(QString::fromLatin1(KeyBackupLedger::allKeysStorageKey))));
    EXPECT_TRUE(markedAfterRestart()) << "the older keys are in no backup it wrote";
}

// USB sticks and network drives cannot hold owner-only permissions; the backup goes there anyway.
TEST_F(MenuCubitTest, ExportToAMediumWithoutPermissionsIsWritten) {
    test::FuseMount stick(test::FuseMount::Kind::noPermissions);
    // Skipped rather than failed where the medium cannot be mounted, with the reason in the
    // output.
    if (!stick.mounted()) {
        GTEST_SKIP() << stick.reason().toStdString();
    }
    signInAndLoad(AccountKey::shared, true);
    dialogs->answerNext(stick.path() + QStringLiteral("/keybackup.noctaKey"));
    runTask(cubit->exportKeys());
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::exportDone, Status::unknown)});
    // Read through the folder behind the mount, so the content is checked where it was really
    // stored.
    QFile written(stick.backingPath() + QStringLiteral("/keybackup.noctaKey"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), sharedBackup().toUtf8());
}

TEST_F(MenuCubitTest, HandoutCarriesTheAccountInItsQrCode) {
    signInAndLoad(AccountKey::shared, true);
    // A cancelled dialog ends quietly, and its request is still recorded for the checks below.
    dialogs->cancelNext();
    runTask(cubit->createHandout());
    EXPECT_TRUE(published.empty());
    ASSERT_EQ(dialogs->saveRequests().size(), 1);
    EXPECT_EQ(dialogs->saveRequests()[0].title, "Patientenanleitung speichern");
    EXPECT_EQ(dialogs->saveRequests()[0].proposedName, "patienten_anleitung.pdf");
    EXPECT_EQ(dialogs->saveRequests()[0].filters, (QList<FileFilter>{{"pdf", {"*.pdf"}}}));

    const QString path = dir.filePath(QStringLiteral("patienten_anleitung.pdf"));
    dialogs->answerNext(path);
    runTask(cubit->createHandout());
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::handoutCreated, Status::unknown)});

    const QString image = dir.filePath(QStringLiteral("seite1"));
    // Renders page one at 150 dpi into a picture. With -singlefile the tool adds only .png to the
    // given name and no page number, which the next step relies on.
    ASSERT_EQ(
        test::runTool("pdftoppm", {"-r", "150", "-f", "1", "-l", "1", "-png", "-singlefile", path, image})
            .exitCode,
        0);
    // With --raw the scanner prints the bare content without the type of code in front; the line
    // break after it is trimmed off below.
    const test::ToolResult scan = test::runTool("zbarimg", {"--raw", "-q", image + ".png"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    // The code must hold the id of the signed-in account as a JSON object and nothing else.
    EXPECT_EQ(QString::fromUtf8(scan.out).trimmed(), QStringLiteral(R"({"id":"%1"})").arg(client.id));
}

// ---------------------------------------------------------------------------------------------
// Dialog helpers, account actions and the legal pages.

TEST_F(MenuCubitTest, DialogHelpersPublishEachQuestionOnceAndOnlyWhenLoaded) {
    // Nothing is loaded yet, so each of these calls has to be ignored: no state is published and
    // no dialog opens.
    cubit->showNoKeysDialog();
    cubit->showOutOfSyncDialog();
    cubit->back();
    runTask(cubit->generateKeys());
    runTask(cubit->importKeys());
    runTask(cubit->exportKeys());
    runTask(cubit->createHandout());
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(dialogs->requests().isEmpty());

    signInAndLoad(AccountKey::shared, true);
    // back() without a message on screen publishes nothing, so a stray call does not make the
    // screen redraw.
    cubit->back();
    EXPECT_TRUE(published.empty());
    cubit->showNoKeysDialog();
    // The question is already shown; a second publication would make the screen open its dialog
    // twice.
    cubit->showNoKeysDialog();
    EXPECT_EQ(published, std::vector<MenuState>{message(Type::noKeys, Status::unknown)});
    cubit->back();
    EXPECT_EQ(cubit->state(), loaded(Status::unknown));
}

TEST_F(MenuCubitTest, StatesCompareByTheirListedFields) {
    const Client account{"id1", "Dr. Schlaf", "Hauptstr. 1", "a@b.de", "Arzt*in", "", true};
    const MenuClientLoaded a{account, Status::inSync, "1.0"};
    // Two messages with different app versions are equal, whereas the plain loaded states below
    // differ by version.
    EXPECT_EQ(MenuState(MenuMessage(a, Type::noKeys)),
              MenuState(MenuMessage(MenuClientLoaded{account, Status::inSync, "2.0"}, Type::noKeys)));
    EXPECT_NE(MenuState(MenuMessage(a, Type::noKeys)), MenuState(MenuMessage(a, Type::exportDone)));
    EXPECT_NE(MenuState(a), MenuState(MenuClientLoaded{account, Status::inSync, "2.0"}));
    // The same loaded content with and without a message on top is not equal, so closing a dialog
    // counts as a change of state.
    EXPECT_NE(MenuState(a), MenuState(MenuMessage(a, Type::noKeys)));
    // copyWith() of a message yields the plain loaded state beneath it, which is how a message is
    // dropped. With an argument it changes the status at the same time.
    EXPECT_EQ(MenuState(MenuMessage(a, Type::noKeys).copyWith()), MenuState(a));
    EXPECT_EQ(MenuMessage(a, Type::noKeys).copyWith(Status::outOfSync).pubKeyStatus, Status::outOfSync);
    // The mark of a pair without backup is part of every loaded state and survives copyWith.
    MenuClientLoaded withoutBackup = a;
    withoutBackup.backupMissing = true;
    // The mark takes part in the comparison of messages too, so a change in it reaches the
    // listeners even while a dialog is open.
    EXPECT_NE(MenuState(MenuMessage(withoutBackup, Type::noKeys)), MenuState(MenuMessage(a, Type::noKeys)));
    EXPECT_TRUE(MenuMessage(withoutBackup, Type::noKeys).copyWith(Status::outOfSync).backupMissing);
}

// The dialogs' texts are the tool's own and must stay exactly as they are.
TEST(MenuMessages, EveryMessageHasItsDialog) {
    using Action = MenuMessageCallback::Action;
    const struct {
        Type type;
        const char* title;
        const char* text;
        const char* confirm;
        bool warning;
        bool hideCancel;
        Action action;
    } rows[] = {
        {Type::generateOverride, "Achtung!",
         "Es ist bereits ein Schlüsselpaar vorhanden. Wollen Sie wirklich überschreiben?\n(Alte Schlüssel "
         "können "
         "nicht wiederhergestellt werden)",
         "Schlüsselpaar überschreiben", true, false, Action::generateKeys},
        {Type::recommendImport, "Achtung!",
         "Es befindet sich bereits ein Schlüssel in der Datenbank. Wollen Sie wirklich ein neues "
         "Schlüsselpaar "
         "anlegen?\nÜberschriebene Schlüssel können nicht wiederhergestellt werden!Alternativ könnten Sie "
         "ein "
         "Schlüsselpaar aus einem Backup importieren.\n",
         "Neues Schlüsselpaar generieren", true, false, Action::generateKeys},
        {Type::generateDone, "Abgeschlossen!", "Neue Schlüssel erfolgreich erstellt.", "weiter", false, true,
         Action::back},
        {Type::noKeys, "Achtung!", "Es sind keine Schlüssel vorhanden. Neue Schlüssel erstellen?", "weiter",
         true, false, Action::generateKeys},
        {Type::exportDone, "Abgeschlossen!", "Schlüssel wurden erfolgreich exportiert.", "weiter", false,
         false, Action::back},
        {Type::importOverride, "Achtung!",
         "Es sind bereits Schlüssel vorhanden. Dennoch importieren? \n(Kann nicht wiederhergestellt werden!)",
         "weiter", true, false, Action::importKeys},
        {Type::importFailed, "Fehler!", "Schlüssel konnten nicht importiert werden.", "weiter", false, false,
         Action::back},
        {Type::importDone, "Abgeschlossen!", "Schlüssel wurden erfolgreich importiert.", "weiter", false,
         false, Action::back},
        {Type::importKeyMismatchOnline, "Achtung!",
         "Die importierten Schlüssel stimmen nicht mit denen in der Datenbank überein.\nWollen Sie die "
         "Schlüssel "
         "in der Datenbank wirklich überschreiben?\nÜberschriebene Schlüssel können nicht wiederhergestellt "
         "werden!\nAlternativ könnten Sie ein Schlüsselpaar aus einem anderen Backup importieren.\n",
         "Datenbankeintrag überschreiben", true, false, Action::uploadKeys},
        {Type::recommendGenerate, "Achtung!",
         "Sie haben noch kein Schlüsselpaar angelegt.\nMöchten Sie ein neues Schlüsselpaar "
         "anlegen?\nAlternativ "
         "könnten Sie über das Menü ein Schlüsselpaar aus einem Backup importieren.\n",
         "Schlüsselpaar anlegen", true, false, Action::generateKeys},
        {Type::handoutCreated, "Abgeschlossen!", "Patientenanleitung erfolgreich erstellt.", "weiter", false,
         false, Action::back},
        {Type::keysNotSaved, "Fehler!", "Schlüsselpaar konnte nicht gespeichert werden.", "weiter", false,
         false, Action::back},
        {Type::exportFailed, "Fehler!", "Schlüssel konnten nicht exportiert werden.", "weiter", false, false,
         Action::back},
        {Type::handoutFailed, "Fehler!", "Patientenanleitung konnte nicht gespeichert werden.", "weiter",
         false, false, Action::back},
    };
    // Ties the table to the enumeration, where handoutFailed has to stay last. A new type placed
    // before it makes the two numbers differ until it gets a row here.
    ASSERT_EQ(std::size(rows), std::size_t(Type::handoutFailed) + 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(enumKey(row.type).toStdString());
        // Looks up the dialog by type alone; a reason carried by a message is not part of these
        // fixed texts.
        const MenuMessageCallback message = _selectMessage(row.type);
        EXPECT_EQ(message.title, QString::fromUtf8(row.title));
        EXPECT_EQ(message.text, QString::fromUtf8(row.text));
        EXPECT_EQ(message.confirmText(), QString::fromUtf8(row.confirm));
        EXPECT_EQ(message.isWarning, row.warning);
        EXPECT_EQ(message.hideCancel, row.hideCancel);
        // The action links a dialog to the menu: it says which operation the confirm button
        // starts, and back merely closes the dialog.
        EXPECT_EQ(message.onConfirm, row.action);
    }
}

TEST_F(MenuCubitTest, PasswordResetMailsTheAccountAndLogoutKeepsThePair) {
    // Nobody is signed in yet, so there is no address to send the mail to. The exception passes
    // through runTask to the caller.
    EXPECT_THROW(runTask(cubit->requestPasswordReset()), ClientNotLoggedInException);

    signInAndLoad(AccountKey::shared, true);
    runTask(cubit->requestPasswordReset());
    // The backend recorded a mail with a reset token for this address, so the request really went
    // out for the signed-in account.
    EXPECT_FALSE(backend.latestMailToken(email, QStringLiteral("password-reset")).isEmpty());

    runTask(cubit->logout());
    // Signing out removes the token and the remembered client but must leave both halves of the
    // pair: the account can be signed in to again, whereas a lost private key cannot be fetched
    // from the server.
    EXPECT_EQ(stored("api_token"), std::nullopt);
    EXPECT_EQ(stored("client"), std::nullopt);
    EXPECT_TRUE(std::holds_alternative<MainAppLogin>(mainApp->state()));
    EXPECT_EQ(stored("public_key"), sharedPublicRecord());
    EXPECT_TRUE(secrets->entries().contains("private_key"));
}

TEST_F(MenuCubitTest, LegalPagesOpenOnlyWhereTheBrowserCan) {
    EXPECT_EQ(MenuCubit::termsUrl().path(), "/dormelo/terms/terms_and_conditions/");
    EXPECT_EQ(MenuCubit::dataProcessingAgreementUrl().path(), "/dormelo/terms/data_processing_agreement/");
    for (const bool canLaunch : {true, false}) {
        SCOPED_TRACE(canLaunch);
        const auto launcher = std::make_shared<RecordingUrlLauncher>();
        launcher->setCanLaunch(canLaunch);
        // The launcher has to be in place before makeCubit(), which hands it to the new menu.
        urls = launcher;
        const auto menu = makeCubit();
        runTask(menu->visitTos());
        runTask(menu->visitDataprocessing());
        const QList<QUrl> pages{MenuCubit::termsUrl(), MenuCubit::dataProcessingAgreementUrl()};
        // The browser is asked about both pages in either case, in the order of the calls. Only a
        // positive answer leads to a launch, so the second list stays empty when it declines.
        EXPECT_EQ(launcher->asked(), pages);
        EXPECT_EQ(launcher->launched(), canLaunch ? pages : QList<QUrl>{});
    }
}

// The real keyring: a backup exported on one installation restores both records text for text on
// another.
TEST_F(MenuCubitTest, BackupRoundTripsThroughTheSystemKeyring) {
    signInAndLoad(AccountKey::shared, true);
    const QString path = dir.filePath(QStringLiteral("sicherung.noctaKey"));
    dialogs->answerNext(path);
    runTask(cubit->exportKeys());
    ASSERT_EQ(cubit->state(), message(Type::exportDone, Status::unknown));

    // Declared before the menu that uses it, so it is destroyed after that menu and can then empty
    // its keyring entries.
    NewComputer other;
    const std::shared_ptr<ScriptedMenu> menu = importOn(other, path);
    // Both computers are signed in to the same account, which already holds this key, so the
    // import ends with inSync and without a question.
    EXPECT_EQ(menu->state(), message(Type::importDone, Status::inSync));
    // One side reads the new computer's storage and the other, through stored(), the old one's.
    // Equal texts show that the records were not encoded anew on the way.
    EXPECT_EQ(runTask(other.storage.get("public_key")), stored("public_key"));
    EXPECT_EQ(runTask(other.storage.get("private_key")), stored("private_key"));
}

// Every key ever used is in the backup: on a new computer it opens the containers made for the
// replaced pair as well as for the current one.
TEST_F(MenuCubitTest, ABackupRestoresEveryKeyOnANewComputer) {
    signInAndLoad(AccountKey::shared, true);
    const Bytes diary{'P', 'K', 3, 4, 'T', 'a', 'g'};
    // Made for the shared pair before that is replaced, so later only the older private key can
    // open it.
    const Bytes forA = writePublicKeyContainer(diary, sharedPair().publicKey);
    runTask(cubit->generateKeys());
    runTask(cubit->confirm(Type::generateOverride));
    ASSERT_EQ(std::get<MenuMessage>(cubit->state()).messageType, Type::generateDone);
    cubit->back();
    // The generated pair is not known to the test, so its public half is read back from the store.
    const std::optional<RsaPublicKey> b = runTask(keys->getPairedPublicKey());
    ASSERT_TRUE(b);
    const Bytes forB = writePublicKeyContainer(diary, *b);
    EXPECT_TRUE(backupMissingNow());

    const QString path = dir.filePath(QStringLiteral("sicherung.noctaKey"));
    dialogs->answerNext(path);
    runTask(cubit->exportKeys());
    ASSERT_EQ(std::get<MenuMessage>(cubit->state()).messageType, Type::exportDone);
    EXPECT_FALSE(backupMissingNow());
    cubit->back();

    NewComputer computer;
    // From here on keys refers to the new computer's store, so the checks below read what was
    // imported and not what the first computer still holds.
    const std::shared_ptr<ScriptedMenu> other = importOn(computer, path);
    EXPECT_FALSE(loadedPart(other->state()).value().backupMissing);
    // The replaced pair arrives as the single older key, while the generated one becomes the
    // current pair.
    EXPECT_EQ(runTask(keys->getOlderPrivateKeys()), std::vector<RsaPrivateKey>{sharedPair().privateKey});
    ASSERT_TRUE(std::holds_alternative<MenuMessage>(other->state()));
    EXPECT_EQ(std::get<MenuMessage>(other->state()).messageType, Type::importDone);
    EXPECT_EQ(loadedPart(other->state()).value().pubKeyStatus, Status::inSync);

    const std::vector<RsaPrivateKey> decryptionKeys = runTask(keys->getDecryptionKeys());
    // Two in all: the current private key and the older one.
    EXPECT_EQ(decryptionKeys.size(), 2U);
    for (const Bytes& container : {forA, forB}) {
        // The container is tried with the whole list of keys, as in real use, where it is not
        // known beforehand which pair a container was made for.
        EXPECT_EQ(NoctaRepository().parseNoctaV4WithAnyKey(container, decryptionKeys), diary);
    }
}

} // namespace
} // namespace dormelo
