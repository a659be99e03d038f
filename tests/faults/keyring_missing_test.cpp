// Without a Secret Service on the bus the private key must not be stored at all, least of all in
// the plain preferences file.
#include "container/writer/nocta_writer.h"
#include "data_providers/local_storage.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "repositories/key_management_repository.h"
#include "support/run_task.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(NoKeyring, KeyPairIsRefusedAndNothingSecretLandsInThePreferencesFile) {
    // A session bus that does not exist; set before anything in this process talks to D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dormelo-bus");
    QTemporaryDir dir;
    auto preferences = std::make_shared<PreferencesStore>(dir.path());
    LocalStorage storage(preferences, std::make_shared<KeychainSecretStore>(
                                          QStringLiteral("Dormelo Decoder Tool Fault Test")));
    KeyManagementRepository keys(storage, nullptr);
    const RsaKeyPair pair = generateTestKeyPair(1024);
    const QString privateRecord = KeyManagementRepository::encode(pair.privateKey);

    EXPECT_FALSE(test::runTask(keys.saveKeys(pair.privateKey, pair.publicKey)));
    EXPECT_FALSE(
        test::runTask(storage.set(QStringLiteral("api_token"), QStringLiteral("token-im-klartext"))));
    // The clean-up started by the failed save has had its chance to run.
    QCoreApplication::processEvents();

    EXPECT_EQ(test::runTask(keys.getPrivateKey()), std::nullopt);
    QFile file(preferences->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)); // the public record went there
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains(privateRecord.toLatin1()));
    EXPECT_FALSE(content.contains("private_key"));
    EXPECT_FALSE(content.contains("token-im-klartext"));
}

} // namespace
} // namespace dormelo
