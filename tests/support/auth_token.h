// Account tokens in the server's form (a JWT whose payload carries "exp"), for scripted answers.
// The signature is a placeholder: the tool only reads the payload.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace dormelo::test {

inline QString makeToken(const nlohmann::ordered_json& payload) {
    const auto part = [](const std::string& text) {
        return QString::fromLatin1(QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                                            QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + u'.' + part(payload.dump()) + u'.' + part("signature");
}

inline QString tokenExpiringAt(qint64 exp) {
    return makeToken({{"id", "u1"}, {"type", "auth"}, {"exp", exp}});
}

// A token that runs out `seconds` from now (in the past for a negative number).
inline QString tokenExpiringIn(qint64 seconds) {
    return tokenExpiringAt(QDateTime::currentSecsSinceEpoch() + seconds);
}

} // namespace dormelo::test
