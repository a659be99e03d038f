// The sponsor's advertisement: its image address from the backend, and the image itself.
#pragma once

#include "core/errors.h"
#include "data_providers/api.h"
#include "repositories/client_repository.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QUrl>
#include <memory>

namespace dormelo {

// There is no advertisement to show (no sponsor, no image, no connection, an error answer).
class NoAdFoundException : public Exception {
public:
    explicit NoAdFoundException(const std::string& message = {})
        : Exception("NoAdFoundException", message) {}
};

// The image source of an advertisement: fetched from its address with a plain GET (no sign-in
// header) when it is first shown, decoded to at most maxHeight pixels high with the width in
// proportion, never enlarged; one image pixel is one logical pixel.
class AdImage {
public:
    static constexpr int maxHeight = 200;
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

    explicit AdImage(QUrl url);

    [[nodiscard]] const QUrl& url() const { return m_url; }
    // A null image when the address is empty or the image cannot be fetched or decoded.
    QCoro::Task<QImage> load() const;
    // The decoding rule on its own: at most maxHeight high, proportional width, never enlarged.
    [[nodiscard]] static QImage decode(const QByteArray& bytes);

    bool operator==(const AdImage&) const = default;

private:
    QUrl m_url;
};

class AdRepository {
public:
    // The sponsor is read as the signed-in account, which the account repository vouches for.
    AdRepository(Api& api, std::shared_ptr<ClientRepository> clients);

    // NoAdFoundException when the backend names no image, or the sign-in has run out; defects
    // (errors) pass through.
    QCoro::Task<AdImage> get();

private:
    Api& m_api;
    std::shared_ptr<ClientRepository> m_clients;
};

} // namespace dormelo
