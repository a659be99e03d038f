// Replacing the stored key pair while the stores refuse a write, or while the process dies, at every
// point of the replacement: afterwards one whole pair is stored, the old one or the new one, and the
// key that was replaced still opens the containers made for it. The real keyring holds the secrets;
// the script only decides which write reaches it.
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"
#include "data_providers/local_storage.h"
#include "platform/secret_store.h"
#include "repositories/key_management_repository.h"
#include "support/run_task.h"
#include "support/scripted_stores.h"

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;
using test::StoreScript;

const Bytes diary{'P', 'K', 3, 4, 'S', 'c', 'h', 'l', 'a', 'f'};

const RsaKeyPair& pairA() {
    static const RsaKeyPair pair = generateTestKeyPair(2048);
    return pair;
}
const RsaKeyPair& pairB() {
    static const RsaKeyPair pair = generateTestKeyPair(2048);
    return pair;
}

enum class FaultKind { refuseOne, refuseFrom, killAfter };

struct Fault {
    FaultKind kind;
    int at;

    void applyTo(StoreScript& script) const {
        switch (kind) {
        case FaultKind::refuseOne:
            script.refuse(at);
            break;
        case FaultKind::refuseFrom:
            script.refuseFrom(at);
            break;
        case FaultKind::killAfter:
            script.killAfter(at);
            break;
        }
    }
    [[nodiscard]] std::string name() const {
        const char* what = kind == FaultKind::refuseOne    ? "refuse write "
                           : kind == FaultKind::refuseFrom ? "refuse every write from "
                                                           : "kill after write ";
        return what + std::to_string(at);
    }
};

class KeyReplacement : public ::testing::Test {
protected:
    void TearDown() override {
        for (const QString& name : LocalStorage::protectedKeys) {
            EXPECT_TRUE(runTask(m_keyring->remove(name))) << name.toStdString();
        }
    }

    // The keyring and a preferences folder of their own, holding pair A when asked.
    void startOver(bool withPairA) {
        for (const QString& name : LocalStorage::protectedKeys) {
            ASSERT_TRUE(runTask(m_keyring->remove(name)));
        }
        m_folder = std::make_unique<QTemporaryDir>();
        if (withPairA) {
            LocalStorage storage(std::make_shared<PreferencesStore>(m_folder->path()), m_keyring);
            KeyManagementRepository keys(storage, nullptr);
            ASSERT_TRUE(runTask(keys.saveKeys(pairA().privateKey, pairA().publicKey)));
        }
    }

    struct Replacement {
        KeySaveResult result;
        // The pair as this run reads it right after the save.
        std::optional<RsaPublicKey> pairedPublicKey;
    };

    // Stores pair B through stores that follow the script.
    Replacement replaceWithB(const std::shared_ptr<StoreScript>& script) {
        LocalStorage storage(std::make_shared<test::ScriptedPreferencesStore>(m_folder->path(), script),
                             std::make_shared<test::ScriptedSecretStore>(m_keyring, script));
        KeyManagementRepository keys(storage, nullptr);
        Replacement replacement;
        replacement.result = runTask(keys.storeKeys(pairB().privateKey, pairB().publicKey));
        replacement.pairedPublicKey = runTask(keys.getPairedPublicKey());
        return replacement;
    }

    // The writes and removals of a replacement that nothing disturbs.
    int writesOfAReplacement(bool withPairA) {
        startOver(withPairA);
        const auto script = std::make_shared<StoreScript>();
        EXPECT_TRUE(replaceWithB(script).result.saved());
        return int(script->log().size());
    }

    // What the next start finds: the expected pair whole (nullptr: none), and the containers made
    // for A, when A was stored, and for the expected pair open.
    void expectOnNextStart(const RsaKeyPair* expected, bool aWasStored) {
        LocalStorage storage(std::make_shared<PreferencesStore>(m_folder->path()), m_keyring);
        KeyManagementRepository keys(storage, nullptr);
        if (expected == nullptr) {
            EXPECT_EQ(runTask(keys.getPrivateKey()), std::nullopt);
            EXPECT_EQ(runTask(keys.getPairedPublicKey()), std::nullopt);
            EXPECT_EQ(runTask(keys.exportKeyPair()), std::nullopt);
            return;
        }
        EXPECT_EQ(runTask(keys.getPrivateKey()), expected->privateKey);
        EXPECT_EQ(runTask(keys.getPairedPublicKey()), expected->publicKey);
        const std::optional<QString> backup = runTask(keys.exportKeyPair());
        ASSERT_TRUE(backup);
        const RsaKeyPair exported = KeyManagementRepository::readBackup(*backup);
        EXPECT_EQ(exported.privateKey, expected->privateKey);
        EXPECT_EQ(exported.publicKey, expected->publicKey);

        const std::vector<RsaPrivateKey> decryptionKeys = runTask(keys.getDecryptionKeys());
        for (const RsaKeyPair* pair : {aWasStored ? &pairA() : expected, expected}) {
            const Bytes container = writePublicKeyContainer(diary, pair->publicKey);
            EXPECT_EQ(NoctaRepository().parseNoctaV4WithAnyKey(container, decryptionKeys), diary);
        }
    }

    void replaceUnderEveryFault(bool withPairA);

    std::shared_ptr<SecretStore> m_keyring = std::make_shared<KeychainSecretStore>(
        QStringLiteral("Dormelo Decoder Tool Fault Test ") + QUuid::createUuid().toString(QUuid::Id128));
    std::unique_ptr<QTemporaryDir> m_folder;
};

std::vector<Fault> everyFault(int writes) {
    std::vector<Fault> faults;
    for (int n = 1; n <= writes; ++n) {
        faults.push_back({FaultKind::refuseOne, n});
        faults.push_back({FaultKind::refuseFrom, n});
    }
    for (int n = 0; n <= writes; ++n) {
        faults.push_back({FaultKind::killAfter, n});
    }
    return faults;
}

// Stores pair B over pair A (or over nothing) once for every fault.
void KeyReplacement::replaceUnderEveryFault(bool withPairA) {
    const int writes = writesOfAReplacement(withPairA);
    ASSERT_GE(writes, 2) << "at least the public and the private record";
    const RsaKeyPair* before = withPairA ? &pairA() : nullptr;
    for (const Fault& fault : everyFault(writes)) {
        ASSERT_NO_FATAL_FAILURE(startOver(withPairA));
        const auto script = std::make_shared<StoreScript>();
        fault.applyTo(*script);
        const Replacement replacement = replaceWithB(script);
        SCOPED_TRACE(fault.name() + ": " + script->log().join(QStringLiteral(", ")).toStdString());

        const bool committed = script->applied(QStringLiteral("secret write private_key"));
        const RsaKeyPair* expected = committed ? &pairB() : before;
        if (fault.kind != FaultKind::killAfter) {
            EXPECT_EQ(replacement.result.saved(), committed);
            EXPECT_EQ(replacement.result.previousPairKept, !committed && withPairA)
                << "the failure message says whether the pair stays";
            EXPECT_EQ(replacement.pairedPublicKey,
                      expected != nullptr ? std::optional(expected->publicKey) : std::nullopt)
                << "in the same run";
        }
        expectOnNextStart(expected, withPairA);
    }
}

TEST_F(KeyReplacement, TheOldPairOrTheNewOneIsWholeAfterAnyRefusedWriteOrKill) {
    replaceUnderEveryFault(true);
}

TEST_F(KeyReplacement, AFirstPairIsWholeOrAbsentAfterAnyRefusedWriteOrKill) {
    replaceUnderEveryFault(false);
}

} // namespace
} // namespace dormelo
