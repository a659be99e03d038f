/*
 * Checks how RSA key pairs are encoded, stored, replaced, exported and imported, with a repository
 * set over a temporary preferences folder and an in-memory secret store. The tests call the
 * repository through runTask, then read the raw records back from the storage beneath it, so that
 * they see what was really written and not what a later read makes of it. Failures are brought
 * about in two ways: the secret store is told to refuse writes or removals, or the preferences
 * folder is renamed for a while. Storage and repository are new for each test, while the costly
 * key pairs are made once and shared.
 */
#include "container/writer/nocta_writer.h"
#include "core/errors.h"
#include "repositories/key_management_errors.h"
#include "repositories/key_management_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;

// Encodes the bytes as they are, without checking that they are JSON or UTF-8, so the damaged
// cases reach decode unchanged. Base64 is plain ASCII, so Latin-1 loses nothing.
QString record(const std::string& json) {
    return QString::fromLatin1(QByteArray::fromStdString(json).toBase64());
}

// A small but consistent key: p = 61, q = 53, n = 3233, e = 17, d = 2753.
const RsaPrivateKey smallPrivate{{0x0C, 0xA1}, {0x0A, 0xC1}, {61}, {53}};
// Numbers are big-endian bytes: 0x0CA1 is 12 * 256 + 161 = 3233, and 0x0AC1 in the private key is
// 2753. The halves fit because 17 * 2753 = 46801 = 15 * 3120 + 1, with 3120 = 60 * 52.
const RsaPublicKey smallPublic{{0x0C, 0xA1}, {17}};

// GoogleTest builds a new object for each test, so every test starts with an empty folder and an
// empty secret store. Only the static pairs and the storage set in SetUpTestSuite carry over from
// one test to the next.
class KeyManagementRepositoryTest : public ::testing::Test {
protected:
    // Small pairs made by OpenSSL, for tests that need several distinct keys.
    static const RsaKeyPair& testPair(int index) {
        // Filled on the first call and kept afterwards, so an index stands for the same pair in
        // every test of a run.
        static const std::vector<RsaKeyPair> pairs = [] {
            std::vector<RsaKeyPair> made;
            for (int i = 0; i < 3; ++i) {
                made.push_back(generateTestKeyPair(1024));
            }
            return made;
        }();
        // Valid indexes are 0 to 2; at() throws for others, a negative one included, as it turns
        // into a huge size_t.
        return pairs.at(std::size_t(index));
    }
    // One generated pair for the whole suite: generation takes seconds.
    static const RsaKeyPair& generated() {
        // Uses the process-wide LocalStorage, so it must first be called after SetUpTestSuite has
        // put the test storage there. The repository is a temporary; just the pair outlives this
        // statement.
        static const RsaKeyPair pair =
            KeyManagementRepository(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom())
                .createKeyPair();
        return pair;
    }
    // Runs before the first test and keeps the process-wide storage away from the user's own
    // preferences and keyring. The folder is static because the storage goes on using its path
    // after this function returns.
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        LocalStorage::setInstanceForTesting(std::make_unique<LocalStorage>(
            std::make_shared<PreferencesStore>(dir.path()), std::make_shared<InMemorySecretStore>()));
    }

    // Reads the record as stored, or nothing if there is none. It goes past the repository on
    // purpose: getPairedPublicKey may rewrite the public record while answering, which would hide
    // the state a test wants to see.
    std::optional<QString> stored(const char* key) { return runTask(m_storage.get(key)); }

    // The order of these four members matters: they are constructed from top to bottom, and each
    // of the last two is built from members above it.
    QTemporaryDir m_dir;
    // Shared with m_storage, so that a test can switch failures on and look at the entries behind
    // the storage's back.
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();
    LocalStorage m_storage{std::make_shared<PreferencesStore>(m_dir.path()), m_secrets};
    KeyManagementRepository m_repository{m_storage, KeyManagementRepository::_getSecureRandom()};
};

