// Serves one appcast feed text over HTTP on loopback, like the maker's update server.
#pragma once

#include "support/recording_http_server.h"

namespace dormelo::test {

class UpdateFeedServer : public RecordingHttpServer {
public:
    static constexpr const char* feedPath = "/appcast.xml";

    explicit UpdateFeedServer(const QByteArray& feed = {}) { setFeed(feed); }

    void setFeed(const QByteArray& feed) { setResponse({200, "application/rss+xml", feed, false, {}}); }
    [[nodiscard]] QUrl feedUrl() const { return url(QString::fromLatin1(feedPath)); }

    // An appcast with one item per version, built the way the release pipeline writes it.
    [[nodiscard]] static QByteArray feedWithVersions(const QStringList& versions);
};

} // namespace dormelo::test
