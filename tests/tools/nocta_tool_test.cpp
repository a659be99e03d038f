// The nocta tool as its users run it: round trips, exit codes, the backup file, and that the
// desktop tool's repositories read what it writes.
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"
#include "platform/preferences_store.h"
#include "repositories/key_management_repository.h"
#include "repositories/key_record.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dormelo {
namespace {

using test::runTask;

// Runs the nocta executable as a separate process and checks its exit code, its error output and
// the files it leaves. Before the first test the suite creates a key backup, a public key record
// and a password container; the tests share these, so none may change them. Every command goes
// through nocta(), and its Outcome is checked before the written files are used. Results are
// compared byte for byte with the payload spreadsheet, or read in-process through the key and
// container repositories.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome nocta(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(DORMELO_NOCTA_PATH), args);
    // Two minutes leave room for key generation. This is EXPECT rather than ASSERT because a fatal
    // assertion returns without a value and so cannot stand in a function that returns one.
    EXPECT_TRUE(process.waitForFinished(120000)) << args.join(' ').toStdString();
    Outcome outcome;
    // QProcess gives a meaningful exit code only after a normal exit. A crash leaves -1, which
    // matches none of the expected codes 0, 1 and 2.
    if (process.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = process.exitCode();
    }
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unreadable file yields empty bytes and a recorded failure, so a comparison of two
    // unreadable files still fails the test.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces existing content, since WriteOnly truncates. A failed ASSERT leaves only this helper:
// the caller runs on, with the test already marked as failed.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

Bytes bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

mode_t permissions(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
    // 0600.
    return info.st_mode & 07777;
}

class NoctaToolTest : public ::testing::Test {
protected:
    // One key pair and one password container for the whole program: generation takes seconds.
    static void SetUpTestSuite() {
        // Has to come first, because the public key record below is derived from this backup.
        const Outcome keygen = nocta({"keygen", "--backup", suitePath("schluessel.noctaKey")});
        ASSERT_EQ(keygen.exitCode, 0) << keygen.err.toStdString();
        // The public half as the account's "publicKey" field holds it, saved with a line break.
        const RsaKeyPair pair = readKeyBackup(readAll(backup()).toStdString());
        writeAll(suitePath("oeffentlich.txt"),
                 QByteArray::fromStdString(encodeKeyRecord(pair.publicKey)) + "\n");
        // Tests that open this container must pass the same date in the same form, 01.02.1990.
        const Outcome encrypt =
            nocta({"encrypt", "--birth-date", "01.02.1990", payload(), "-o", passwordContainer()});
        ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err.toStdString();
    }

