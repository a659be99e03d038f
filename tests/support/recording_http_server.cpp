/*
 * Listens on a free loopback port and gathers the bytes of each connection in m_buffers until
 * takeRequest finds a whole request. The request then goes into m_requests and is answered from
 * m_response, after which the connection closes, unless the response is silent. This all runs in
 * signal handlers, so the event loop must spin for a client to get an answer.
 */
#include "support/recording_http_server.h"

#include <QHostAddress>
#include <stdexcept>

namespace dormelo::test {

RecordingHttpServer::RecordingHttpServer() {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("test HTTP server could not listen on loopback");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingHttpServer::onNewConnection);
}

RecordingHttpServer::~RecordingHttpServer() = default;

QUrl RecordingHttpServer::url(const QString& path) const {
    // The path goes in last, so a percent sequence in it, such as %20, is not taken for a
    // placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void RecordingHttpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void RecordingHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    std::optional<HttpRequest> request = takeRequest(buffer);
    if (!request) {
        return;
    }
    // One request per connection: the answer closes it.
    buffer.clear();
    m_requests.push_back(std::move(*request));
    if (m_response.silent) {
        return;
    }
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_response.status) + " Canned\r\n";
    answer += "Content-Type: " + m_response.contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(m_response.body.size()) + "\r\n";
    for (const auto& [name, value] : m_response.headers) {
        answer += name + ": " + value + "\r\n";
    }
    answer += "Connection: close\r\n\r\n";
    answer += m_response.body;
    socket->write(answer);
    // Bytes still waiting are sent before the socket closes. The disconnected handler removes the
    // buffer, so it must not be used after this.
    socket->disconnectFromHost();
}

} // namespace dormelo::test
