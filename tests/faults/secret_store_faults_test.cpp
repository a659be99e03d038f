// A keyring that refuses the n-th write, read or removal, or keeps a write damaged, and a process
// killed after the n-th change of the keyring: the next start reads exactly the value from before
// or exactly the one written, never a mix of both and never nothing.
#include "platform/secret_store.h"
#include "support/qstring_printer.h"
#include "support/run_task.h"
#include "support/scripted_keyring_entries.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dormelo {
namespace {

using test::runTask;
using test::ScriptedKeyringEntries;

const QString service = QStringLiteral("Dormelo Decoder Tool");
const QString name = QStringLiteral("private_key");

enum class Format { current, installedVersion };

struct Before {
    const char* label;
    std::optional<QString> value;
    Format format = Format::current;
};

// A long value takes two parts, the long replacement three, so that a mix of parts shows.
const Before befores[] = {
    {"nothing", std::nullopt},
    {"a short value", QStringLiteral("token A")},
    {"a long value", QString(5000, u'a')},
    {"a short value of an installed version", QStringLiteral("token A"), Format::installedVersion},
    {"a long value of an installed version", QString(5000, u'a'), Format::installedVersion},
};

const std::pair<const char*, QString> replacements[] = {
    {"a short value", QStringLiteral("token B")},
    {"a long value", QString(6000, u'b')},
};

struct Counts {
    int writes = 0;
    int removals = 0;
    int reads = 0;
    int changes = 0;
};

class SecretStoreFaults : public ::testing::Test {
protected:
    // Over the format of every installed version, Linux's bare names included.
    KeychainSecretStore storeOfTheTool() const {
        return {m_keyring, service, KeychainSecretStore::BareNames::ofInstalledVersions};
    }

    // The keyring as an earlier run of the tool left it.
    void store(const Before& before) {
        m_keyring = std::make_shared<ScriptedKeyringEntries>();
        if (before.value) {
            const bool written =
                before.format == Format::current
                    ? runTask(storeOfTheTool().write(name, *before.value))
                    : runTask(test::writeAsInstalledVersion(*m_keyring, name, *before.value));
            ASSERT_TRUE(written);
        }
        m_keyring->restart();
    }

    bool write(const QString& value) { return runTask(storeOfTheTool().write(name, value)); }
    std::optional<QString> read() { return runTask(storeOfTheTool().read(name)); }

    std::optional<QString> readAtNextStart() {
        m_keyring->restart();
        return read();
    }

    [[nodiscard]] Counts counts() const {
        return {m_keyring->writes(), m_keyring->removals(), m_keyring->reads(), m_keyring->changes()};
    }

    // The entries that installed versions read.
    [[nodiscard]] QMap<QString, QString> bareEntries() const {
        QMap<QString, QString> bare;
        for (auto it = m_keyring->entries().cbegin(); it != m_keyring->entries().cend(); ++it) {
            if (!it.key().startsWith(service + u'/')) {
                bare.insert(it.key(), it.value());
            }
        }
        return bare;
    }

    // Every replacement of every value from before, with the keyring operations it takes when
    // nothing fails.
    template <typename Check>
    void forEachReplacement(Check check) {
        for (const Before& before : befores) {
            for (const auto& [label, replacement] : replacements) {
                SCOPED_TRACE(std::string(before.label) + " replaced by " + label);
                store(before);
                ASSERT_TRUE(write(replacement));
                const Counts taken = counts();
                ASSERT_EQ(readAtNextStart(), replacement);
                check(before, replacement, taken);
            }
        }
    }

