// The secret-handling flows leave no secret in the tool's output or its preferences file: sign-in
// against the local backend (a wrong password first), the stored token, a saved key pair and an
// opened password container with its birth date (a wrong one first).
#include "container/errors.h"
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"
#include "data_providers/api.h"
#include "data_providers/local_storage.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "repositories/client_repository.h"
#include "repositories/key_management_repository.h"
#include "support/local_backend.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dormelo {
namespace {

// Runs sign-in, token, key and container flows while the process's own output is diverted, then
// searches what was collected, and the preferences file, for the secrets used. OutputCapture
// points stdout and stderr at a temporary file, and recordMessage puts Qt messages into the buffer
// returned here, which both share. The constructor empties that buffer, and take() ends the
// capture and returns the file's bytes followed by the buffer's. The flows therefore have to
// finish before take(), as later output is no longer collected.
QByteArray& messageLog() {
    static QByteArray log;
    return log;
}

// Qt takes a plain function pointer as its handler, so the log cannot be a member of
// OutputCapture. The newline keeps the end of one message from running into the start of the next.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    messageLog() += message.toUtf8() + '\n';
}

// Everything written to stdout and stderr (by Qt, libraries or our own code) and every Qt message,
// from construction to take().
class OutputCapture {
public:
    OutputCapture() {
        // Text still buffered from before the capture goes to the real output here; after the
        // switch it would land in the file.
        std::fflush(nullptr);
        // These copies keep the real stdout and stderr open once dup2() has replaced them, and
        // restore() needs them to switch back.
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        const int file = ::open(m_file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
        messageLog().clear();
        m_previousHandler = qInstallMessageHandler(recordMessage);
    }
    // Covers leaving the scope without take(), for instance by an exception. After take() it does
    // nothing.
    ~OutputCapture() { restore(); }

    QByteArray take() {
        // Restoring first flushes the stdio buffers into the file, so the read below sees the
        // complete text.
        restore();
        QFile file(m_file);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll() + messageLog();
    }

private:
    void restore() {
        // A saved descriptor of -1 means that the output is already back, which lets take() and
        // the destructor both call this.
        if (m_savedOut < 0) {
            return;
        }
        qInstallMessageHandler(m_previousHandler);
        // Must come before dup2(): buffered text follows the descriptor, and would otherwise leave
        // the file and reach the real output.
        std::fflush(nullptr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    QTemporaryDir m_dir;
    // Uses m_dir, so it has to stay declared after it: members are initialised in order of
    // declaration.
    QString m_file = m_dir.path() + QStringLiteral("/output.txt");
    int m_savedOut = -1;
    int m_savedErr = -1;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST(SecretsInOutput, NoSecretAppearsInOutputOrPreferences) {
    test::LocalBackend backend;
    const QString email = QStringLiteral("praxis@example.org");
    const QString password = QStringLiteral("Nachtruhe-4711");
    const QString wrongPassword = QStringLiteral("Tagtraum-0815");
    backend.createUser(email, password, true);
    const std::string birthDate = "01.02.1990";
    const std::string wrongBirthDate = "02.01.1990";
    const RsaKeyPair pair = generateTestKeyPair(2048);
    const QString privateRecord = KeyManagementRepository::encode(pair.privateKey);
    const Bytes container = writePasswordContainer(Bytes{'x', 'l', 's', 'x'}, birthDate);

    QTemporaryDir dir;
    auto preferences = std::make_shared<PreferencesStore>(dir.path());
    auto secrets = std::make_shared<KeychainSecretStore>(QStringLiteral("Dormelo Decoder Tool Secrets Test"));
    LocalStorage storage(preferences, secrets);
    Api api(backend.baseUrl());
    ClientRepository client(api, storage);
    KeyManagementRepository keys(storage, nullptr);
    QString token;

    QByteArray output;
    {
        OutputCapture capture;
        EXPECT_THROW(test::runTask(client.login(email, wrongPassword)), Exception);
        EXPECT_TRUE(test::runTask(client.login(email, password)));
        // The backend hands out the token at sign-in, so unlike the other secrets it can be noted
        // down only here.
        token = api.token();
        EXPECT_TRUE(test::runTask(client.restore()));
        EXPECT_TRUE(test::runTask(keys.saveKeys(pair.privateKey, pair.publicKey)));
        EXPECT_EQ(test::runTask(keys.getPrivateKey()), pair.privateKey);
        EXPECT_THROW((void)NoctaRepository().parseNoctaV3(container, wrongBirthDate), NoctaDecodingException);
        EXPECT_EQ(NoctaRepository().parseNoctaV3(container, birthDate), (Bytes{'x', 'l', 's', 'x'}));
        output = capture.take();
    }
    QFile file(preferences->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray preferencesFile = file.readAll();
    ASSERT_FALSE(token.isEmpty());

    // The signature is what follows the second dot: "a.b.c" gives "c". The key digits start at
    // offset 6 of the record, so mid(8, 64) takes 64 characters from the third digit on. Such
    // pieces also reveal a secret that was written out in part.
    const std::pair<const char*, QByteArray> secretsToFind[] = {
        {"password", password.toUtf8()},
        {"wrong password", wrongPassword.toUtf8()},
        {"token", token.toUtf8()},
        {"token signature", token.section(u'.', 2).toUtf8()},
        {"private key record", privateRecord.toUtf8()},
        // The record starts with {"e":"<d>": a piece of the private exponent, which no public record shares.
        {"private key record, a piece", privateRecord.mid(8, 64).toUtf8()},
        {"birth date", QByteArray::fromStdString(birthDate)},
        {"wrong birth date", QByteArray::fromStdString(wrongBirthDate)},
    };
    for (const auto& [what, secret] : secretsToFind) {
        EXPECT_FALSE(output.contains(secret)) << what << " in the output:\n" << output.toStdString();
        EXPECT_FALSE(preferencesFile.contains(secret)) << what << " in the preferences file";
    }
    // Even the names of the two entries must not show up among the preferences.
    EXPECT_FALSE(preferencesFile.contains("api_token"));
    EXPECT_FALSE(preferencesFile.contains("private_key"));

    // Takes the stored key pair and token out of the secret store again.
    test::runTask(keys.deleteKeys());
    test::runTask(storage.remove(QString::fromLatin1(ClientRepository::tokenKey)));
}

} // namespace
} // namespace dormelo
