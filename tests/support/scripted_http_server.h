// An HTTP/1.1 server on loopback that answers from a script, for what a real server cannot be
// made to do: answer garbage, answer 502, never answer, drop the connection or stop mid-answer. It also
// records each request as it arrived on the wire.
#pragma once

#include "support/http_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>

namespace dormelo::test {

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind { Reply, Silent, Drop, CutOff, Stall };
        int status = 200;
        QByteArray body;
        Kind kind = Kind::Reply;

        static Answer reply(int status, QByteArray body) { return {status, std::move(body), Kind::Reply}; }
        // Reads the request and never answers.
        static Answer silent() { return {0, {}, Kind::Silent}; }
        // Reads the request and closes the connection without a word.
        static Answer drop() { return {0, {}, Kind::Drop}; }
        // Sends the head (with the whole body's length) and half the body, then closes the connection.
        static Answer cutOff(int status, QByteArray body) { return {status, std::move(body), Kind::CutOff}; }
        // Sends the head and half the body, then nothing more while keeping the connection open.
        static Answer stall(int status, QByteArray body) { return {status, std::move(body), Kind::Stall}; }
    };

    using Request = HttpRequest;

    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    [[nodiscard]] QString baseUrl() const;
    // Answers are used in order; without one left, a request gets 500.
    void enqueue(Answer answer);
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
    [[nodiscard]] int connectionsAccepted() const { return m_connectionsAccepted; }
    [[nodiscard]] int connectionsOpen() const;

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    std::deque<Answer> m_script;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connectionsAccepted = 0;
};

} // namespace dormelo::test
