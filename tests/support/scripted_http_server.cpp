/*
 * Takes connections on a free loopback port, cuts whole requests out of each socket's buffer,
 * records them and gives each the next entry of m_script. The script is shared by all connections,
 * so answers go out in the order in which requests are completed, whichever socket they come on.
 * Unlike a plain reply, some entries end or starve the connection on purpose.
 */
#include "support/scripted_http_server.h"

#include <QHostAddress>
#include <stdexcept>

namespace dormelo::test {

ScriptedHttpServer::ScriptedHttpServer() {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("scripted server cannot listen: " + m_server.errorString().toStdString());
    }
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() {
    for (const QPointer<QTcpSocket>& socket : m_sockets) {
        // Deleted here, while the buffers their handlers touch still exist.
        delete socket.data();
    }
}

QString ScriptedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void ScriptedHttpServer::enqueue(Answer answer) {
    m_script.push_back(std::move(answer));
}

int ScriptedHttpServer::connectionsOpen() const {
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : m_sockets) {
        // An entry stays in the list after its socket is deleted and its QPointer is then null, so
        // the pointer is checked before the state.
        open += (socket && socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    }
    return open;
}

void ScriptedHttpServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connectionsAccepted;
        m_sockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Removed only once the socket is gone: a handler may still hold its buffer.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read can bring several requests, and each uses up its own answer. An incomplete one
    // stays in the buffer until more bytes arrive.
    for (;;) {
        std::optional<HttpRequest> request = takeRequest(buffer);
        if (!request) {
            return;
        }
        m_requests.append(std::move(*request));
        answer(socket);
        // Drop and CutOff end the connection inside answer(), and what is left in the buffer must
        // not use up more of the script. The socket can still be asked, because deleteLater waits
        // for the event loop.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
    }
}

void ScriptedHttpServer::answer(QTcpSocket* socket) {
    Answer next = Answer::reply(500, R"({"data":{},"message":"No scripted answer.","status":500})");
    if (!m_script.empty()) {
        next = std::move(m_script.front());
        m_script.pop_front();
    }
    switch (next.kind) {
    case Answer::Kind::Silent:
        return;
    case Answer::Kind::Drop:
        socket->abort();
        return;
    case Answer::Kind::Reply:
    case Answer::Kind::CutOff:
    case Answer::Kind::Stall:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(next.status) + " Scripted\r\n";
    head += "Content-Type: application/json\r\n";
    // The length is always that of the whole body. With a body of 11 bytes, CutOff and Stall send
    // 5, and the client is left waiting for 6.
    head += "Content-Length: " + QByteArray::number(next.body.size()) + "\r\n\r\n";
    if (next.kind == Answer::Kind::Reply) {
        socket->write(head + next.body);
        return;
    }
    socket->write(head + next.body.left(next.body.size() / 2));
    socket->flush();
    if (next.kind == Answer::Kind::CutOff) {
        socket->disconnectFromHost();
    }
}

} // namespace dormelo::test
