#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#ifdef Q_OS_WIN
#include <memory>
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dormelo {
namespace {

// A message is its length as four bytes, big-endian, then that many bytes of UTF-8: "raise", or
// "open", a line break and an absolute path. The running instance answers "ok" once its window took
// it.
constexpr qsizetype headerBytes = 4;
const QByteArray raiseCommand = QByteArrayLiteral("raise");
const QByteArray openCommand = QByteArrayLiteral("open\n");
const QByteArray confirmation = QByteArrayLiteral("ok");
// A client that connects and sends nothing is not kept for longer than this.
constexpr int idleMs = 5000;
// A start that waits for the lock, or found the name taken, tries again after this pause.
constexpr int retryPauseMs = 20;

QByteArray framed(const QByteArray& payload) {
    QByteArray message(headerBytes, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), message.data());
    return message + payload;
}

// The message for a path or for a raise; none for a path too long to send.
std::optional<QByteArray> messageFor(const std::optional<QString>& path) {
    const QByteArray payload =
        path ? openCommand + QDir::cleanPath(QFileInfo(*path).absoluteFilePath()).toUtf8() : raiseCommand;
    if (payload.size() > qsizetype(SingleInstance::maxMessageBytes)) {
        return std::nullopt;
    }
    return framed(payload);
}

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

QString digestOf(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

#ifndef Q_OS_WIN
// A folder that this user owns and nobody else may enter: a socket in it is out of other users'
// reach whatever its own permissions.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Without XDG_RUNTIME_DIR: a folder of the user's own in the temp folder. One that someone else
// made first, or that others may enter, is not used.
QString ownTempFolder() {
    const QString path =
        QDir::tempPath() + QStringLiteral("/dormelo-decoder-tool-") + QString::number(::geteuid());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return isPrivateFolder(path) ? path : QString();
}
#endif

#ifdef Q_OS_WIN
struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The user SID of a process's token, as bytes; empty when it cannot be read.
QByteArray userOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    const OwnedHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.constData())->User.Sid;
    if (!::IsValidSid(sid)) {
        return {};
    }
    return QByteArray(static_cast<const char*>(sid), qsizetype(::GetLengthSid(sid)));
}

// Pipe names are global: anyone may create one under our name first. Only a server that runs as
// this user in this session is given a path, which often carries a patient's name.
bool servedByThisUser(const QLocalSocket& socket) {
    ULONG serverId = 0;
    if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &serverId)) {
        return false;
    }
    DWORD serverSession = 0;
    DWORD ownSession = 0;
    if (!::ProcessIdToSessionId(serverId, &serverSession) ||
        !::ProcessIdToSessionId(::GetCurrentProcessId(), &ownSession) || serverSession != ownSession) {
        return false;
    }
    const OwnedHandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
    if (!server) {
        return false;
    }
    const QByteArray serverUser = userOf(server.get());
    return !serverUser.isEmpty() && serverUser == userOf(::GetCurrentProcess());
}
#else
bool servedByThisUser(const QLocalSocket&) {
    // The socket lies in a folder that only this user may enter.
    return true;
}
#endif

// Lets the running instance bring its window to the front: Windows grants that only to the
// process the physician just started, which is this one.
void allowOtherToComeForward() {
#ifdef Q_OS_WIN
    ::AllowSetForegroundWindow(ASFW_ANY);
#endif
}

} // namespace

QString SingleInstance::defaultName() {
#ifdef Q_OS_WIN
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    const QString user =
        qEnvironmentVariable("USERDOMAIN") + QLatin1Char('\\') + qEnvironmentVariable("USERNAME");
    return QStringLiteral("dormelo-decoder-tool-") +
           digestOf(user + QLatin1Char('|') + QString::number(session));
#else
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !isPrivateFolder(folder)) {
        folder = ownTempFolder();
        if (folder.isEmpty()) {
            return {};
        }
    }
    return folder + QStringLiteral("/dormelo-decoder-tool-") +
           digestOf(qEnvironmentVariable("XDG_SESSION_ID"));
#endif
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start(const std::optional<QString>& path, int timeoutMs) {
    if (m_name.isEmpty() || !messageFor(path)) {
        return Start::alone;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (handOver(path, remainingMs(deadline))) {
            return Start::handedOver;
        }
        if (deadline.hasExpired()) {
            return Start::alone;
        }
        switch (claim(deadline)) {
        case Claim::listening:
            return Start::listening;
        case Claim::failed:
            return Start::alone;
        case Claim::taken:
            // Another start listens since a moment ago; its window may not be up yet.
            QThread::msleep(retryPauseMs);
            break;
        }
    }
}

