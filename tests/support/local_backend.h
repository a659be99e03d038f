// Starts the local stand-in backend on a free port for one test, with its own database and outbox.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

namespace dormelo::test {

// For tests of a sign-in that runs out. A token's expiry is a whole second, so one made with this
// lifetime is taken for at least one second; waitOutShortTokens() outlasts any such token.
inline constexpr std::chrono::seconds shortTokenTtl{2};
inline void waitOutShortTokens() {
    QThread::msleep(3100);
}

class LocalBackend {
public:
    // Starts the server and waits until it listens; throws std::runtime_error on failure.
    explicit LocalBackend(std::chrono::seconds tokenTtl = std::chrono::seconds(3600));
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:PORT"
    [[nodiscard]] QString outboxDir() const;

    void verify(const QString& email);
    void sponsor(const QString& email, const QString& imagePath);
    // Creates the account directly in the database and returns its record id.
    QString createUser(const QString& email, const QString& password, bool verified,
                       const QString& publicKey = {});
    // How many requests with this method and path the server has answered so far.
    [[nodiscard]] int answeredRequests(const QString& method, const QString& path) const;
    // kind: "verification" or "password-reset"; empty when no such mail was sent.
    [[nodiscard]] QString latestMailToken(const QString& email, const QString& kind) const;

    // Ends the server; later requests find nothing listening. True when it ended by itself on the
    // stop request, false when it had to be killed.
    bool stop();

private:
    // Runs an admin command on the database and returns its stdout; throws when it fails.
    QString admin(const QStringList& arguments, const QByteArray& input = {});

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_baseUrl;
    QString m_stdoutPath;
};

} // namespace dormelo::test
