// The Api over TLS: a server certificate made for this test is trusted only where the test says so.
#include "data_providers/api.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace dormelo {
namespace {

using test::runTask;

// A file that cannot be opened gives an empty string, the same as an empty file, so the caller can
// poll before the server has written anything.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs a real server process for as long as the object lives. The constructor returns only once
// the address is known and throws otherwise; in that case ~TlsBackend does not run and QProcess's
// own destructor ends the process.
class TlsBackend {
public:
    TlsBackend() {
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // The certificate is self-signed, so it is its own trust anchor. The IP entry in
        // subjectAltName has to match the address the client connects to, and -nodes leaves the
        // key without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            throw std::runtime_error("openssl could not make a test certificate");
        }
        m_certificates = QSslCertificate::fromPath(cert);
        const QString out = m_dir.filePath(QStringLiteral("server.out"));
        m_server.setStandardOutputFile(out);
        m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.err")));
        // Port 0 lets the system pick a free port, so the address can only be learned from the
        // server's output. The redirections above must be set before start.
        m_server.start(QStringLiteral(DORMELO_LOCAL_BACKEND_PATH),
                       {QStringLiteral("serve"), QStringLiteral("--db"), QStringLiteral(":memory:"),
                        QStringLiteral("--outbox"), m_dir.filePath(QStringLiteral("outbox")),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--tls"), cert, key});
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        QDeadlineTimer deadline(15000);
        while (m_baseUrl.isEmpty() && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            const auto match = listening.match(readFile(out));
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
            }
            // Serves as the pause between polls, 20 ms at most, and lets QProcess notice an exit
            // without an event loop, which updates the state() checked above.
            m_server.waitForFinished(20);
        }
        if (m_baseUrl.isEmpty()) {
            throw std::runtime_error("the TLS backend did not start: " +
                                     readFile(m_dir.filePath(QStringLiteral("server.err"))).toStdString());
        }
    }
    ~TlsBackend() {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    [[nodiscard]] const QList<QSslCertificate>& certificates() const { return m_certificates; }

private:
    // Declared before m_server, so it is destroyed after it: the folder with the key and the
    // output files outlives the process.
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_baseUrl;
    QList<QSslCertificate> m_certificates;
};

TEST(ApiTls, TalksToATrustedServerAndRefusesAnUntrustedOne) {
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "Qt has no TLS backend here";
    }
    TlsBackend backend;
    QString base = backend.baseUrl();
    base.replace(QStringLiteral("http://"), QStringLiteral("https://"));

    // Same address and same login as below; only the added certificate differs, so the different
    // exception comes from the trust decision.
    Api untrusting(base);
    EXPECT_THROW(runTask(untrusting.login(QStringLiteral("a@b.de"), QStringLiteral("passwort1"))),
                 ApiConnectionRefusedException);

    Api trusting(base);
    trusting.addTrustedCertificates(backend.certificates());
    // An unknown account: the answer arrived over TLS and was read.
    EXPECT_THROW(runTask(trusting.login(QStringLiteral("a@b.de"), QStringLiteral("passwort1"))),
                 ApiLoginFailedException);
}

} // namespace
} // namespace dormelo
