#include "core/errors.h"
#include "repositories/key_management_errors.h"
#include "repositories/key_management_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;

QString record(const std::string& json) {
    return QString::fromLatin1(QByteArray::fromStdString(json).toBase64());
}

// A small but consistent key: p = 61, q = 53, n = 3233, e = 17, d = 2753.
const RsaPrivateKey smallPrivate{{0x0C, 0xA1}, {0x0A, 0xC1}, {61}, {53}};
const RsaPublicKey smallPublic{{0x0C, 0xA1}, {17}};

class KeyManagementRepositoryTest : public ::testing::Test {
protected:
    // One generated pair for the whole suite: generation takes seconds.
    static const RsaKeyPair& generated() {
        static const RsaKeyPair pair =
            KeyManagementRepository(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom())
                .createKeyPair();
        return pair;
    }
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        LocalStorage::setInstanceForTesting(std::make_unique<LocalStorage>(
            std::make_shared<PreferencesStore>(dir.path()), std::make_shared<InMemorySecretStore>()));
    }

    std::optional<QString> stored(const char* key) { return runTask(m_storage.get(key)); }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();
    LocalStorage m_storage{std::make_shared<PreferencesStore>(m_dir.path()), m_secrets};
    KeyManagementRepository m_repository{m_storage, KeyManagementRepository::_getSecureRandom()};
};

TEST_F(KeyManagementRepositoryTest, RecordsRoundTripAndHaveTheirFixedForm) {
    const RsaKeyPair& pair = generated();
    EXPECT_EQ(std::get<RsaPublicKey>(
                  KeyManagementRepository::decode(KeyManagementRepository::encode(pair.publicKey))),
              pair.publicKey);
    EXPECT_EQ(std::get<RsaPrivateKey>(
                  KeyManagementRepository::decode(KeyManagementRepository::encode(pair.privateKey))),
              pair.privateKey);

    const QByteArray json =
        QByteArray::fromBase64(KeyManagementRepository::encode(pair.publicKey).toLatin1());
    EXPECT_TRUE(json.startsWith(R"({"e":"65537","n":")"));
    EXPECT_TRUE(json.endsWith(R"("})"));
    EXPECT_EQ(KeyManagementRepository::encode(smallPrivate),
              record(R"({"e":"2753","n":"3233","p":"61","q":"53"})"));
    EXPECT_TRUE(KeyManagementRepository::belongTogether(pair.privateKey, pair.publicKey));
}

TEST_F(KeyManagementRepositoryTest, DecodeRaisesTheTypedErrorForEveryDamage) {
    using Check = std::function<void(const QString&)>;
    const auto raises = [](auto tag) -> Check {
        return
            [](const QString& text) { EXPECT_THROW(KeyManagementRepository::decode(text), decltype(tag)); };
    };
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
             EXPECT_EQ(std::get<RsaPrivateKey>(KeyManagementRepository::decode(text)), smallPrivate);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.text);
    }
}

TEST_F(KeyManagementRepositoryTest, EmptyStoreHasNothing) {
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), std::nullopt);
    EXPECT_EQ(runTask(m_repository.getPublicKey()), std::nullopt);
    EXPECT_EQ(runTask(m_repository.exportKeyPair()), std::nullopt);
    EXPECT_TRUE(runTask(m_repository.deleteKeys()));
}

TEST_F(KeyManagementRepositoryTest, SavedPairIsReadExportedImportedAndDeleted) {
    const RsaKeyPair& pair = generated();
    ASSERT_TRUE(runTask(m_repository.saveKeys(pair.privateKey, pair.publicKey)));
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), pair.privateKey);
    EXPECT_EQ(runTask(m_repository.getPublicKey()), pair.publicKey);
    EXPECT_TRUE(m_secrets->entries().contains("private_key"));

    const std::optional<QString> backup = runTask(m_repository.exportKeyPair());
    ASSERT_TRUE(backup);
    EXPECT_EQ(*backup, QStringLiteral(R"({"private_key":")") + *stored("private_key") +
                           R"(","public_key":")" + *stored("public_key") + R"("})");

    // Another installation.
    QTemporaryDir otherDir;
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
    ASSERT_TRUE(runTask(m_storage.set("public_key", KeyManagementRepository::encode(smallPrivate))));
    ASSERT_TRUE(runTask(m_storage.set("private_key", KeyManagementRepository::encode(smallPublic))));
    EXPECT_THROW(runTask(m_repository.getPublicKey()), TypeError);
    EXPECT_THROW(runTask(m_repository.getPrivateKey()), TypeError);
}