TEST_F(KeyManagementRepositoryTest, RecordsRoundTripAndHaveTheirFixedForm) {
    const RsaKeyPair& pair = generated();
    // std::get throws if decode yields the other kind of key, so this also checks that the record
    // is recognised as public; the next check does the same for the private one.
    EXPECT_EQ(std::get<RsaPublicKey>(
                  KeyManagementRepository::decode(KeyManagementRepository::encode(pair.publicKey))),
              pair.publicKey);
    EXPECT_EQ(std::get<RsaPrivateKey>(
                  KeyManagementRepository::decode(KeyManagementRepository::encode(pair.privateKey))),
              pair.privateKey);

    const QByteArray json =
        QByteArray::fromBase64(KeyManagementRepository::encode(pair.publicKey).toLatin1());
    // The modulus differs from run to run, so only the text around it can be compared: members in
    // alphabetical order, no spaces, numbers as decimal strings.
    EXPECT_TRUE(json.startsWith(R"({"e":"65537","n":")"));
    EXPECT_TRUE(json.endsWith(R"("})"));
    // With the small key the whole text is known. In a private record the member "e" holds the
    // private exponent, here 2753, not the public 17.
    EXPECT_EQ(KeyManagementRepository::encode(smallPrivate),
              record(R"({"e":"2753","n":"3233","p":"61","q":"53"})"));
    EXPECT_TRUE(KeyManagementRepository::belongTogether(pair.privateKey, pair.publicKey));
}

TEST_F(KeyManagementRepositoryTest, DecodeRaisesTheTypedErrorForEveryDamage) {
    using Check = std::function<void(const QString&)>;
    // The argument serves only to carry a type: decltype(tag) names the expected exception, and
    // the inner lambda captures nothing. Returning Check gives every row of the table the same
    // type.
    const auto raises = [](auto tag) -> Check {
        return
            [](const QString& text) { EXPECT_THROW(KeyManagementRepository::decode(text), decltype(tag)); };
    };
    // The error tells the kind of damage: unreadable text or digits, wrong JSON types, a wrong
    // number of members, or numbers that don't fit together. The truncated record has 28 - 2 = 26
    // characters, which is not a multiple of four. 61 * 53 is 3233, not 3235, and 2754 has no
    // inverse because it shares the factor 2 with 60 and 52.
    const struct {
        const char* name;
        QString text;
        Check check;
    } cases[] = {
        {"not Base64", "%%%%", raises(FormatException{})},
        {"truncated Base64", record(R"({"e":"17","n":"3233"})").chopped(2), raises(FormatException{})},
        {"not JSON", record("e=17"), raises(FormatException{})},
        {"number beyond double", record(R"({"e":"17","n":1e999})"), raises(FormatException{})},
        {"malformed UTF-8", record("{\"e\":\"17\xff\",\"n\":\"3233\"}"), raises(FormatException{})},
        {"JSON array", record(R"(["17","3233"])"), raises(TypeError{})},
        {"numbers instead of strings", record(R"({"e":17,"n":3233})"), raises(TypeError{})},
        {"null member", record(R"({"e":null,"n":"3233"})"), raises(TypeError{})},
        {"not decimal", record(R"({"e":"0x11","n":"3233"})"), raises(FormatException{})},
        {"signed", record(R"({"e":"-17","n":"3233"})"), raises(FormatException{})},
        {"three members", record(R"({"e":"17","n":"3233","p":"61"})"), raises(KeyParameterMissmatch{})},
        {"five members", record(R"({"e":"2753","n":"3233","p":"61","q":"53","x":"1"})"),
         raises(KeyParameterMissmatch{})},
        {"p times q is not n", record(R"({"e":"2753","n":"3235","p":"61","q":"53"})"),
         raises(ArgumentError{})},
        {"d without inverse", record(R"({"e":"2754","n":"3233","p":"61","q":"53"})"),
         raises(ArgumentError{})},
        {"members in another order", record(R"({"q":"53","n":"3233","p":"61","e":"2753"})"),
         [](const QString& text) {
             // The one row without damage: members are found by name, so their order must not
             // matter.
             EXPECT_EQ(std::get<RsaPrivateKey>(KeyManagementRepository::decode(text)), smallPrivate);
         }},
    };
    for (const auto& c : cases) {
        // The checks sit in shared lambdas and would all report the same place; the trace adds the
        // name of the failing case.
        SCOPED_TRACE(c.name);
        c.check(c.text);
    }
}

TEST_F(KeyManagementRepositoryTest, EmptyStoreHasNothing) {
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), std::nullopt);
    EXPECT_EQ(runTask(m_repository.getPublicKey()), std::nullopt);
    EXPECT_EQ(runTask(m_repository.exportKeyPair()), std::nullopt);
    // Deleting where nothing is stored counts as success.
    EXPECT_TRUE(runTask(m_repository.deleteKeys()));
}

