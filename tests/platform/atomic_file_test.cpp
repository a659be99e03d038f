// An owner-only write on Linux: the temporary file is the owner's alone from its first byte, whatever
// the umask, so no other local user can open it while it is written and read it later.
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dormelo {
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class Umask {
public:
    explicit Umask(mode_t mask)
        : m_before(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(m_before); }

private:
    mode_t m_before;
};

TEST(AtomicFile, AnOwnerOnlyTemporaryFileIsTheOwnersAloneWhileItIsWritten) {
    const Umask usual(022);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sicherung.noctaKey"));
    const QByteArray secret("privater Schlüssel");
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing a file readable by all" : "a new file");
        if (existing) {
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write("alt");
            earlier.close();
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        }
        QStringList seen;
        FileWriteOptions options;
        options.ownerOnly = true;
        options.beforeMove = [&] {
            seen = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            seen.removeAll(QStringLiteral("sicherung.noctaKey"));
            ASSERT_EQ(seen.size(), 1) << "one temporary file beside the target";
            const QString temporary = dir.filePath(seen.front());
            EXPECT_EQ(modeOf(temporary), mode_t(0600));
            EXPECT_EQ(contentOf(temporary), secret);
        };
        ASSERT_EQ(writeFileAtomically(target, secret, options), FileWriteFailure::none);
        EXPECT_EQ(seen.size(), 1);
        EXPECT_EQ(modeOf(target), mode_t(0600));
        EXPECT_EQ(contentOf(target), secret);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sicherung.noctaKey"});
    }

    // Its failures read as those of any other write, and leave nothing behind.
    FileWriteOptions ownerOnly;
    ownerOnly.ownerOnly = true;
    EXPECT_EQ(writeFileAtomically(dir.filePath(QStringLiteral("fehlt/datei")), secret, ownerOnly),
              FileWriteFailure::folderMissing);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    EXPECT_EQ(writeFileAtomically(dir.filePath(QStringLiteral("ordner")), secret, ownerOnly),
              FileWriteFailure::isFolder);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(writeFileAtomically(target, secret, ownerOnly), FileWriteFailure::accessDenied);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sicherung.noctaKey"});
}

} // namespace
} // namespace dormelo
