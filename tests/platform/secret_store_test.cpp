// The store's splitting and naming over keyring entries in memory, then against the session's real
// keyring.
#include "platform/secret_store.h"
#include "support/qstring_printer.h"
#include "support/run_task.h"
#include "support/scripted_keyring_entries.h"

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <string>
#ifdef Q_OS_WIN
#include <windows.h>
// wincred.h needs windows.h before it.
#include <wincred.h>
#endif

namespace dormelo {
namespace {

TEST(SecretStoreParts, SplitsOnCharacterBoundariesWithinTheByteLimit) {
    const QString euro = QStringLiteral("€");                   // three bytes
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, a surrogate pair
    // The limit counts UTF-8 bytes while QString counts UTF-16 units. With a limit of 4, "a" and
    // the first euro sign fill one part (1 + 3) and the second euro sign starts another. "a" and
    // the clef would need 5 bytes, so the clef gets a part of its own. An empty value gives one
    // empty part rather than an empty list.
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

// Builds a text whose pieces differ from each other, so that lost or swapped parts show up in a
// comparison. Every 97th character is a running digit: index 0 holds 0, index 97 holds 1, index
// 194 holds 2, and after 9 the digits start again at index 970.
QString longValue(int length, QChar fill) {
    QString value;
    for (int i = 0; i < length; ++i) {
        value += i % 97 == 0 ? QChar(QLatin1Char('0' + (i / 97) % 10)) : fill;
    }
    return value;
}

// The names under which the store keeps its values, over keyring entries in memory.
TEST(SecretStoreEntries, EveryEntryIsNamedAfterTheToolAndAReplacementLeavesNoOtherEntry) {
    const QString service = QStringLiteral("Dormelo Decoder Tool");
    const QString name = QStringLiteral("private_key");
    // An entry name is the service, a slash and the name of the value. Parts of a long value have
    // names that begin with the same text.
    const QString entry = service + QStringLiteral("/private_key");
    const struct {
        const char* label;
        QString value;
        // True when the starting value is written below the store in the layout of installed
        // versions, false when the store writes it itself.
        bool ofInstalledVersion;
    } befores[] = {
        {"short", QStringLiteral("token A"), false},
        {"long", longValue(5000, u'a'), false},
        {"short of an installed version", QStringLiteral("token A"), true},
        {"long of an installed version", longValue(5000, u'a'), true},
    };
    const struct {
        const char* label;
        QString value;
        // How many entries the keyring may hold after the replacement, leftovers of the earlier
        // value included.
        int entries;
    } replacements[] = {
        {"short", QStringLiteral("token B"), 1},
        {"long", longValue(6000, u'b'), 4}, // the header and three parts
    };
    // Four starting values times two replacements give eight rounds, each with a keyring of its
    // own, so that a leftover can only come from its own round.
    for (const auto& before : befores) {
        for (const auto& replacement : replacements) {
            SCOPED_TRACE(std::string(before.label) + " replaced by " + replacement.label);
            const auto keyring = std::make_shared<test::ScriptedKeyringEntries>();
            // Passing BareNames here makes the test independent of bareNamesHere, the setting of
            // the platform it runs on.
            KeychainSecretStore store(keyring, service, KeychainSecretStore::BareNames::ofInstalledVersions);
            ASSERT_EQ(store.entryName(name), entry);
            ASSERT_TRUE(before.ofInstalledVersion
                            ? test::runTask(test::writeAsInstalledVersion(*keyring, name, before.value))
                            : test::runTask(store.write(name, before.value)));

            // Nothing was read before, so the write itself has to clear the bare names of an
            // installed version and cannot rely on a read having moved them.
            ASSERT_TRUE(test::runTask(store.write(name, replacement.value)));
            EXPECT_EQ(test::runTask(store.read(name)), replacement.value);
            // Asks for every key in the keyring, not just those the store would look up. A part of
            // the old value that was left behind raises the count.
            const QStringList names = keyring->entries().keys();
            EXPECT_EQ(names.size(), replacement.entries) << names.join(u' ').toStdString();
            for (const QString& stored : names) {
                // A bare "private_key" does not begin with the service, so an entry that was not
                // moved fails here.
                EXPECT_TRUE(stored.startsWith(entry)) << stored.toStdString();
            }

            ASSERT_TRUE(test::runTask(store.remove(name)));
            EXPECT_EQ(keyring->entries().keys(), QStringList());
        }
    }
}

TEST(SecretStoreEntries, ValuesOfInstalledVersionsMoveToTheNamesOfTheTool) {
    const QString service = QStringLiteral("Dormelo Decoder Tool");
    // One value that fits into a single entry and one that is split, as both layouts have to be
    // moved.
    for (const QString& value : {QStringLiteral("token A"), longValue(5000, u'a')}) {
        const auto keyring = std::make_shared<test::ScriptedKeyringEntries>();
        ASSERT_TRUE(
            test::runTask(test::writeAsInstalledVersion(*keyring, QStringLiteral("api_token"), value)));
        KeychainSecretStore store(keyring, service, KeychainSecretStore::BareNames::ofInstalledVersions);
        // The read does the moving: it returns the value and leaves it under the new names, which
        // the loop below checks.
        EXPECT_EQ(test::runTask(store.read(QStringLiteral("api_token"))), value);
        for (const QString& stored : keyring->entries().keys()) {
            EXPECT_TRUE(stored.startsWith(service + QStringLiteral("/api_token"))) << stored.toStdString();
        }
        // The second read has to find the value under the tool's name and must not write anything
        // again.
        keyring->restart();
        EXPECT_EQ(test::runTask(store.read(QStringLiteral("api_token"))), value);
        EXPECT_EQ(keyring->writes(), 0) << "moved once only";
    }
}

// Runs against the session's real keyring (scripts/with-test-env starts one).
class KeychainSecretStoreTest : public ::testing::Test {
protected:
    // A service of its own per test, so that runs never see each other's entries.
    const QString m_service = QStringLiteral("Dormelo Decoder Tool Test ") + QUuid::createUuid().toString();
    // Declared after m_service because members are initialised in the order of their declaration,
    // and both m_store and m_entries take the service from it.
    KeychainSecretStore m_store{m_service};
    // The entries as QtKeychain names them, below the store.
    QtKeychainEntries m_entries{m_service};

    // These three helpers run the store's coroutine to its end, so the tests can be written as
    // plain sequential steps.
    std::optional<QString> read(const QString& name) { return test::runTask(m_store.read(name)); }
    bool write(const QString& name, const QString& value) {
        return test::runTask(m_store.write(name, value));
    }
    bool remove(const QString& name) { return test::runTask(m_store.remove(name)); }

    // Asked of the keyring itself, past QtKeychain: the names of all entries of the service.
    QStringList storedNames() const {
#ifdef Q_OS_WIN
        // Credential Manager: QtKeychain's target name is the entry name, which starts with the service.
        QStringList names;
        DWORD count = 0;
        PCREDENTIALW* credentials = nullptr;
        // The trailing asterisk makes CredEnumerateW return every credential whose target name
        // begins with the service and a slash.
        const std::wstring filter = (m_service + QStringLiteral("/*")).toStdWString();
        // Tried again when it fails otherwise than by finding nothing: under Wine a listing fails
        // now and then while other programs change their credentials.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (CredEnumerateW(filter.c_str(), 0, &count, &credentials)) {
                for (DWORD i = 0; i < count; ++i) {
                    names.append(QString::fromWCharArray(credentials[i]->TargetName));
                }
                // The call returns the whole list as one block that belongs to the caller. The
                // names were copied above, so it can be released here.
                CredFree(credentials);
                break;
            }
            // Finding nothing is a regular answer, namely an empty list, and needs no further
            // attempt.
            if (GetLastError() == ERROR_NOT_FOUND) {
                break;
            }
            // Twenty attempts with 50 ms between them keep the retries to about one second of
            // waiting.
            Sleep(50);
        }
        // The keyring promises no order. Sorted names can be compared as a list.
        names.sort();
        return names;
#else
        QProcess tool;
        // secret-tool prints the attributes to its error output.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // QtKeychain stores the service in the attribute "server" and the entry name in "user".
        // The search therefore goes by the first and the loop below collects the second.
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), m_service});
        EXPECT_TRUE(tool.waitForFinished());
        QStringList names;
        const QString attribute = QStringLiteral("attribute.user = ");
        for (const QString& line : QString::fromUtf8(tool.readAll()).split(u'\n')) {
            // Other attributes, labels and the secrets themselves are printed too. Only the lines
            // with this prefix carry an entry name, which is the rest of the line.
            if (line.startsWith(attribute)) {
                names.append(line.mid(attribute.size()));
            }
        }
        names.sort();
        return names;