TEST_F(KeyManagementRepositoryTest, SavedPairIsReadExportedImportedAndDeleted) {
    const RsaKeyPair& pair = generated();
    ASSERT_TRUE(runTask(m_repository.saveKeys(pair.privateKey, pair.publicKey)));
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), pair.privateKey);
    EXPECT_EQ(runTask(m_repository.getPublicKey()), pair.publicKey);
    // The private record has to lie in the secret store itself; reading it through m_storage would
    // not show where it came from.
    EXPECT_TRUE(m_secrets->entries().contains("private_key"));

    const std::optional<QString> backup = runTask(m_repository.exportKeyPair());
    ASSERT_TRUE(backup);
    // The backup carries both stored records character for character. No key has been replaced
    // yet, so the member for older keys is absent.
    EXPECT_EQ(*backup, QStringLiteral(R"({"private_key":")") + *stored("private_key") +
                           R"(","public_key":")" + *stored("public_key") + R"("})");

    // Another installation.
    QTemporaryDir otherDir;
    // Own folder and own secret store: the backup text is all that passes from one installation to
    // the other.
    LocalStorage otherStorage(std::make_shared<PreferencesStore>(otherDir.path()),
                              std::make_shared<InMemorySecretStore>());
    KeyManagementRepository other(otherStorage, KeyManagementRepository::_getSecureRandom());
    ASSERT_TRUE(runTask(other.importKeyPair(*backup)));
    EXPECT_EQ(runTask(other.exportKeyPair()), backup);

    EXPECT_TRUE(runTask(m_repository.deleteKeys()));
    EXPECT_EQ(stored("private_key"), std::nullopt);
    EXPECT_EQ(stored("public_key"), std::nullopt);
}

TEST_F(KeyManagementRepositoryTest, RecordOfTheWrongKindIsATypeError) {
    // Both records are sound in themselves but lie under each other's name. They are written
    // straight to the storage, since saveKeys takes typed keys and could not be given them this
    // way round.
    ASSERT_TRUE(runTask(m_storage.set("public_key", KeyManagementRepository::encode(smallPrivate))));
    ASSERT_TRUE(runTask(m_storage.set("private_key", KeyManagementRepository::encode(smallPublic))));
    // getPublicKey reports the wrong kind, whereas getPairedPublicKey replaces such a record by
    // the derived one, as a later test shows.
    EXPECT_THROW(runTask(m_repository.getPublicKey()), TypeError);
    EXPECT_THROW(runTask(m_repository.getPrivateKey()), TypeError);
}

