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

    EXPECT_EQ(test::runTask(keys.storeKeys(pair.privateKey, pair.publicKey)).failure,
              KeySaveFailure::privateRecord);
    EXPECT_FALSE(
        test::runTask(storage.set(QStringLiteral("api_token"), QStringLiteral("token-im-klartext"))));

    EXPECT_EQ(test::runTask(keys.getPrivateKey()), std::nullopt);
    // No public key is left that could be uploaded without its private half.
    EXPECT_EQ(test::runTask(keys.getPublicKey()), std::nullopt);
    EXPECT_EQ(test::runTask(keys.getPairedPublicKey()), std::nullopt);
    QFile file(preferences->filePath());
    // A keyring that does not answer stops the save before anything is written; whatever the file
    // holds, it holds no secret.
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(content.contains(privateRecord.toLatin1()));
    EXPECT_FALSE(content.contains("private_key"));
    EXPECT_FALSE(content.contains("public_key"));
    EXPECT_FALSE(content.contains("token-im-klartext"));
}

} // namespace
} // namespace dormelo
