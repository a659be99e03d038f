// A minimal HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers each
// with the one canned response it was given. It runs on the test's own event loop.
#pragma once

#include "support/http_request.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <vector>

namespace dormelo::test {

using RecordedRequest = HttpRequest;

struct CannedResponse {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    // Accept the connection but never answer: a server that hangs.
    bool silent = false;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

class RecordingHttpServer : public QObject {
    Q_OBJECT

public:
    RecordingHttpServer();
    ~RecordingHttpServer() override;

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QUrl url(const QString& path = QStringLiteral("/")) const;
    void setResponse(CannedResponse response) { m_response = std::move(response); }
    [[nodiscard]] const std::vector<RecordedRequest>& requests() const { return m_requests; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    CannedResponse m_response;
    std::vector<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace dormelo::test
