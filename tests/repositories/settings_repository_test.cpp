/*
 * Checks how the settings record is written to and read from the "settings" entry of LocalStorage.
 * Tests save through the repository and compare the raw JSON, or plant raw JSON and see what the
 * repository makes of it. An absent folder, an empty one and a damaged record must stay
 * distinguishable throughout.
 */
#include "core/errors.h"
#include "repositories/settings_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;

class SettingsRepositoryTest : public ::testing::Test {
protected:
    // The folder comes first, since m_storage is built on its path and m_repository on m_storage.
    QTemporaryDir m_dir;
    LocalStorage m_storage{std::make_shared<PreferencesStore>(m_dir.path()),
                           std::make_shared<InMemorySecretStore>()};
    SettingsRepository m_repository{m_storage};
};

TEST_F(SettingsRepositoryTest, WithoutEntryGivesTheDefaultAndSavesItAsNull) {
    const Settings settings = runTask(m_repository.get());
    EXPECT_EQ(settings, Settings{});
    runTask(m_repository.save(settings));
    // An absent folder is written as an explicit null; the member is not left out.
    EXPECT_EQ(runTask(m_storage.get("settings")), QStringLiteral(R"({"defaultExportFilePath":null})"));
}

TEST_F(SettingsRepositoryTest, FoldersRoundTripThroughTheFile) {
    const struct {
        const char* name;
        std::optional<QString> folder;
        QString stored;
    } cases[] = {
        {"windows path", QStringLiteral(R"(C:\Users\Dr. Müller\Exporte)"),
         QStringLiteral(R"({"defaultExportFilePath":"C:\\Users\\Dr. Müller\\Exporte"})")},
        {"empty text differs from absent", QString(""), QStringLiteral(R"({"defaultExportFilePath":""})")},
        {"absent", std::nullopt, QStringLiteral(R"({"defaultExportFilePath":null})")},
    };
    for (const auto& c : cases) {
        const Settings current = runTask(m_repository.get());
        runTask(m_repository.save(current.copyWith([&] { return c.folder; })));
        EXPECT_EQ(runTask(m_storage.get("settings")), c.stored) << c.name;
        // A later run reads the file afresh.
        LocalStorage nextRun(std::make_shared<PreferencesStore>(m_dir.path()),
                             std::make_shared<InMemorySecretStore>());
        EXPECT_EQ(runTask(SettingsRepository(nextRun).get()).defaultExportFilePath, c.folder) << c.name;
    }
}

TEST_F(SettingsRepositoryTest, ReadsRecordsOfOtherShapes) {
    const struct {
        const char* name;
        QString stored;
        std::optional<QString> folder;
    } cases[] = {
        {"member missing", "{}", std::nullopt},
        {"other members ignored", R"({"theme":"dark","defaultExportFilePath":"/srv"})", "/srv"},
    };
    // Planted through m_storage, as save would not write such shapes. A missing member reads like
    // null, and unknown members do not disturb the known one.
    for (const auto& c : cases) {
        ASSERT_TRUE(runTask(m_storage.set("settings", c.stored)));
        EXPECT_EQ(runTask(m_repository.get()).defaultExportFilePath, c.folder) << c.name;
    }
}

TEST_F(SettingsRepositoryTest, DamagedRecordsFailWithTheirKindOfError) {
    // Text that cannot be parsed is a FormatException, even if the fault is a number in an
    // unrelated member such as "zoom". Valid JSON of the wrong shape is a TypeError.
    const struct {
        const char* name;
        QString stored;
        bool isFormat;
    } cases[] = {
        {"not JSON", "defaultExportFilePath=/srv", true},
        {"truncated JSON", R"({"defaultExportFilePath":)", true},
        {"number beyond double", R"({"defaultExportFilePath":"/srv","zoom":1e999})", true},
        {"array", R"(["/srv"])", false},
        {"folder is a number", R"({"defaultExportFilePath":5})", false},
        {"folder is an object", R"({"defaultExportFilePath":{}})", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(runTask(m_storage.set("settings", c.stored)));
        // EXPECT_THROW needs its exception type at compile time, so the flag picks between two
        // calls.
        if (c.isFormat) {
            EXPECT_THROW(runTask(m_repository.get()), FormatException) << c.name;
        } else {
            EXPECT_THROW(runTask(m_repository.get()), TypeError) << c.name;
        }
    }
}

TEST(Settings, CopyWithTakesWhatTheGetterYields) {
    const Settings withFolder{QStringLiteral("/srv")};
    EXPECT_EQ(withFolder.copyWith([] { return std::optional<QString>(); }), Settings{});
    EXPECT_EQ(Settings{}.copyWith([] { return std::optional(QStringLiteral("/a")); }), Settings{"/a"});
    // Passing no getter keeps the folder, whereas a getter that yields nothing clears it. A plain
    // optional argument could not tell these two apart.
    EXPECT_EQ(withFolder.copyWith({}), withFolder);
    EXPECT_NE(Settings{QString("")}, Settings{});
}

} // namespace
} // namespace dormelo
