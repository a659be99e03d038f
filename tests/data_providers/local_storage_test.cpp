/*
 * Checks how LocalStorage divides keys between a plain JSON preferences file and a secret store,
 * and what it reports when either one fails. The fixture gives each test a new folder and an
 * in-memory secret store, and runTask runs each storage task to its result. Tests act through the
 * storage, then look behind it at the file and the secret store separately, because a value read
 * back through the storage does not show where it lies.
 */
#include "core/errors.h"
#include "data_providers/local_storage.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

using test::runTask;

class LocalStorageTest : public ::testing::Test {
protected:
    // Storages made here share m_secrets, so a second one over the same folder stands for the next
    // run of the program with the same keyring.
    LocalStorage storageOver(const QString& folder) {
        return LocalStorage(std::make_shared<PreferencesStore>(folder), m_secrets);
    }

    // A separate store on the same file sees only what reached the disk.
    std::optional<QString> plainOnDisk(const QString& key) {
        PreferencesStore nextRun(m_dir.path());
        return runTask(nextRun.get(key));
    }
    std::optional<QString> secret(const QString& key) { return runTask(m_secrets->read(key)); }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();
    // Must stay last: its initializer uses m_dir and m_secrets, and members are initialized in
    // order of declaration.
    LocalStorage m_storage = storageOver(m_dir.path());
};

TEST_F(LocalStorageTest, EachKeyGoesToItsStore) {
    EXPECT_EQ(LocalStorage::protectedKeys, QStringList({"api_token", "private_key", "older_private_keys"}));
    const struct {
        QString key;
        bool isProtected;
    } cases[] = {
        {"settings", false}, {"client", false},     {"public_key", false},
        {"api_token", true}, {"private_key", true}, {"older_private_keys", true},
    };
    for (const auto& c : cases) {
        const QString value = QStringLiteral("value of ") + c.key;
        EXPECT_TRUE(runTask(m_storage.set(c.key, value))) << c.key.toStdString();
        EXPECT_EQ(runTask(m_storage.get(c.key)), value) << c.key.toStdString();
        // Checked on both sides: a protected value must be absent from the file as well as present
        // in the keyring, and a plain one the other way round.
        EXPECT_EQ(plainOnDisk(c.key), c.isProtected ? std::nullopt : std::optional(value))
            << c.key.toStdString();
        EXPECT_EQ(secret(c.key), c.isProtected ? std::optional(value) : std::nullopt) << c.key.toStdString();

        EXPECT_TRUE(runTask(m_storage.remove(c.key))) << c.key.toStdString();
        EXPECT_EQ(runTask(m_storage.get(c.key)), std::nullopt) << c.key.toStdString();
        // Removing a key that is already gone counts as success.
        EXPECT_TRUE(runTask(m_storage.remove(c.key))) << "removing again: " << c.key.toStdString();
    }
}

TEST_F(LocalStorageTest, ProtectedKeyLeftInPlainPreferencesMovesToTheKeyring) {
    {
        PreferencesStore earlierInstallation(m_dir.path());
        ASSERT_TRUE(runTask(earlierInstallation.set("private_key", "legacy")));
    }
    // The keyring has no entry yet, so the read falls back to the plain copy.
    EXPECT_EQ(runTask(m_storage.get("private_key")), QStringLiteral("legacy"));

    EXPECT_TRUE(runTask(m_storage.set("private_key", "new")));
    EXPECT_EQ(secret("private_key"), QStringLiteral("new"));
    EXPECT_EQ(plainOnDisk("private_key"), std::nullopt);

    {
        PreferencesStore earlierInstallation(m_dir.path());
        ASSERT_TRUE(runTask(earlierInstallation.set("private_key", "legacy")));
    }
    LocalStorage nextRun = storageOver(m_dir.path());
    // Both copies exist now, "new" in the keyring and "legacy" in the file. Removal has to clear
    // both; with only the keyring entry gone, the next read would bring "legacy" back.
    EXPECT_TRUE(runTask(nextRun.remove("private_key")));
    EXPECT_EQ(runTask(nextRun.get("private_key")), std::nullopt);
    EXPECT_EQ(plainOnDisk("private_key"), std::nullopt);
}

TEST_F(LocalStorageTest, FailedKeyringWriteKeepsThePlainCopy) {
    {
        PreferencesStore earlierInstallation(m_dir.path());
        ASSERT_TRUE(runTask(earlierInstallation.set("api_token", "legacy")));
    }
    m_secrets->setWritesFail(true);
    EXPECT_FALSE(runTask(m_storage.set("api_token", "new")));
    // The plain copy may go only after the keyring has accepted the new value; dropped earlier,
    // the token would be lost from both places.
    EXPECT_EQ(runTask(m_storage.get("api_token")), QStringLiteral("legacy"));
}

TEST_F(LocalStorageTest, FailedKeyringRemovalFailsTheDeletion) {
    ASSERT_TRUE(runTask(m_storage.set("private_key", "secret")));
    m_secrets->setRemovesFail(true);
    EXPECT_FALSE(runTask(m_storage.remove("private_key")));
    EXPECT_EQ(runTask(m_storage.get("private_key")), QStringLiteral("secret"));
}

TEST_F(LocalStorageTest, UnwritableFileReportsFalseButKeepsTheValueForThisRun) {
    // An empty folder path stands in for a place that cannot be written.
    LocalStorage storage = storageOver(QString());
    EXPECT_FALSE(runTask(storage.set("settings", "kept")));
    EXPECT_EQ(runTask(storage.get("settings")), QStringLiteral("kept"));
    EXPECT_FALSE(runTask(storage.remove("settings")));
}

TEST_F(LocalStorageTest, CorruptPreferencesFailEveryPlainAccess) {
    QFile file(m_dir.path() + "/preferences.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off after the colon, so the JSON does not parse. A write must throw too, as starting
    // from an empty set would overwrite whatever the damaged file still holds.
    file.write("{\"dormelo.settings\":");
    file.close();
    EXPECT_THROW(runTask(m_storage.get("settings")), FormatException);
    EXPECT_THROW(runTask(m_storage.set("client", "{}")), FormatException);
    // The keyring still answers for a protected key that it holds.
    ASSERT_TRUE(runTask(m_secrets->write("api_token", "token")));
    EXPECT_EQ(runTask(m_storage.get("api_token")), QStringLiteral("token"));
}

TEST(LocalStorageInstance, IsCreatedOnceAndCanBeReplacedByTests) {
    QTemporaryDir dir;
    auto replacement = std::make_unique<LocalStorage>(std::make_shared<PreferencesStore>(dir.path()),
                                                      std::make_shared<InMemorySecretStore>());
    // Taken before the move, which leaves the unique_ptr empty.
    LocalStorage* const expected = replacement.get();
    LocalStorage::setInstanceForTesting(std::move(replacement));
    EXPECT_EQ(&LocalStorage::instance(), expected);
    EXPECT_EQ(&LocalStorage::instance(), &LocalStorage::instance());
    // The replacement works on a folder that is deleted when this test ends, so it must not stay
    // installed for later tests.
    LocalStorage::setInstanceForTesting(nullptr);
}

} // namespace
} // namespace dormelo