TEST_F(KeyManagementRepositoryTest, BadBackupsStoreNothing) {
    const QString good = KeyManagementRepository::encode(smallPublic);
    const QString goodPrivate = KeyManagementRepository::encode(smallPrivate);
    const auto backup = [](const QString& priv, const QString& pub) {
        return QStringLiteral(R"({"private_key":")") + priv + R"(","public_key":")" + pub + R"("})";
    };
    // Cuts off the closing brace, appends a third member and closes the object again. The value
    // goes in as raw JSON, so a case can pass something that is not a list.
    const auto withOlder = [](const QString& text, const QString& older) {
        return text.chopped(1) + QStringLiteral(R"(,"older_private_keys":)") + older + QStringLiteral("}");
    };
    using Check = std::function<void(const QString&)>;
    const auto raises = [this](auto tag) -> Check {
        return [this](const QString& text) {
            EXPECT_THROW(runTask(m_repository.importKeyPair(text)), decltype(tag));
        };
    };
    // Halves that can each be read but don't belong together give false; exceptions are kept for
    // text that cannot be read as a backup.
    const Check refused = [this](const QString& text) {
        EXPECT_FALSE(runTask(m_repository.importKeyPair(text)));
    };
    // In the last four rows the pair itself is good and just the older keys are bad; even then
    // nothing of the backup may be stored. The exponent 3 is wrong for d = 2753 because 3 * 2753 =
    // 8259 leaves 2019, not 1, when divided by 3120.
    const struct {
        const char* name;
        QString text;
        Check check;
    } cases[] = {
        {"not JSON", "private_key=...", raises(FormatException{})},
        {"number beyond double", "[1e999]", raises(FormatException{})},
        {"not an object", "[]", raises(TypeError{})},
        {"public key missing", QStringLiteral(R"({"private_key":")") + goodPrivate + R"("})",
         raises(TypeError{})},
        {"public key null", QStringLiteral(R"({"private_key":")") + goodPrivate + R"(","public_key":null})",
         raises(TypeError{})},
        {"halves swapped", backup(good, goodPrivate), raises(TypeError{})},
        {"truncated record", backup(goodPrivate, good.chopped(3)), raises(FormatException{})},
        {"public key of another pair",
         backup(goodPrivate, KeyManagementRepository::encode(generated().publicKey)), refused},
        {"wrong public exponent",
         backup(goodPrivate, KeyManagementRepository::encode(RsaPublicKey{smallPublic.n, {3}})), refused},
        {"older keys not a list", withOlder(backup(goodPrivate, good), R"("x")"), raises(TypeError{})},
        {"older key not a text", withOlder(backup(goodPrivate, good), "[1]"), raises(TypeError{})},
        {"older key public", withOlder(backup(goodPrivate, good), QStringLiteral(R"([")") + good + R"("])"),
         raises(TypeError{})},
        {"older key damaged", withOlder(backup(goodPrivate, good), R"(["%%%"])"), raises(FormatException{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.text);
        // Checked after every case, as all of them share one storage: a record left by one would
        // otherwise be blamed on the next.
        EXPECT_EQ(stored("private_key"), std::nullopt);
        EXPECT_EQ(stored("public_key"), std::nullopt);
        EXPECT_EQ(stored("older_private_keys"), std::nullopt);
    }
    // The same two halves undamaged are accepted, so the refusals above come from the damage and
    // not from the way the text is put together.
    EXPECT_TRUE(runTask(m_repository.importKeyPair(backup(goodPrivate, good))));
}

// The workflow waits for a pair to open a container; it must hear of a stored pair, and only of one.
TEST_F(KeyManagementRepositoryTest, ListenersHearOfEveryStoredPairAndOfNothingElse) {
    int heard = 0;
    int heardByRemoved = 0;
    int removedId = 0;
    // This listener is added first and is expected to be told first. It reads removedId through
    // the reference when it is called, by which time the second listener's id has been filled in.
    const int id = m_repository.addKeysStoredListener([&] {
        ++heard;
        // On the second stored pair this removes an id that is already gone, which must do no
        // harm.
        m_repository.removeKeysStoredListener(removedId); // told while the others wait their turn
    });
    removedId = m_repository.addKeysStoredListener([&] { ++heardByRemoved; });

    ASSERT_TRUE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(heardByRemoved, 0) << "removed before its turn";
    const std::optional<QString> backup = runTask(m_repository.exportKeyPair());
    ASSERT_TRUE(backup);
    // The imported pair equals the stored one, yet it still counts as a stored pair.
    ASSERT_TRUE(runTask(m_repository.importKeyPair(*backup)));
    EXPECT_EQ(heard, 2) << "an imported pair";

    EXPECT_FALSE(runTask(m_repository.importKeyPair(
        QStringLiteral(R"({"private_key":")") + KeyManagementRepository::encode(smallPrivate) +
        R"(","public_key":")" + KeyManagementRepository::encode(generated().publicKey) + R"("})")));
    // Set after the refused import, so that import fails because of its mismatched halves and not
    // because of the keyring.
    m_secrets->setWritesFail(true);
    EXPECT_FALSE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    EXPECT_EQ(heard, 2) << "halves of two pairs, or a keyring that refused";

    m_secrets->setWritesFail(false);
    m_repository.removeKeysStoredListener(id);
    ASSERT_TRUE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    EXPECT_EQ(heard, 2) << "removed";
}

TEST_F(KeyManagementRepositoryTest, FailedPrivateWriteLeavesNoHalfPair) {
    m_secrets->setWritesFail(true);
    EXPECT_FALSE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    // A public record without its private key would be half a pair, so none may remain after the
    // failed write.
    EXPECT_EQ(stored("public_key"), std::nullopt);
    EXPECT_EQ(stored("private_key"), std::nullopt);

    // A keyring that refuses removals as well: the public record goes all the same.
    m_secrets->setRemovesFail(true);
    // The result names the record that failed and then tells whether an earlier pair is still in
    // place: false here, as there was none, and true in the next test.
    EXPECT_EQ(runTask(m_repository.storeKeys(smallPrivate, smallPublic)),
              (KeySaveResult{KeySaveFailure::privateRecord, false}));
    EXPECT_EQ(stored("public_key"), std::nullopt);
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
}

TEST_F(KeyManagementRepositoryTest, FailedReplacementKeepsThePairStoredBefore) {
    const RsaKeyPair& old = testPair(0);
    ASSERT_TRUE(runTask(m_repository.saveKeys(old.privateKey, old.publicKey)));
    // Copied before the failures, so that the comparison is with the stored text and not merely
    // with an equal key.
    const QString oldPrivateRecord = *stored("private_key");

    // The keyring refuses the new private key: the one stored before stays, and so does its pair.
    m_secrets->setWritesFail(true);
    // With removals refused too, the old record has to survive without any clearing up in the
    // secret store.
    m_secrets->setRemovesFail(true);
    EXPECT_EQ(runTask(m_repository.storeKeys(smallPrivate, smallPublic)),
              (KeySaveResult{KeySaveFailure::privateRecord, true}));
    EXPECT_EQ(stored("private_key"), oldPrivateRecord);
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), old.publicKey);
    // Both switches go back, so that the next failure can come from the preferences file alone.
    m_secrets->setWritesFail(false);
    m_secrets->setRemovesFail(false);

    // The preferences file cannot be written while its folder is away.
    const QString away = m_dir.path() + QStringLiteral(".weg");
    ASSERT_TRUE(QDir().rename(m_dir.path(), away));
    // The secret store accepts writes now, so the public record is what fails. The old private key
    // must be the stored one afterwards, or it would be lost together with its pair.
    EXPECT_EQ(runTask(m_repository.storeKeys(smallPrivate, smallPublic)),
              (KeySaveResult{KeySaveFailure::publicRecord, true}));
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), old.privateKey);
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), old.publicKey);

    // At the next start the earlier pair is whole.
    ASSERT_TRUE(QDir().rename(away, m_dir.path()));
    // A second storage over the same folder and secrets has to read the file, so it shows what was
    // saved and not what m_storage holds in memory.
    LocalStorage nextStart{std::make_shared<PreferencesStore>(m_dir.path()), m_secrets};
    // No random source is needed, as this repository creates no keys.
    KeyManagementRepository keys{nextStart, nullptr};
    EXPECT_EQ(runTask(keys.getPairedPublicKey()), old.publicKey);
}

// The stored private key is the pair: a public record that is missing, damaged or of another key
// (a save cut short between its two writes) is derived from it anew and written back.
TEST_F(KeyManagementRepositoryTest, PairIsTheStoredPrivateKeyWithItsOwnPublicHalf) {
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
    ASSERT_TRUE(runTask(m_storage.set("public_key", KeyManagementRepository::encode(smallPublic))));
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt) << "a public record alone";
    EXPECT_EQ(runTask(m_repository.exportKeyPair()), std::nullopt);

    // d = 223 with p = 61, q = 53 fits e = 7, not 65537.
    const RsaPrivateKey sevenPrivate{smallPrivate.n, {223}, {61}, {53}};
    // 7 * 223 = 1561 = 2 * 780 + 1, where 780 is the least common multiple of 60 and 52. Modulo 60
    // * 52 = 3120 the inverse of 223 would be 1567, so the expected 7 depends on using the smaller
    // modulus.
    const RsaPublicKey sevenPublic{smallPrivate.n, {7}};
    // Hides the fixture's function of the same name; in this test it is the first OpenSSL pair.
    const RsaKeyPair& generated = testPair(0);
    // The first row guards a fitting record against being replaced: 65537 leaves 17 when divided
    // by 780, so it would fit d = 2753 as well, but the stored exponent 17 has to stay.
    const struct {
        const char* name;
        RsaPrivateKey privateKey;
        std::optional<QString> publicRecord; // nothing: no record
        RsaPublicKey expected;
    } cases[] = {
        {"its own record", smallPrivate, KeyManagementRepository::encode(smallPublic), smallPublic},
        {"no record", generated.privateKey, std::nullopt, generated.publicKey},
        {"record of another key", generated.privateKey, KeyManagementRepository::encode(smallPublic),
         generated.publicKey},
        {"damaged record", generated.privateKey, QStringLiteral("%%%"), generated.publicKey},
        {"private record in its place", generated.privateKey, KeyManagementRepository::encode(smallPrivate),
         generated.publicKey},
        {"exponent other than 65537", sevenPrivate, std::nullopt, sevenPublic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written past the repository, to set up combinations that saveKeys is not meant to leave
        // behind.
        ASSERT_TRUE(runTask(m_storage.set("private_key", KeyManagementRepository::encode(c.privateKey))));
        // The record of the preceding case is still there, so a case without one has to remove it.
        ASSERT_TRUE(runTask(c.publicRecord ? m_storage.set("public_key", *c.publicRecord)
                                           : m_storage.remove("public_key")));
        EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), c.expected);
        // Must follow getPairedPublicKey, which does the writing back.
        EXPECT_EQ(stored("public_key"), KeyManagementRepository::encode(c.expected)) << "written back";
        const std::optional<QString> backup = runTask(m_repository.exportKeyPair());
        ASSERT_TRUE(backup);
        EXPECT_EQ(KeyManagementRepository::readBackup(*backup).publicKey, c.expected);
        EXPECT_TRUE(KeyManagementRepository::belongTogether(c.privateKey, c.expected));
    }

    // Where the record cannot be written back, the pair is still the derived one.
    ASSERT_TRUE(runTask(m_storage.remove("public_key")));
    const QString away = m_dir.path() + QStringLiteral(".weg");
    ASSERT_TRUE(QDir().rename(m_dir.path(), away));
    // The private key of the last case is still stored, hence sevenPublic.
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), sevenPublic);
    // Moved back so that m_dir finds the folder under its own path when it cleans up.
    ASSERT_TRUE(QDir().rename(away, m_dir.path()));
}