#endif
    }
};

TEST_F(KeychainSecretStoreTest, ValuesOfEveryLengthRoundTrip) {
    // The umlauts check that the limit is taken in bytes: 2000 characters, 21 of them digits, make
    // 1979 * 2 + 21 = 3979 bytes. The last value resembles the store's own header and must still
    // come back as ordinary text.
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
        // All cases use the same name, so each one also replaces the value of the case before it,
        // long by short and short by long.
        ASSERT_TRUE(write(QStringLiteral("private_key"), c.value)) << c.name;
        EXPECT_EQ(read(QStringLiteral("private_key")), c.value) << c.name;
    }
}

TEST_F(KeychainSecretStoreTest, EntriesAreNamedAfterTheToolAndLeaveNoStalePartsBehind) {
    const QString name = QStringLiteral("private_key");
    const QString entry = m_service + QStringLiteral("/private_key");
    // Counts the entries of the whole service and checks that each name begins with the tool's
    // entry name. The count catches leftovers, the prefix catches bare names.
    const auto namesStartWithEntry = [&](int count) {
        const QStringList names = storedNames();
        EXPECT_EQ(names.size(), count) << names.join(u' ').toStdString();
        for (const QString& stored : names) {
            EXPECT_TRUE(stored.startsWith(entry)) << stored.toStdString();
        }
    };
    ASSERT_TRUE(write(name, longValue(6000, QLatin1Char('a'))));
    EXPECT_EQ(read(name), longValue(6000, QLatin1Char('a')));
    // The header and three parts. The counts in these tests fit a limit of at least 2500 and less
    // than 3000 bytes per part: 6000 bytes take three parts, 5000 and 3000 take two.
    namesStartWithEntry(4);
    // Looks below the store: the bare name holds nothing, and the entry with the full name holds
    // the header instead of the value.
    EXPECT_EQ(test::runTask(m_entries.read(name)).value, std::nullopt);
    EXPECT_TRUE(test::runTask(m_entries.read(entry))
                    .value.value_or(QString())
                    .startsWith(QLatin1String(KeychainSecretStore::partHeader)));

    ASSERT_TRUE(write(name, longValue(3000, QLatin1Char('b'))));
    EXPECT_EQ(read(name), longValue(3000, QLatin1Char('b')));
    // The header and two parts. The third part of the longer value must be deleted, since the new
    // header no longer leads to it.
    namesStartWithEntry(3);

    ASSERT_TRUE(write(name, QStringLiteral("short")));
    EXPECT_EQ(read(name), QStringLiteral("short"));
    // A value that fits into one entry is stored directly under the name, without a header, and
    // all earlier parts are gone.
    EXPECT_EQ(storedNames(), QStringList{entry});

    // Makes the value long again so that remove has several entries to delete.
    ASSERT_TRUE(write(name, longValue(5000, QLatin1Char('c'))));
    ASSERT_TRUE(remove(name));
    EXPECT_EQ(storedNames(), QStringList());
}