TEST_F(KeyManagementRepositoryTest, BadBackupsStoreNothing) {
    const QString good = KeyManagementRepository::encode(smallPublic);
    const QString goodPrivate = KeyManagementRepository::encode(smallPrivate);
    const auto backup = [](const QString& priv, const QString& pub) {
        return QStringLiteral(R"({"private_key":")") + priv + R"(","public_key":")" + pub + R"("})";
    };
    using Check = std::function<void(const QString&)>;
    const auto raises = [this](auto tag) -> Check {
        return [this](const QString& text) {
            EXPECT_THROW(runTask(m_repository.importKeyPair(text)), decltype(tag));
        };
    };
    const Check refused = [this](const QString& text) {
        EXPECT_FALSE(runTask(m_repository.importKeyPair(text)));
    };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.text);
        EXPECT_EQ(stored("private_key"), std::nullopt);
        EXPECT_EQ(stored("public_key"), std::nullopt);
    }
    EXPECT_TRUE(runTask(m_repository.importKeyPair(backup(goodPrivate, good))));
}

// The workflow waits for a pair to open a container; it must hear of a stored pair, and only of one.
TEST_F(KeyManagementRepositoryTest, ListenersHearOfEveryStoredPairAndOfNothingElse) {
    int heard = 0;
    int heardByRemoved = 0;
    int removedId = 0;
    const int id = m_repository.addKeysStoredListener([&] {
        ++heard;
        m_repository.removeKeysStoredListener(removedId); // told while the others wait their turn
    });
    removedId = m_repository.addKeysStoredListener([&] { ++heardByRemoved; });

    ASSERT_TRUE(runTask(m_repository.saveKeys(smallPrivate, smallPublic)));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(heardByRemoved, 0) << "removed before its turn";
    const std::optional<QString> backup = runTask(m_repository.exportKeyPair());
    ASSERT_TRUE(backup);
    ASSERT_TRUE(runTask(m_repository.importKeyPair(*backup)));
    EXPECT_EQ(heard, 2) << "an imported pair";

    EXPECT_FALSE(runTask(m_repository.importKeyPair(
        QStringLiteral(R"({"private_key":")") + KeyManagementRepository::encode(smallPrivate) +
        R"(","public_key":")" + KeyManagementRepository::encode(generated().publicKey) + R"("})")));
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
    EXPECT_EQ(stored("public_key"), std::nullopt);
    EXPECT_EQ(stored("private_key"), std::nullopt);

    // A keyring that refuses removals as well: the public record goes all the same.
    m_secrets->setRemovesFail(true);
    EXPECT_EQ(runTask(m_repository.storeKeys(smallPrivate, smallPublic)), KeySaveFailure::privateRecord);
    EXPECT_EQ(stored("public_key"), std::nullopt);
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
}

TEST_F(KeyManagementRepositoryTest, FailedPublicWriteKeepsThePairStoredBefore) {
    const RsaKeyPair& old = generated();
    ASSERT_TRUE(runTask(m_repository.saveKeys(old.privateKey, old.publicKey)));
    // The preferences file cannot be written while its folder is away.
    const QString away = m_dir.path() + QStringLiteral(".weg");
    ASSERT_TRUE(QDir().rename(m_dir.path(), away));
    EXPECT_EQ(runTask(m_repository.storeKeys(smallPrivate, smallPublic)), KeySaveFailure::publicRecord);
    EXPECT_EQ(runTask(m_repository.getPrivateKey()), old.privateKey);
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);

    // At the next start the earlier pair is whole.
    ASSERT_TRUE(QDir().rename(away, m_dir.path()));
    LocalStorage nextStart{std::make_shared<PreferencesStore>(m_dir.path()), m_secrets};
    KeyManagementRepository keys{nextStart, nullptr};
    EXPECT_EQ(runTask(keys.getPairedPublicKey()), old.publicKey);
}

TEST_F(KeyManagementRepositoryTest, PairedPublicKeyNeedsItsOwnPrivateHalf) {
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
    ASSERT_TRUE(runTask(m_storage.set("public_key", KeyManagementRepository::encode(smallPublic))));
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
    ASSERT_TRUE(
        runTask(m_storage.set("private_key", KeyManagementRepository::encode(generated().privateKey))));
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), std::nullopt);
    ASSERT_TRUE(runTask(m_storage.set("private_key", KeyManagementRepository::encode(smallPrivate))));
    EXPECT_EQ(runTask(m_repository.getPairedPublicKey()), smallPublic);
}

} // namespace
} // namespace dormelo
