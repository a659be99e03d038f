/*
 * Exercises PreferencesStore against real files below a temporary folder. The fixture builds the
 * path of preferences.json and writes or parses that file behind the store's back, while the tests
 * drive the store's coroutines to their end with runTask. Together they pin down one life cycle:
 * the file is loaded on first use, entries are found under the prefix "dormelo.", later reads are
 * answered from memory, and set and remove write back to disk. Trouble while loading surfaces as
 * an exception, trouble while writing as a result of false. A test that needs a second run of the
 * program simply builds another store on the same folder.
 */
#include "core/errors.h"
#include "platform/preferences_store.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

class PreferencesStoreTest : public ::testing::Test {
protected:
    // Two levels that do not exist at the start of a test, so whoever writes first, writeFile or
    // the store, has to create the whole path.
    QString folder() const { return m_dir.path() + QStringLiteral("/Halvren GmbH/Dormelo Decoder Tool"); }
    QString file() const { return folder() + QStringLiteral("/preferences.json"); }

    // Replaces the file as another program would, without the store noticing. WriteOnly truncates,
    // so nothing of an earlier, longer content remains.
    void writeFile(const QByteArray& content) const {
        QDir().mkpath(folder());
        QFile f(file());
        // A fatal assertion leaves only this helper, not the test that called it. It also requires
        // a function returning void, which is why readFile uses EXPECT_TRUE instead.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Parses the file rather than returning its text, so comparisons do not depend on key order or
    // white space. Content that is not JSON makes parse throw, which fails the test.
    nlohmann::json readFile() const {
        QFile f(file());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return nlohmann::json::parse(f.readAll().toStdString());
    }

    // GoogleTest builds a new fixture for each test, so tests share no files. The folder is
    // deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST(PreferencesStoreNames, FolderNamesAreSanitised) {
    // Each of the nine reserved characters becomes one underscore, so "a<b" turns into "a_b" and
    // the length stays the same. Dots and spaces are dropped from the end only, in whatever order
    // they alternate, and a name of 300 characters keeps its first 255.
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("Halvren GmbH"), QStringLiteral("Halvren GmbH")},
        {"reserved characters", QStringLiteral("a<b>c:d\"e/f\\g|h?i*j"),
         QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {"trailing dots and spaces", QStringLiteral("Tool . . "), QStringLiteral("Tool")},
        {"inner dots kept", QStringLiteral("v1.2 Tool"), QStringLiteral("v1.2 Tool")},
        {"cut to 255", QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreferencesStore::sanitizeFolderName(c.input), c.expected) << c.name;
    }
}

TEST(PreferencesStoreNames, DefaultFolderIsCompanyThenProduct) {
    // Only the end is compared, as the folder in front of it depends on the platform and the user.
    EXPECT_TRUE(
        PreferencesStore::defaultFolder().endsWith(QStringLiteral("/Halvren GmbH/Dormelo Decoder Tool")));
}

TEST_F(PreferencesStoreTest, StartsEmptyWhenTheFileHoldsNoObject) {
    // All four contents count as "no preferences yet" and raise no error, unlike the broken files
    // further below. An absent content means no file at all, an empty QByteArray a file of zero
    // bytes.
    const struct {
        const char* name;
        std::optional<QByteArray> content;
    } cases[] = {
        {"missing file", std::nullopt},
        {"empty file", QByteArray()},
        {"JSON array", QByteArray("[\"dormelo.settings\"]")},
        {"JSON string", QByteArray("\"dormelo.settings\"")},
    };
    for (const auto& c : cases) {
        // The cases share one folder, so the file written by the previous case has to go first. In
        // the first round there is nothing to remove.
        QFile::remove(file());
        if (c.content) {
            writeFile(*c.content);
        }
        PreferencesStore store(folder());
        EXPECT_EQ(test::runTask(store.get(QStringLiteral("settings"))), std::nullopt) << c.name;
        // The first write replaces whatever was there.
        EXPECT_TRUE(test::runTask(store.set(QStringLiteral("settings"), QStringLiteral("{}")))) << c.name;
        // The stored value is the two-character text {} as a JSON string, not a nested object: the
        // store treats values as plain text.
        EXPECT_EQ(readFile(), nlohmann::json({{"dormelo.settings", "{}"}})) << c.name;
    }
}