// Every replaced private key is kept: newest first, each once, in the keyring, across starts; the
// current key is never among the keys to try twice.
TEST_F(KeyManagementRepositoryTest, ReplacedKeysAreKeptNewestFirstOnceEach) {
    const RsaKeyPair& a = testPair(0);
    const RsaKeyPair& b = testPair(1);
    const RsaKeyPair& c = testPair(2);
    const auto older = [this] { return runTask(m_repository.getOlderPrivateKeys()); };
    // ASSERT_TRUE returns from the function it stands in, so the lambda must return void, and a
    // failure here does not end the test itself.
    const auto store = [this](const RsaKeyPair& pair) {
        ASSERT_TRUE(runTask(m_repository.saveKeys(pair.privateKey, pair.publicKey)));
    };
    using Keys = std::vector<RsaPrivateKey>;

    store(a);
    store(a);
    EXPECT_EQ(older(), Keys{}) << "storing the same pair again replaces nothing";
    store(b);
    EXPECT_EQ(older(), (Keys{a.privateKey}));
    // C is stored and exported in a separate installation, so that it arrives here by import
    // alone. Only the text leaves the lambda; folder and storage are gone afterwards.
    const std::optional<QString> backupOfC = [&] {
        QTemporaryDir otherDir;
        LocalStorage otherStorage(std::make_shared<PreferencesStore>(otherDir.path()),
                                  std::make_shared<InMemorySecretStore>());
        KeyManagementRepository other(otherStorage, nullptr);
        runTask(other.saveKeys(c.privateKey, c.publicKey));
        return runTask(other.exportKeyPair());
    }();
    ASSERT_TRUE(backupOfC);
    ASSERT_TRUE(runTask(m_repository.importKeyPair(*backupOfC)));
    // A was replaced by B and B by C, so B is the newest of the older keys. Import follows the
    // same rule as saveKeys.
    EXPECT_EQ(older(), (Keys{b.privateKey, a.privateKey}));
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), c.publicKey) << "the imported pair is current";

    // A back again: it is current, and C goes in front; A stays among the older keys but is tried once.
    store(a);
    EXPECT_EQ(older(), (Keys{c.privateKey, b.privateKey, a.privateKey}));
    // The current key comes first, then the older ones without it: A, then C and B from the list
    // C, B, A.
    EXPECT_EQ(runTask(m_repository.getDecryptionKeys()), (Keys{a.privateKey, c.privateKey, b.privateKey}));
    store(b);
    // A was last in the list and is now replaced again, so it moves to the front. B stays at the
    // end although it is current; it is left out where keys are tried or exported.
    EXPECT_EQ(older(), (Keys{a.privateKey, c.privateKey, b.privateKey})) << "moved to the front, not added";

    QFile preferencesFile(m_dir.filePath("preferences.json"));
    ASSERT_TRUE(preferencesFile.open(QIODevice::ReadOnly));
    // Searches the bytes of the file itself, since a read through the storage would not tell which
    // store held the entry.
    EXPECT_FALSE(preferencesFile.readAll().contains("older_private_keys")) << "never in the plain file";
    EXPECT_TRUE(m_secrets->entries().contains("older_private_keys"));

    // The next start finds them all; the backup holds the current pair and the older keys.
    LocalStorage nextStart{std::make_shared<PreferencesStore>(m_dir.path()), m_secrets};
    KeyManagementRepository keys{nextStart, nullptr};
    EXPECT_EQ(runTask(keys.getOlderPrivateKeys()), (Keys{a.privateKey, c.privateKey, b.privateKey}));
    const std::optional<QString> backup = runTask(keys.exportKeyPair());
    ASSERT_TRUE(backup);
    const auto recordOf = [](const auto& key) { return KeyManagementRepository::encode(key); };
    // The stored list is A, C, B, but B is already the first member, so just A and C follow.
    EXPECT_EQ(*backup, QStringLiteral(R"({"private_key":")") + recordOf(b.privateKey) +
                           R"(","public_key":")" + recordOf(b.publicKey) + R"(","older_private_keys":[")" +
                           recordOf(a.privateKey) + R"(",")" + recordOf(c.privateKey) + R"("]})")
        << "the current key is not among the older ones";
    const RsaKeyPair current = KeyManagementRepository::readBackup(*backup);
    EXPECT_EQ(current.privateKey, b.privateKey) << "what a reader of two members finds";
    EXPECT_EQ(current.publicKey, b.publicKey);
}

