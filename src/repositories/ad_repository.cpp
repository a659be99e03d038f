/*
 * Fetches an advertisement in two steps: AdRepository asks the backend for the image address and
 * wraps it in an AdImage, whose load() downloads and decodes the picture later. Failures differ by
 * step: a missing address throws, a failed download gives a null image.
 */
#include "repositories/ad_repository.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

namespace dormelo {

AdImage::AdImage(QUrl url)
    : m_url(std::move(url)) {}

QCoro::Task<QImage> AdImage::load() const {
    const QUrl url = m_url;
    if (url.isEmpty() || !url.isValid()) {
        co_return QImage();
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30'000);
    // A manager of its own: a connection of its own, and none of the backend client's headers.
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [raw = reply.get()](qint64 received, qint64 total) {
                         // The total is -1 while the server names no length, so the bytes received
                         // are checked as well. Aborting finishes the reply with an error, which
                         // ends the wait below and yields a null image.
                         if (received > maxBytes || total > maxBytes) {
                             raw->abort();
                         }
                     });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        co_return QImage();
    }
    co_return decode(reply->readAll());
}

QImage AdImage::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Scaling while reading keeps a large image from being held whole.
    if (size.isValid() && size.height() > maxHeight) {
        // An image of 1000x400 is read as 500x200.
        reader.setScaledSize(QSize(qRound(size.width() * double(maxHeight) / size.height()), maxHeight));
    }
    QImage image = reader.read();
    // Catches formats that do not tell their size before decoding, and readers that gave more than
    // the height asked for.
    if (!image.isNull() && image.height() > maxHeight) {
        image = image.scaledToHeight(maxHeight, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(1.0);
    return image;
}

AdRepository::AdRepository(Api& api, std::shared_ptr<ClientRepository> clients)
    : m_api(api)
    , m_clients(std::move(clients)) {}

QCoro::Task<AdImage> AdRepository::get() {
    QUrl url;
    try {
        // Comes first because it may renew the token that the address request is then sent with.
        co_await m_clients->authorize();
        url = co_await m_api.getAdUrl();
    } catch (const Exception&) {
        // An expired sign-in and a refused connection look the same to the caller from here on.
        throw NoAdFoundException();
    }
    co_return AdImage(url);
}

} // namespace dormelo