    static QString suitePath(const char* name) {
        // Created on the first call and kept until the program ends, so the suite's files outlast
        // the individual tests.
        static QTemporaryDir dir;
        return dir.filePath(QString::fromLatin1(name));
    }
    static QString backup() { return suitePath("schluessel.noctaKey"); }
    static QString publicKeyRecord() { return suitePath("oeffentlich.txt"); }
    static QString passwordContainer() { return suitePath("passwort.nocta"); }
    // A real spreadsheet of several RSA blocks, the last one partial.
    static QString payload() { return QStringLiteral(DORMELO_SOURCE_DIR "/tools/demo/schlaftagebuch.xlsx"); }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // folder that is removed afterwards.
    QTemporaryDir m_dir;
};

TEST_F(NoctaToolTest, EncryptedFilesDecryptToThePayload) {
    const struct {
        const char* name;
        QStringList encryptWith;
        QStringList decryptWith;
    } cases[] = {
        {"key backup", {"--key-backup", backup()}, {"--key-backup", backup()}},
        {"public key record", {"--public-key-record", publicKeyRecord()}, {"--key-backup", backup()}},
        {"birth date", {"--birth-date", "01.02.1990"}, {"--birth-date", "01.02.1990"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same c.nocta, so from the second case on the tool must also
        // replace an existing output without --force.
        const Outcome encrypt =
            nocta(QStringList{"encrypt"} + c.encryptWith + QStringList{payload(), "-o", path("c.nocta")});
        ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err.toStdString();
        const Outcome decrypt = nocta(QStringList{"decrypt"} + c.decryptWith +
                                      QStringList{path("c.nocta"), "-o", path("c.xlsx")});
        ASSERT_EQ(decrypt.exitCode, 0) << decrypt.err.toStdString();
        EXPECT_EQ(readAll(path("c.xlsx")), readAll(payload()));
    }
}

TEST_F(NoctaToolTest, FailuresEndWithTheirExitCodeAndWriteNothing) {
    const QString output = path("ausgabe");
    // The last case below aims keygen at the shared backup, which other tests still need
    // unchanged.
    const QByteArray backupBefore = readAll(backup());
    // Code 2 stands for a command line that is rejected as such, 1 for a well-formed command that
    // fails while running. So the date 1.2.1990 gives 2 for its form, while 02.01.1990 has the
    // right form but does not open the container and gives 1.
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"open", passwordContainer()}, 2},
        {"unknown option", {"encrypt", "--password", "x", payload(), "-o", output}, 2},
        {"two keys",
         {"decrypt", "--key-backup", backup(), "--birth-date", "01.02.1990", passwordContainer(), "-o",
          output},
         2},
        {"no output", {"decrypt", "--birth-date", "01.02.1990", passwordContainer()}, 2},
        {"birth date of another form", {"encrypt", "--birth-date", "1.2.1990", payload(), "-o", output}, 2},
        {"wrong birth date", {"decrypt", "--birth-date", "02.01.1990", passwordContainer(), "-o", output}, 1},
        {"password container opened with a key",
         {"decrypt", "--key-backup", backup(), passwordContainer(), "-o", output},
         1},
        {"missing input", {"decrypt", "--birth-date", "01.02.1990", path("fehlt.nocta"), "-o", output}, 1},
        {"not a container", {"decrypt", "--key-backup", backup(), payload(), "-o", output}, 1},
        {"not a key backup", {"encrypt", "--key-backup", payload(), payload(), "-o", output}, 1},
        {"output folder missing",
         {"encrypt", "--birth-date", "01.02.1990", payload(), "-o", path("fehlt/c.nocta")},
         1},
        {"existing backup without --force", {"keygen", "--backup", backup()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that a run which empties or replaces the output before
        // failing is noticed.
        writeAll(output, "vorher");
        const Outcome run = nocta(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // Only the presence of a message is checked, not its wording.
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(readAll(output), "vorher");
        // No temporary file left behind either.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"ausgabe"});
    }
    EXPECT_EQ(readAll(backup()), backupBefore);
}

TEST_F(NoctaToolTest, BackupIsReadableByItsOwnerOnly) {
    EXPECT_EQ(permissions(backup()), mode_t(0600));

    writeAll(path("alt.noctaKey"), "alt");
    // Sets the wider mode explicitly, whatever the umask. A tool that merely rewrote the existing
    // file would leave it at 0644 and fail the check below.
    ASSERT_EQ(::chmod(QFile::encodeName(path("alt.noctaKey")).constData(), 0644), 0);
    const Outcome run = nocta({"keygen", "--backup", path("alt.noctaKey"), "--force"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(permissions(path("alt.noctaKey")), mode_t(0600));
    // Parsing the file shows that the old content "alt" gave way to a complete backup, and the
    // next check that its two halves match.
    const RsaKeyPair pair = readKeyBackup(readAll(path("alt.noctaKey")).toStdString());
    EXPECT_TRUE(keysBelongTogether(pair.privateKey, pair.publicKey));
}

TEST_F(NoctaToolTest, DesktopToolImportsTheBackupAndOpensTheContainers) {
    LocalStorage storage(std::make_shared<PreferencesStore>(path("einstellungen")),
                         std::make_shared<InMemorySecretStore>());
    KeyManagementRepository keys(storage, KeyManagementRepository::_getSecureRandom());
    const QByteArray backupText = readAll(backup());
    ASSERT_TRUE(runTask(keys.importKeyPair(QString::fromUtf8(backupText))));
    // The same backup format as the desktop tool's own export, byte for byte.
    EXPECT_EQ(runTask(keys.exportKeyPair()), QString::fromUtf8(backupText));

    const Outcome encrypt = nocta({"encrypt", "--key-backup", backup(), payload(), "-o", path("c.nocta")});
    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err.toStdString();
    // Taken from the repository rather than the backup text, so opening c.nocta below also proves
    // that the import stored a usable key.
    const std::optional<RsaPrivateKey> privateKey = runTask(keys.getPrivateKey());
    ASSERT_TRUE(privateKey);
    const NoctaRepository containers;
    const Bytes expected = bytesOf(readAll(payload()));
    EXPECT_EQ(containers.parseNoctaV4(bytesOf(readAll(path("c.nocta"))), *privateKey), expected);
    // The password container takes the other parser, with the birth date as its password.
    EXPECT_EQ(containers.parseNoctaV3(bytesOf(readAll(passwordContainer())), "01.02.1990"), expected);

    // After a replacement the desktop's backup holds the tool's key as an older key: the tool still
    // reads it, encrypts for the current key and decrypts with either.
    const RsaKeyPair replacement = generateTestKeyPair(1024);
    // Must follow the encryption of c.nocta, which is thereby bound to the key that now becomes
    // the older one.
    ASSERT_TRUE(runTask(keys.saveKeys(replacement.privateKey, replacement.publicKey)));
    const std::optional<QString> laterBackup = runTask(keys.exportKeyPair());
    ASSERT_TRUE(laterBackup && laterBackup->contains(QStringLiteral("older_private_keys")));
    writeAll(path("spaeter.noctaKey"), laterBackup->toUtf8());
    // The current key in this backup does not fit c.nocta, so success depends on the tool trying
    // the older key.
    const Outcome decrypt =
        nocta({"decrypt", "--key-backup", path("spaeter.noctaKey"), path("c.nocta"), "-o", path("a.xlsx")});
    ASSERT_EQ(decrypt.exitCode, 0) << decrypt.err.toStdString();
    EXPECT_EQ(bytesOf(readAll(path("a.xlsx"))), expected);
    const Outcome encryptLater =
        nocta({"encrypt", "--key-backup", path("spaeter.noctaKey"), payload(), "-o", path("d.nocta")});
    ASSERT_EQ(encryptLater.exitCode, 0) << encryptLater.err.toStdString();
    // Opening with the replacement key alone shows that the tool encrypted for the current key,
    // not the older one.
    EXPECT_EQ(containers.parseNoctaV4(bytesOf(readAll(path("d.nocta"))), replacement.privateKey), expected);
}

} // namespace
} // namespace dormelo
