#include "data_providers/api_exceptions.h"

#include <utility>

namespace dormelo {
namespace {

// The address carries collection names and ids only, never a secret; the body is left out.
std::string describe(int statusCode, const QUrl& url, const QString& errorText) {
    std::string text = "BackendException: status " + std::to_string(statusCode) + " at " +
                       url.toString(QUrl::RemoveUserInfo).toStdString();
    if (!errorText.isEmpty()) {
        text += ": " + errorText.toStdString();
    }
    return text;
}

} // namespace

BackendException::BackendException(int statusCode, QUrl url, nlohmann::ordered_json body, QString errorText)
    : Exception(describe(statusCode, url, errorText))
    , m_statusCode(statusCode)
    , m_url(std::move(url))
    , m_body(body.is_object() ? std::move(body) : nlohmann::ordered_json::object())
    , m_errorText(std::move(errorText)) {}

} // namespace dormelo
