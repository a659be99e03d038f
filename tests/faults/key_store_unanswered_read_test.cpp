// A keyring that does not answer one read while a pair is replaced. What it did not say must not
// count as "no key there": a replacement that went ahead unseen would overwrite the stored private
// key, or the list of older keys, without keeping them.
#include "container/writer/nocta_writer.h"
#include "data_providers/local_storage.h"
#include "platform/secret_store.h"
#include "repositories/key_management_repository.h"
#include "support/run_task.h"
#include "support/scripted_keyring_entries.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dormelo {
namespace {

using test::runTask;
using test::ScriptedKeyringEntries;

const RsaKeyPair& pair(int index) {
    static const RsaKeyPair pairs[] = {generateTestKeyPair(2048), generateTestKeyPair(2048),
                                       generateTestKeyPair(2048)};
    return pairs[index];
}

bool holds(const std::vector<RsaPrivateKey>& keys, const RsaPrivateKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Pairs 0 and 1 stored one after the other (so 0 is an older key), then pair 2 stored while the
// keyring leaves the n-th read unanswered. Every key stored before is still there afterwards.
TEST(KeyStoreUnansweredRead, NoKeyIsLostWhicheverReadOfAReplacementGoesUnanswered) {
    // Round 0 answers every read and counts them; round n leaves the n-th unanswered.
    int readsOfAReplacement = 0;
    for (int n = 0; n == 0 || n <= readsOfAReplacement; ++n) {
        SCOPED_TRACE("read " + std::to_string(n) + " unanswered");
        QTemporaryDir folder;
        auto entries = std::make_shared<ScriptedKeyringEntries>();
        LocalStorage storage(
            std::make_shared<PreferencesStore>(folder.path()),
            std::make_shared<KeychainSecretStore>(entries, QStringLiteral("Dormelo Decoder Tool")));
        KeyManagementRepository keys(storage, nullptr);
        ASSERT_TRUE(runTask(keys.saveKeys(pair(0).privateKey, pair(0).publicKey)));
        ASSERT_TRUE(runTask(keys.saveKeys(pair(1).privateKey, pair(1).publicKey)));

        entries->restart();
        entries->failRead(n);
        const bool saved = runTask(keys.saveKeys(pair(2).privateKey, pair(2).publicKey));
        if (n == 0) {
            ASSERT_TRUE(saved);
            readsOfAReplacement = entries->reads();
        }
        entries->restart();

        const std::optional<RsaPrivateKey> current = runTask(keys.getPrivateKey());
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(*current, saved ? pair(2).privateKey : pair(1).privateKey);
        const std::vector<RsaPrivateKey> all = runTask(keys.getDecryptionKeys());
        for (int kept = 0; kept < 2; ++kept) {
            EXPECT_TRUE(holds(all, pair(kept).privateKey)) << "pair " << kept << " lost";
        }
    }
    EXPECT_GT(readsOfAReplacement, 2);
}

} // namespace
} // namespace dormelo