// Importing a backup adds its older keys behind those kept here; the pair replaced by the import
// goes in front, as with any replacement.
TEST_F(KeyManagementRepositoryTest, ImportedOlderKeysJoinTheOlderKeysKeptHere) {
    const RsaKeyPair& a = testPair(0);
    const RsaKeyPair& b = testPair(1);
    const RsaKeyPair& c = testPair(2);
    using Keys = std::vector<RsaPrivateKey>;
    const auto recordOf = [](const auto& key) { return KeyManagementRepository::encode(key).toStdString(); };
    ASSERT_TRUE(runTask(m_repository.saveKeys(a.privateKey, a.publicKey)));
    ASSERT_TRUE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    // The starting point for the import: small key current, A older.
    ASSERT_EQ(runTask(m_repository.getOlderPrivateKeys()), Keys{a.privateKey});

    // C current, with B and A (and C itself, as a hand-made file may have it) older.
    const std::string backup =
        keyBackupText(recordOf(c.privateKey), recordOf(c.publicKey),
                      {recordOf(b.privateKey), recordOf(a.privateKey), recordOf(c.privateKey)});
    ASSERT_TRUE(runTask(m_repository.importKeyPair(QString::fromStdString(backup))));
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), c.privateKey);
    // The replaced small key goes first, then A, which was kept here, then B from the backup. The
    // backup's A is a duplicate, and its C is the current key, so neither is added.
    EXPECT_EQ(runTask(m_repository.getOlderPrivateKeys()), (Keys{smallPrivate, a.privateKey, b.privateKey}));

    // A keyring that refuses the older keys takes nothing of the backup.
    m_secrets->setWritesFail(true);
    const std::string other =
        keyBackupText(recordOf(a.privateKey), recordOf(a.publicKey), {recordOf(generated().privateKey)});
    // The backup would make A current and add one more older key. As its keys cannot be written, C
    // must stay current and the list unchanged.
    EXPECT_FALSE(runTask(m_repository.importKeyPair(QString::fromStdString(other))));
    m_secrets->setWritesFail(false);
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), c.privateKey);
    EXPECT_EQ(runTask(m_repository.getOlderPrivateKeys()), (Keys{smallPrivate, a.privateKey, b.privateKey}));
}

// An older keys entry that cannot be read is not lost when the next key joins it.
TEST_F(KeyManagementRepositoryTest, AnUnreadableOlderKeysEntryIsKeptBesideTheNextKey) {
    ASSERT_TRUE(runTask(m_storage.set("older_private_keys", "kein JSON")));
    ASSERT_TRUE(runTask(m_repository.saveKeys(testPair(0).privateKey, testPair(0).publicKey)));
    // No key was stored before, so nothing has been replaced yet; the unreadable entry reads as an
    // empty list and does not throw.
    EXPECT_EQ(runTask(m_repository.getOlderPrivateKeys()), std::vector<RsaPrivateKey>{});
    ASSERT_TRUE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    EXPECT_EQ(runTask(m_repository.getOlderPrivateKeys()),
              std::vector<RsaPrivateKey>{testPair(0).privateKey});
    // The entry becomes a list with the replaced key in front and the unreadable text behind it as
    // a string, unchanged. Reading passes over that string, which is why the check before this one
    // finds one key.
    EXPECT_EQ(stored("older_private_keys"), QStringLiteral(R"([")") +
                                                KeyManagementRepository::encode(testPair(0).privateKey) +
                                                R"(","kein JSON"])");
}

} // namespace
} // namespace dormelo
