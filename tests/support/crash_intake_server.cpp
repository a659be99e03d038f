/*
 * Sets a fixed JSON success answer at construction and turns a recorded request body back into an
 * envelope. One cursor walks the body: past the envelope header, then past each item's header line
 * and payload, so an item begins where the one before it ended. A framing fault throws, so a
 * caller never gets a half-read envelope.
 */
#include "support/crash_intake_server.h"

#include <QJsonDocument>
#include <stdexcept>

namespace dormelo::test {
namespace {

// An empty line fails as well, because Qt reports a parse error for empty input; a stray blank
// line where an item header belongs is therefore refused.
QJsonObject headerLine(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw std::runtime_error("envelope header is not one line of JSON: " + line.toStdString());
    }
    return document.object();
}

} // namespace

// The first match wins when several items share a type. The pointer leads into `items`, so it
// holds only while the envelope lives and its items stay unchanged.
const EnvelopeItem* Envelope::item(const QString& type) const {
    for (const EnvelopeItem& candidate : items) {
        if (candidate.header.value(QStringLiteral("type")).toString() == type) {
            return &candidate;
        }
    }
    return nullptr;
}

CrashIntakeServer::CrashIntakeServer() {
    setResponse({200, "application/json", R"({"id":"00000000000000000000000000000000"})", false, {}});
}

QString CrashIntakeServer::dsn(const QString& key) const {
    return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(port());
}

Envelope CrashIntakeServer::parseEnvelope(const QByteArray& body) {
    Envelope envelope;
    qsizetype position = body.indexOf('\n');
    if (position < 0) {
        throw std::runtime_error("envelope has no header line");
    }
    envelope.header = headerLine(body.left(position));
    ++position;
    while (position < body.size()) {
        const qsizetype lineEnd = body.indexOf('\n', position);
        if (lineEnd < 0) {
            throw std::runtime_error("item header not ended by a newline");
        }
        EnvelopeItem item;
        item.header = headerLine(body.mid(position, lineEnd - position));
        position = lineEnd + 1;
        if (item.header.contains(QStringLiteral("length"))) {
            // A length that is not a whole number falls back to -1 and is refused like a negative
            // one.
            const qsizetype length = item.header.value(QStringLiteral("length")).toInteger(-1);
            if (length < 0 || position + length > body.size()) {
                throw std::runtime_error("item length runs past the envelope");
            }
            item.payload = body.mid(position, length);
            position += length;
            // With a payload at 40 and length 5, bytes 40 to 44 are the payload, byte 45 must be a
            // newline and the next header starts at 46. The newline may be missing only at the end
            // of the body.
            if (position < body.size() && body.at(position) != '\n') {
                throw std::runtime_error("length-delimited payload not followed by a newline");
            }
            ++position;
        } else {
            // Without a length the payload ends at the next newline or the end of the body, so it
            // cannot contain a newline itself.
            const qsizetype payloadEnd = body.indexOf('\n', position);
            const qsizetype end = payloadEnd < 0 ? body.size() : payloadEnd;
            item.payload = body.mid(position, end - position);
            position = end + 1;
        }
        envelope.items.push_back(std::move(item));
    }
    return envelope;
}

} // namespace dormelo::test
