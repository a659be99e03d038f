// A preferences folder that cannot be written to: a settings write fails and the file from
// before stays exactly as it was.
#include "data_providers/local_storage.h"
#include "platform/preferences_store.h"
#include "repositories/settings_repository.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dormelo {
namespace {

// Root passes permission checks through CAP_DAC_OVERRIDE; without it in the effective set of this
// thread (the one that writes), a read-only folder is read-only for root as well.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        m_saved = capabilities();
        auto reduced = m_saved;
        reduced[0].effective &= ~(1U << CAP_DAC_OVERRIDE);
        apply(reduced);
    }
    ~WithoutPermissionOverride() { apply(m_saved); }

private:
    using Data = std::array<__user_cap_data_struct, 2>;
    static Data capabilities() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        Data data{};
        ::syscall(SYS_capget, &header, data.data());
        return data;
    }
    static void apply(Data data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, data.data());
    }
    Data m_saved;
};

bool canCreateFileIn(const QString& folder) {
    QFile probe(folder + QStringLiteral("/probe"));
    const bool created = probe.open(QIODevice::WriteOnly);
    if (created) {
        probe.remove();
    }
    return created;
}

TEST(ReadOnlyPreferencesFolder, SettingsWriteFailsAndThePreviousFileStaysIntact) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/preferences.json");
    const QByteArray before =
        R"({"dormelo.settings":"{\"defaultExportFilePath\":\"/home/arzt/Exporte\"}","dormelo.client":"{}"})";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    WithoutPermissionOverride readOnlyForRootToo;
    if (canCreateFileIn(dir.path())) {
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "the folder stays writable for this user";
    }

    LocalStorage storage(std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>());
    SettingsRepository settings(storage);
    EXPECT_EQ(test::runTask(settings.get()).defaultExportFilePath, QStringLiteral("/home/arzt/Exporte"));

    EXPECT_FALSE(test::runTask(storage.set(QStringLiteral("settings"), QStringLiteral("{}"))));
    test::runTask(settings.save(Settings{QStringLiteral("/home/arzt/Neu")}));
    // The value holds for this run, the file keeps the one from before.
    EXPECT_EQ(test::runTask(settings.get()).defaultExportFilePath, QStringLiteral("/home/arzt/Neu"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("preferences.json")});

    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
} // namespace dormelo