TEST_F(KeychainSecretStoreTest, MissingEntriesAreNothingAndRemoveQuietly) {
    EXPECT_EQ(read(QStringLiteral("api_token")), std::nullopt);
    // Nothing to remove is a success, not a failure.
    EXPECT_TRUE(remove(QStringLiteral("api_token")));
}

TEST_F(KeychainSecretStoreTest, AValueWithAMissingPartIsNothing) {
    const QString name = QStringLiteral("private_key");
    ASSERT_TRUE(write(name, longValue(5000, QLatin1Char('d'))));
    // Part names contain their number, which picks out exactly one entry of the split value.
    const QStringList parts = storedNames().filter(QStringLiteral(".part2"));
    ASSERT_EQ(parts.size(), 1);
    // Deletes the part below the store, so the header still announces it.
    ASSERT_TRUE(test::runTask(m_entries.remove(parts.first())));
    // The value is given up as a whole. Returning the remaining parts would hand out a truncated
    // key.
    EXPECT_EQ(read(name), std::nullopt);
}

// A bare name is the tool's only where installed versions wrote under it; on Windows it may be any
// program's, and the tool's own value there lies under its own name only.
TEST_F(KeychainSecretStoreTest, AnEntryUnderABareNameIsTakenOnlyWhereInstalledVersionsWroteThere) {
    // Unique because on Windows the entry name is the whole target name: a bare name is shared by
    // all programs there and is not kept apart by the test's service.
    const QString name = QStringLiteral("token_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString other = QStringLiteral("the value of another program");
    ASSERT_TRUE(test::runTask(m_entries.write(name, other)));
    if (KeychainSecretStore::bareNamesHere == KeychainSecretStore::BareNames::notTheTools) {
        EXPECT_EQ(read(name), std::nullopt);
        ASSERT_TRUE(write(name, QStringLiteral("own")));
        EXPECT_EQ(read(name), QStringLiteral("own"));
        ASSERT_TRUE(remove(name));
        // The store has read, written and removed under the same name by now, and the foreign
        // entry must have survived all three.
        EXPECT_EQ(test::runTask(m_entries.read(name)).value, other) << "another program's entry was touched";
        // The store leaves this entry alone, so the test has to clean it up itself.
        EXPECT_TRUE(test::runTask(m_entries.remove(name)));
    } else {
        // Here a bare name counts as the tool's own, so the read returns the value and moves it.
        EXPECT_EQ(read(name), other);
        EXPECT_EQ(test::runTask(m_entries.read(name)).value, std::nullopt) << "not moved";
        EXPECT_TRUE(remove(name));
    }
    EXPECT_EQ(storedNames(), QStringList());
}

#ifndef Q_OS_WIN
// Windows has no installed version, and its bare names would be every program's.
TEST_F(KeychainSecretStoreTest, ValuesOfInstalledVersionsMoveAndAreRemovedUnderTheirBareNames) {
    const QString token = QStringLiteral(R"({"token":"abc","storedAt":"12/15/2026"})");
    const QString record = longValue(5000, QLatin1Char('Q'));
    ASSERT_TRUE(test::runTask(test::writeAsInstalledVersion(m_entries, QStringLiteral("api_token"), token)));
    ASSERT_TRUE(
        test::runTask(test::writeAsInstalledVersion(m_entries, QStringLiteral("private_key"), record)));
    // One entry for the token and three for the record, its header and two parts.
    ASSERT_EQ(storedNames().size(), 4);

    EXPECT_EQ(read(QStringLiteral("api_token")), token);
    EXPECT_EQ(read(QStringLiteral("private_key")), record);
    const QStringList names = storedNames();
    EXPECT_EQ(names.size(), 4) << names.join(u' ').toStdString();
    for (const QString& stored : names) {
        EXPECT_TRUE(stored.startsWith(m_service + u'/')) << stored.toStdString();
    }
    // A new store has seen none of the earlier calls, so this proves that the moved record is
    // complete in the keyring.
    EXPECT_EQ(test::runTask(KeychainSecretStore(m_service).read(QStringLiteral("private_key"))), record);

    // An entry of an installed version that was never read goes with its name.
    ASSERT_TRUE(
        test::runTask(test::writeAsInstalledVersion(m_entries, QStringLiteral("private_key"), record)));
    // The record now exists twice, under its new names and under its bare ones. One remove has to
    // delete both, or the read at the end would find the bare copy and bring it back.
    EXPECT_TRUE(remove(QStringLiteral("private_key")));
    EXPECT_TRUE(remove(QStringLiteral("api_token")));
    EXPECT_EQ(storedNames(), QStringList());
    EXPECT_EQ(read(QStringLiteral("private_key")), std::nullopt);
}
#endif

} // namespace
} // namespace dormelo