    std::shared_ptr<ScriptedKeyringEntries> m_keyring;
};

TEST_F(SecretStoreFaults, KeyringRefusesTheNthWriteOfAReplacementAndTheOldValueStaysIntact) {
    forEachReplacement([this](const Before& before, const QString& replacement, const Counts& taken) {
        for (int n = 1; n <= taken.writes; ++n) {
            store(before);
            const QMap<QString, QString> entriesBefore = m_keyring->entries();
            m_keyring->failWrite(n);
            EXPECT_FALSE(write(replacement)) << "write " << n;
            // Parts written before a refused part are taken away again. Those of a refused header
            // stay: the keyring may have kept the header all the same.
            if (n < taken.writes) {
                EXPECT_EQ(m_keyring->entries().keys(), entriesBefore.keys()) << "write " << n;
            }
            EXPECT_EQ(readAtNextStart(), before.value) << "write " << n;
        }
    });
}

TEST_F(SecretStoreFaults, KeyringRefusesTheNthRemovalAfterAReplacementAndTheNewValueStaysIntact) {
    forEachReplacement([this](const Before& before, const QString& replacement, const Counts& taken) {
        for (int n = 1; n <= taken.removals; ++n) {
            store(before);
            m_keyring->failRemoval(n);
            EXPECT_TRUE(write(replacement)) << "removal " << n;
            EXPECT_EQ(readAtNextStart(), replacement) << "removal " << n;
        }
    });
}

TEST_F(SecretStoreFaults, ProcessKilledAfterTheNthChangeOfAReplacementLeavesTheOldOrTheNewValueWhole) {
    forEachReplacement([this](const Before& before, const QString& replacement, const Counts& taken) {
        for (int n = 0; n <= taken.changes; ++n) {
            store(before);
            m_keyring->killAfterChanges(n);
            (void)write(replacement);
            // The writes come first and the last one switches to the new value.
            EXPECT_EQ(readAtNextStart(), n < taken.writes ? before.value : std::optional(replacement))
                << "killed after change " << n;
        }
    });
}

TEST_F(SecretStoreFaults, MoveFromTheBareNameThatFailsAtAnyStepLeavesTheOldEntryReadable) {
    // What the read that moves the value gives its caller.
    enum class Answer { theValue, theValueOrNothing, noneSinceKilled };
    const struct {
        const char* label;
        void (ScriptedKeyringEntries::*script)(int);
        int Counts::*positions;
        int first;
        Answer answer;
        bool keepsOldEntry;
    } faults[] = {
        {"write refused", &ScriptedKeyringEntries::failWrite, &Counts::writes, 1, Answer::theValue, true},
        {"write kept damaged", &ScriptedKeyringEntries::damageWrite, &Counts::writes, 1, Answer::theValue,
         true},
        {"read refused", &ScriptedKeyringEntries::failRead, &Counts::reads, 1, Answer::theValueOrNothing,
         true},
        {"removal refused", &ScriptedKeyringEntries::failRemoval, &Counts::removals, 1, Answer::theValue,
         false},
        {"killed after the change", &ScriptedKeyringEntries::killAfterChanges, &Counts::changes, 0,
         Answer::noneSinceKilled, false},
    };
    for (const Before& before : befores) {
        if (before.format != Format::installedVersion) {
            continue;
        }
        store(before);
        ASSERT_EQ(read(), before.value) << before.label;
        const Counts taken = counts();
        ASSERT_TRUE(bareEntries().isEmpty()) << before.label;

        for (const auto& fault : faults) {
            for (int n = fault.first; n <= taken.*fault.positions; ++n) {
                SCOPED_TRACE(std::string(before.label) + ", " + fault.label + " " + std::to_string(n));
                store(before);
                const QMap<QString, QString> oldEntries = m_keyring->entries();
                (m_keyring.get()->*fault.script)(n);
                const std::optional<QString> value = read();
                if (fault.answer == Answer::theValue) {
                    EXPECT_EQ(value, before.value);
                } else if (fault.answer == Answer::theValueOrNothing && value) {
                    EXPECT_EQ(value, before.value);
                }
                if (fault.keepsOldEntry) {
                    EXPECT_EQ(bareEntries(), oldEntries);
                }
                EXPECT_EQ(readAtNextStart(), before.value);
            }
        }
    }
}

} // namespace
} // namespace dormelo
