// A crash-report intake on loopback: records the envelopes it receives and reads them back
// strictly by the envelope framing rules, so a framing fault fails the test.
#pragma once

#include "support/recording_http_server.h"

#include <QJsonObject>
#include <vector>

namespace dormelo::test {

struct EnvelopeItem {
    QJsonObject header;
    QByteArray payload;
};

struct Envelope {
    QJsonObject header;
    std::vector<EnvelopeItem> items;

    [[nodiscard]] const EnvelopeItem* item(const QString& type) const;
};

class CrashIntakeServer : public RecordingHttpServer {
public:
    CrashIntakeServer();

    // The address a reporter is started with: key, no secret, project 42.
    [[nodiscard]] QString dsn(const QString& key = QStringLiteral("publickey")) const;

    // Throws std::runtime_error naming the first framing fault.
    [[nodiscard]] static Envelope parseEnvelope(const QByteArray& body);
};

} // namespace dormelo::test
