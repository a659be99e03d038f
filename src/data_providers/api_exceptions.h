// Failures of the backend client. The Api* classes are what callers react to; BackendException is
// a single failed request before it is mapped to one of them.
#pragma once

#include "core/errors.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace dormelo {

// The request got no answer at all (status code 0).
class ApiConnectionRefusedException : public Exception {
public:
    explicit ApiConnectionRefusedException(const std::string& message = {})
        : Exception("ApiConnectionRefusedException", message) {}
};

// The server answered 401.
class ApiTokenExpiredException : public Exception {
public:
    explicit ApiTokenExpiredException(const std::string& message = {})
        : Exception("ApiTokenExpiredException", message) {}
};

// The server answered 400 or 502.
class ApiLoginFailedException : public Exception {
public:
    explicit ApiLoginFailedException(const std::string& message = {})
        : Exception("ApiLoginFailedException", message) {}
};

// A token refresh got an answer of the wrong shape.
class ApiConnectionServerNotReachableException : public Exception {
public:
    explicit ApiConnectionServerNotReachableException(const std::string& message = {})
        : Exception("ApiConnectionServerNotReachableException", message) {}
};

// The account has no sponsor, or the sponsor has no advertisement image.
class ApiAdNotFound : public Exception {
public:
    explicit ApiAdNotFound(const std::string& message = {})
        : Exception("ApiAdNotFound", message) {}
};

class BackendException : public Exception {
public:
    // statusCode 0 means that no answer was received; errorText then says why.
    BackendException(int statusCode, QUrl url, nlohmann::ordered_json body, QString errorText = {});

    [[nodiscard]] int statusCode() const { return m_statusCode; }
    [[nodiscard]] const QUrl& url() const { return m_url; }
    // The answer's JSON object; an empty object when the answer was none or not an object.
    [[nodiscard]] const nlohmann::ordered_json& body() const { return m_body; }
    [[nodiscard]] const QString& errorText() const { return m_errorText; }

private:
    int m_statusCode;
    QUrl m_url;
    nlohmann::ordered_json m_body;
    QString m_errorText;
};

} // namespace dormelo
