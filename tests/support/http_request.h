// One HTTP request as the test servers read it off a connection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <optional>

namespace dormelo::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // the path and query, as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Takes the first complete request off the front of what a connection has sent so far; nothing,
// and the buffer untouched, while its head or its body (Content-Length) is incomplete.
[[nodiscard]] std::optional<HttpRequest> takeRequest(QByteArray& buffer);

} // namespace dormelo::test
