// Without a keyring the store must neither keep nor find anything: there is no fallback.
#include "platform/secret_store.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(SecretStoreWithoutKeyring, WritesFailAndReadsFindNothing) {
    // A session bus that does not exist; set before anything in this process talks to D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dormelo-bus");
    KeychainSecretStore store(QStringLiteral("Dormelo Decoder Tool Test without keyring"));
    EXPECT_FALSE(test::runTask(store.write(QStringLiteral("api_token"), QStringLiteral("secret"))));
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("api_token"))), std::nullopt);
    EXPECT_FALSE(test::runTask(store.remove(QStringLiteral("api_token"))));
}

} // namespace
} // namespace dormelo
