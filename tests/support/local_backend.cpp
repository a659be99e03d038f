/*
 * Runs the backend program as a child process and works with it through files: the server's output
 * file yields its address and its request log, and the outbox folder yields the mail tokens.
 * Account changes go through separate short runs of the same program on the same database file,
 * while the server keeps running. Construction returns only once the address is known, and stop()
 * serves both the tests and the destructor.
 */
#include "local_backend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

namespace dormelo::test {

namespace {

QString program() {
    return QStringLiteral(DORMELO_LOCAL_BACKEND_PATH);
}

std::runtime_error failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

// A file that cannot be opened reads as empty, which the start-up loop takes as "not listening
// yet".
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

LocalBackend::LocalBackend(std::chrono::seconds tokenTtl) {
    if (!m_dir.isValid()) {
        throw failure(QStringLiteral("no temporary folder for the local backend"));
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("outbox"));
    // Output goes to files: a pipe nobody reads would block the server once it is full.
    m_stdoutPath = m_dir.filePath(QStringLiteral("server.out"));
    const QString stderrPath = m_dir.filePath(QStringLiteral("server.err"));
    m_server.setStandardOutputFile(m_stdoutPath);
    m_server.setStandardErrorFile(stderrPath);
    // Port 0 lets the system choose a free port, so tests can run side by side; the real number is
    // known only from the line the server prints.
    m_server.start(program(),
                   {QStringLiteral("serve"), QStringLiteral("--db"),
                    m_dir.filePath(QStringLiteral("db.sqlite")), QStringLiteral("--outbox"), outboxDir(),
                    QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--token-ttl"),
                     QString::number(tokenTtl.count()), QStringLiteral("--until-stdin-closes"),
                     QStringLiteral("--log-requests")});
    if (!m_server.waitForStarted(10000)) {
        throw failure(QStringLiteral("cannot start %1: %2").arg(program(), m_server.errorString()));
    }
    // Windows' C runtime ends the line with "\r\n" (stdout in text mode).
    static const QRegularExpression listening(
        QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)\\r?$"),
        QRegularExpression::MultilineOption);
    QDeadlineTimer deadline(15000);
    while (m_baseUrl.isEmpty()) {
        const auto match = listening.match(readFile(m_stdoutPath));
        if (match.hasMatch()) {
            m_baseUrl = match.captured(1);
            break;
        }
        // A server that has exited ends the wait at once instead of using up the 15 seconds. The
        // destructor does not run when a constructor throws, so stop() is called here.
        if (m_server.state() == QProcess::NotRunning || deadline.hasExpired()) {
            stop();
            throw failure(QStringLiteral("the local backend did not start: %1").arg(readFile(stderrPath)));
        }
        // Serves as the pause between two looks at the file: up to 20 ms, less when the process
        // exits.
        m_server.waitForFinished(20);
    }
}

LocalBackend::~LocalBackend() {
    stop();
}

QString LocalBackend::baseUrl() const {
    return m_baseUrl;
}

int LocalBackend::answeredRequests(const QString& method, const QString& path) const {
    // The method and path are escaped because a path may hold characters such as '.' or '?' that
    // mean something in a pattern. For GET and /a, the line "request GET /a 200" counts, whereas
    // "request GET /ab 200" does not, as a space must follow the path.
    const QRegularExpression line(
        QStringLiteral("^request %1 %2 \\d+\\r?$")
            .arg(QRegularExpression::escape(method), QRegularExpression::escape(path)),
        QRegularExpression::MultilineOption);
    int count = 0;
    for (auto match = line.globalMatch(readFile(m_stdoutPath)); match.hasNext(); match.next()) {
        ++count;
    }
    return count;
}

QString LocalBackend::outboxDir() const {
    return m_dir.filePath(QStringLiteral("outbox"));
}

void LocalBackend::verify(const QString& email) {
    admin({QStringLiteral("verify"), email});
}

void LocalBackend::sponsor(const QString& email, const QString& imagePath) {
    admin({QStringLiteral("sponsor"), email, imagePath});
}

// The optional flags are added only when asked for; the command's output, trimmed of its line end,
// is the new record's id.
QString LocalBackend::createUser(const QString& email, const QString& password, bool verified,
                                 const QString& publicKey) {
    QStringList arguments{QStringLiteral("create-user"), email};
    if (verified) {
        arguments << QStringLiteral("--verified");
    }
    if (!publicKey.isEmpty()) {
        arguments << QStringLiteral("--public-key") << publicKey;
    }
    // The password goes through stdin so that it never shows in a process list.
    return admin(arguments, password.toUtf8() + '\n').trimmed();
}

QString LocalBackend::latestMailToken(const QString& email, const QString& kind) const {
    QDir outbox(outboxDir());
    // File names begin with the time of sending, so the last match is the newest.
    const QStringList names =
        outbox.entryList({QStringLiteral("*-%1.eml").arg(kind)}, QDir::Files, QDir::Name);
    // Walks from the newest mail to the oldest and stops at the first one to this address, so
    // mails to other accounts in the same outbox are passed over. Addresses are compared without
    // regard to case.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString mail = readFile(outbox.filePath(*it));
        const auto to =
            QRegularExpression(QStringLiteral("^To: (.*)$"), QRegularExpression::MultilineOption).match(mail);
        if (to.hasMatch() && to.captured(1).compare(email, Qt::CaseInsensitive) == 0) {
            return QRegularExpression(QStringLiteral("^X-Token: (.*)$"), QRegularExpression::MultilineOption)
                .match(mail)
                .captured(1);
        }
    }
    return {};
}

bool LocalBackend::stop() {
    // Makes a repeated call harmless: the destructor may follow a test's own stop(), and the
    // answer then comes from how the process ended. After a kill it stays false.
    if (m_server.state() == QProcess::NotRunning) {
        return m_server.exitStatus() == QProcess::NormalExit && m_server.exitCode() == 0;
    }
    // Closing its stdin asks it to stop (--until-stdin-closes); QProcess::terminate() never reaches a
    // console program on Windows.
    m_server.closeWriteChannel();
    if (m_server.waitForFinished(5000)) {
        return m_server.exitStatus() == QProcess::NormalExit && m_server.exitCode() == 0;
    }
    m_server.kill();
    // Waits for the killed process too, so that it is gone before the temporary folder is removed.
    m_server.waitForFinished(5000);
    return false;
}

// Runs one command to its end and blocks meanwhile. The database option is appended after the
// caller's arguments, so each command works on the server's own database.
QString LocalBackend::admin(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program(), QStringList{arguments} << QStringLiteral("--db")
                                                    << m_dir.filePath(QStringLiteral("db.sqlite")));
    if (!process.waitForStarted(10000)) {
        throw failure(QStringLiteral("cannot start %1: %2").arg(program(), process.errorString()));
    }
    process.write(input);
    // End of input tells the command that nothing more will come; without it, one that reads to
    // the end would wait until the timeout.
    process.closeWriteChannel();
    // A timeout, a crash and a non-zero exit code all count as failure. The kill matters for the
    // timeout, where the process is still running; the message carries the arguments and the error
    // output, but not the input, which may be a password.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        throw failure(
            QStringLiteral("local backend %1 failed: %2")
                .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(process.readAllStandardError())));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace dormelo::test