TEST_F(PreferencesStoreTest, CreatesItsFolderOnFirstUse) {
    PreferencesStore store(folder());
    EXPECT_EQ(test::runTask(store.get(QStringLiteral("client"))), std::nullopt);
    // Even a read creates the folder, but the file appears only with the first write.
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(PreferencesStoreTest, ReadsOnlyPrefixedEntriesAndKeepsTheOthers) {
    // One entry of each kind: without a prefix, with a foreign prefix, with the store's own
    // prefix, and with that prefix but a number as its value.
    writeFile(R"({"settings":"bare","flutter.client":"other","dormelo.client":"mine","dormelo.n":5})");
    PreferencesStore store(folder());
    EXPECT_EQ(test::runTask(store.get(QStringLiteral("settings"))), std::nullopt);
    EXPECT_EQ(test::runTask(store.get(QStringLiteral("client"))), QStringLiteral("mine"));
    // A value that is not a string reads as absent, yet the removal below must still write it back
    // unchanged.
    EXPECT_EQ(test::runTask(store.get(QStringLiteral("n"))), std::nullopt);

    EXPECT_TRUE(test::runTask(store.remove(QStringLiteral("client"))));
    EXPECT_EQ(readFile(),
              nlohmann::json::parse(R"({"settings":"bare","flutter.client":"other","dormelo.n":5})"));
}

TEST_F(PreferencesStoreTest, WritesSurviveANewRunTextForText) {
    // Backslashes, quotes and an umlaut all need escaping or encoding in JSON, so a slip in either
    // direction would change this text.
    const QString folderWithBackslashes = QStringLiteral(R"(C:\Users\Ärztin\Exporte "neu")");
    {
        PreferencesStore store(folder());
        EXPECT_TRUE(test::runTask(store.set(QStringLiteral("settings"), folderWithBackslashes)));
        EXPECT_TRUE(test::runTask(store.set(QStringLiteral("client"), QStringLiteral("{}"))));
        EXPECT_TRUE(test::runTask(store.remove(QStringLiteral("client"))));
        // Removing a key that was never stored counts as success.
        EXPECT_TRUE(test::runTask(store.remove(QStringLiteral("never-stored"))));
    }
    // A new store has nothing in memory, so both answers below come from the file.
    PreferencesStore nextRun(folder());
    EXPECT_EQ(test::runTask(nextRun.get(QStringLiteral("settings"))), folderWithBackslashes);
    EXPECT_EQ(test::runTask(nextRun.get(QStringLiteral("client"))), std::nullopt);
}

TEST_F(PreferencesStoreTest, ReadsTheFileOnlyOncePerRun) {
    PreferencesStore store(folder());
    EXPECT_TRUE(test::runTask(store.set(QStringLiteral("a"), QStringLiteral("1"))));
    // Changes the file after the store has loaded it. The old value in the next line shows that
    // get answers from memory.
    writeFile(R"({"dormelo.a":"changed by another copy"})");
    EXPECT_EQ(test::runTask(store.get(QStringLiteral("a"))), QStringLiteral("1"));
}

TEST_F(PreferencesStoreTest, InvalidFileFailsEveryLoadUntilItIsMended) {
    const struct {
        const char* name;
        std::function<void()> damage;
        // True when the content cannot be parsed and FormatException is due, false when the file
        // cannot be read and FileSystemException is due.
        bool isFormat;
    } cases[] = {
        {"not JSON", [this] { writeFile("{\"dormelo.a\":"); }, true},
        {"invalid UTF-8", [this] { writeFile("{\"dormelo.a\":\"\xff\"}"); }, true},
        {"number beyond double", [this] { writeFile("{\"dormelo.a\":\"x\",\"b\":1e999}"); }, true},
        {"unreadable",
         [this] {
             // Puts a folder where the file should be. Opening it fails for any user, whereas
             // removed permissions would not stop root.
             QFile::remove(file());
             QDir().mkpath(file());
         },
         false},
    };
    for (const auto& c : cases) {
        c.damage();
        PreferencesStore store(folder());
        // Two attempts, because a failed load must not be remembered as an empty store. Otherwise
        // the second set would succeed and overwrite a file the user might still repair.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                test::runTask(store.set(QStringLiteral("a"), QStringLiteral("1")));
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const FormatException&) {
                EXPECT_TRUE(c.isFormat) << c.name;
            } catch (const FileSystemException&) {
                EXPECT_FALSE(c.isFormat) << c.name;
            }
        }
        // The next call loads again and finds the mended file.
        QDir(file()).removeRecursively();
        // Deletes the plain file of the first three cases; the folder of the "unreadable" case is
        // already gone after the line above.
        QFile::remove(file());
        writeFile(R"({"dormelo.a":"mended"})");
        // The same store object recovers, without a restart.
        EXPECT_EQ(test::runTask(store.get(QStringLiteral("a"))), QStringLiteral("mended")) << c.name;
    }
}

TEST_F(PreferencesStoreTest, FailedWritesReportFalseButKeepTheValueInMemory) {
    // A plain file used as a parent folder, so that no folder can be created below it.
    QFile blocker(m_dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The second path comes to 261 characters whatever the temporary folder is called: with 20
    // characters for that folder it is 20 + 1 + 240.
    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"folder unknown", QString()},
        {"folder path of 261 characters",
         m_dir.path() + QLatin1Char('/') + QString(260 - m_dir.path().size(), QLatin1Char('x'))},
        {"folder is a file", blocker.fileName() + QStringLiteral("/Dormelo Decoder Tool")},
    };
    for (const auto& c : cases) {
        PreferencesStore store(c.folder);
        // A failed write is reported by the result and not thrown, and the value stays usable for
        // the rest of the run. The same holds for remove, which forgets the value in memory
        // although it returns false.
        EXPECT_FALSE(test::runTask(store.set(QStringLiteral("settings"), QStringLiteral("kept")))) << c.name;
        EXPECT_EQ(test::runTask(store.get(QStringLiteral("settings"))), QStringLiteral("kept")) << c.name;
        EXPECT_FALSE(test::runTask(store.remove(QStringLiteral("settings")))) << c.name;
        EXPECT_EQ(test::runTask(store.get(QStringLiteral("settings"))), std::nullopt) << c.name;
    }
    // Index 1 is the case with the long path, so the order of the table matters here. The store
    // must refuse that path before creating the folder.
    EXPECT_FALSE(QDir(cases[1].folder).exists());
}

} // namespace
} // namespace dormelo