bool SingleInstance::handOver(const std::optional<QString>& path, int timeoutMs) {
    const std::optional<QByteArray> message = messageFor(path);
    if (m_name.isEmpty() || !message) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(remainingMs(deadline)) || !servedByThisUser(socket)) {
        return false;
    }
    allowOtherToComeForward();
    socket.write(*message);
    socket.flush();
    QByteArray answer;
    while (answer.size() < confirmation.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline))) {
            break;
        }
        answer += socket.read(confirmation.size() - answer.size());
    }
    return answer == confirmation;
}

bool SingleInstance::listen(int timeoutMs) {
    if (m_name.isEmpty() || m_server != nullptr) {
        return m_server != nullptr;
    }
    return claim(QDeadlineTimer(timeoutMs)) == Claim::listening;
}

QString SingleInstance::lockFilePath() const {
#ifdef Q_OS_WIN
    // A pipe name is no path; the user's own temp folder holds the lock.
    return QDir::temp().filePath(m_name + QStringLiteral(".lock"));
#else
    return m_name + QStringLiteral(".lock");
#endif
}

SingleInstance::Claim SingleInstance::claim(const QDeadlineTimer& deadline) {
    // Without the lock, two starts could each find nobody listening and each listen; on Unix the
    // later one would take the name over from the earlier one. Each start holds it for a moment
    // only, so it is tried in short steps (QLockFile's own wait doubles its pauses).
    QLockFile lock(lockFilePath());
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            return Claim::failed;
        }
        QThread::msleep(retryPauseMs);
    }
    {
        // Someone answering has listened since this start tried to hand over. A socket nobody
        // answers on was left by a crashed run.
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(1000)) {
            // A stranger's pipe under our name is never handed a path, nor can it be replaced.
            return servedByThisUser(probe) ? Claim::taken : Claim::failed;
        }
    }
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return Claim::failed;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::listening;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(headerBytes + maxMessageBytes + 1);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        // A whole message that waits for the window is kept for as long as its start waits.
        QTimer::singleShot(idleMs, socket, [this, socket] {
            if (!isWaiting(socket)) {
                socket->abort();
                socket->deleteLater();
            }
        });
        receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket* socket) {
    if (socket->bytesAvailable() < headerBytes) {
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(socket->peek(headerBytes).constData());
    if (length == 0 || length > maxMessageBytes) {
        socket->abort();
        return;
    }
    const qsizetype whole = headerBytes + qsizetype(length);
    if (socket->bytesAvailable() < whole) {
        return;
    }
    // Anything after the one message is no message of ours.
    if (socket->bytesAvailable() > whole) {
        socket->abort();
        return;
    }
    socket->skip(headerBytes);
    const QByteArray payload = socket->read(length);

    std::optional<QString> path;
    if (payload != raiseCommand) {
        if (!payload.startsWith(openCommand)) {
            socket->abort();
            return;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(payload.mid(openCommand.size()));
        if (utf8.hasError() || text.isEmpty() || text.contains(QChar(0)) || !QDir::isAbsolutePath(text)) {
            socket->abort();
            return;
        }
        path = text;
    }

    socket->disconnect(this);
    HandOver handOver{socket, std::move(path)};
    if (m_taking) {
        pass(handOver);
    } else {
        m_waiting.push_back(std::move(handOver));
    }
}

bool SingleInstance::isWaiting(const QLocalSocket* socket) const {
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [socket](const HandOver& waiting) { return waiting.socket == socket; });
}

void SingleInstance::pass(const HandOver& handOver) {
    // A start that stopped waiting goes on by itself; its path must not open twice.
    if (!handOver.socket || handOver.socket->state() != QLocalSocket::ConnectedState) {
        return;
    }
    if (handOver.path) {
        emit openRequested(*handOver.path);
    } else {
        emit raiseRequested();
    }
    // Only now, with the path taken, may the other start end.
    handOver.socket->write(confirmation);
    handOver.socket->disconnectFromServer();
}

void SingleInstance::takeHandOvers() {
    m_taking = true;
    while (!m_waiting.empty()) {
        const HandOver next = m_waiting.front();
        m_waiting.pop_front();
        pass(next);
    }
}

void SingleInstance::close() {
    m_taking = false;
    for (const HandOver& waiting : m_waiting) {
        if (waiting.socket) {
            waiting.socket->abort();
        }
    }
    m_waiting.clear();
    // Deleting the server closes its socket file and every connection it accepted.
    delete m_server;
    m_server = nullptr;
}

} // namespace dormelo
