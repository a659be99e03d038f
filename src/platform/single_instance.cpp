#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dormelo {
namespace {

// A message is its length as four bytes, big-endian, then that many bytes of UTF-8: "raise", or
// "open", a line break and an absolute path. The running instance answers "ok" once it took it.
constexpr qsizetype headerBytes = 4;
const QByteArray raiseCommand = QByteArrayLiteral("raise");
const QByteArray openCommand = QByteArrayLiteral("open\n");
const QByteArray confirmation = QByteArrayLiteral("ok");
// A client that connects and sends nothing is not kept for longer than this.
constexpr int idleMs = 5000;

QByteArray framed(const QByteArray& payload) {
    QByteArray message(headerBytes, '\0');
    qToBigEndian(static_cast<quint32>(payload.size()), message.data());
    return message + payload;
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

bool SingleInstance::handOver(const std::optional<QString>& path, int timeoutMs) {
    if (m_name.isEmpty()) {
        return false;
    }
    const QByteArray payload =
        path ? openCommand + QDir::cleanPath(QFileInfo(*path).absoluteFilePath()).toUtf8() : raiseCommand;
    if (payload.size() > qsizetype(maxMessageBytes)) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(remainingMs(deadline))) {
        return false;
    }
    allowOtherToComeForward();
    socket.write(framed(payload));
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

bool SingleInstance::listen() {
    if (m_name.isEmpty() || m_server != nullptr) {
        return m_server != nullptr;
    }
    {
        // Someone answering is an instance that started at the same moment: it keeps the name. A
        // socket nobody answers on was left by a crashed run.
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(1000)) {
            return false;
        }
    }
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(headerBytes + maxMessageBytes + 1);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        QTimer::singleShot(idleMs, socket, [socket] { socket->abort(); });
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
    socket->write(confirmation);
    socket->disconnectFromServer();
    if (path) {
        emit openRequested(*path);
    } else {
        emit raiseRequested();
    }
}

} // namespace dormelo
