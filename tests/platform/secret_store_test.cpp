// Runs against the session's real keyring (scripts/test starts one).
#include "platform/secret_store.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(SecretStoreParts, SplitsOnCharacterBoundariesWithinTheByteLimit) {
    const QString euro = QStringLiteral("€");                   // three bytes
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, a surrogate pair
    const struct {
        const char* name;
        QString value;
        int maxBytes;
        QStringList expected;
    } cases[] = {
        {"empty", QString(), 4, {QString()}},
        {"fits exactly", QStringLiteral("abcd"), 4, {QStringLiteral("abcd")}},
        {"ascii",
         QStringLiteral("abcdefghij"),
         4,
         {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"three-byte characters", QStringLiteral("a") + euro + euro, 4, {QStringLiteral("a") + euro, euro}},
        {"surrogate pair kept whole",
         QStringLiteral("a") + clef + QStringLiteral("b"),
         4,
         {QStringLiteral("a"), clef, QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeychainSecretStore::splitIntoParts(c.value, c.maxBytes), c.expected) << c.name;
    }
}

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    // A service of its own per test, so that runs never see each other's entries.
    const QString m_service = QStringLiteral("Dormelo Decoder Tool Test ") + QUuid::createUuid().toString();
    KeychainSecretStore m_store{m_service};

    std::optional<QString> read(const QString& name) { return test::runTask(m_store.read(name)); }
    bool write(const QString& name, const QString& value) {
        return test::runTask(m_store.write(name, value));
    }
    bool remove(const QString& name) { return test::runTask(m_store.remove(name)); }
};

QString longValue(int length, QChar fill) {
    QString value;
    for (int i = 0; i < length; ++i) {
        value += i % 97 == 0 ? QChar(QLatin1Char('0' + (i / 97) % 10)) : fill;
    }
    return value;
}

TEST_F(KeychainSecretStoreTest, ValuesOfEveryLengthRoundTrip) {
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"short token", QStringLiteral(R"({"token":"abc","storedAt":"12/15/2026"})")},
        {"empty", QString()},
        {"exactly the limit", longValue(KeychainSecretStore::maxPartBytes, QLatin1Char('k'))},
        {"private key record", longValue(5000, QLatin1Char('Q'))},
        {"umlauts across the limit", longValue(2000, QChar(0x00E4))},
        {"looks like a part header", QStringLiteral("dormelo-secret-parts:2")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write(QStringLiteral("private_key"), c.value)) << c.name;
        EXPECT_EQ(read(QStringLiteral("private_key")), c.value) << c.name;
    }
}

TEST_F(KeychainSecretStoreTest, LongValuesAreSplitAndLeaveNoStalePartsBehind) {
    const QString name = QStringLiteral("private_key");
    ASSERT_TRUE(write(name, longValue(6000, QLatin1Char('a'))));
    EXPECT_EQ(read(KeychainSecretStore::partName(name, 3)).value_or(QString()).size(), 6000 - 2 * 2560);

    ASSERT_TRUE(write(name, longValue(3000, QLatin1Char('b'))));
    EXPECT_EQ(read(name), longValue(3000, QLatin1Char('b')));
    EXPECT_EQ(read(KeychainSecretStore::partName(name, 3)), std::nullopt);

    ASSERT_TRUE(write(name, QStringLiteral("short")));
    EXPECT_EQ(read(name), QStringLiteral("short"));
    EXPECT_EQ(read(KeychainSecretStore::partName(name, 1)), std::nullopt);

    ASSERT_TRUE(write(name, longValue(5000, QLatin1Char('c'))));
    ASSERT_TRUE(remove(name));
    for (const QString& entry :
         {name, KeychainSecretStore::partName(name, 1), KeychainSecretStore::partName(name, 2)}) {
        EXPECT_EQ(read(entry), std::nullopt) << entry.toStdString();
    }
}

TEST_F(KeychainSecretStoreTest, MissingEntriesAreNothingAndRemoveQuietly) {
    EXPECT_EQ(read(QStringLiteral("api_token")), std::nullopt);
    EXPECT_TRUE(remove(QStringLiteral("api_token")));
}

TEST_F(KeychainSecretStoreTest, AValueWithAMissingPartIsNothing) {
    const QString name = QStringLiteral("private_key");
    ASSERT_TRUE(write(name, longValue(5000, QLatin1Char('d'))));
    KeychainSecretStore raw(m_service);
    ASSERT_TRUE(test::runTask(raw.remove(KeychainSecretStore::partName(name, 2))));
    EXPECT_EQ(read(name), std::nullopt);
}

} // namespace
} // namespace dormelo
