/*
 * Builds an appcast from version strings: a fixed head, one item per version in the order given,
 * and a fixed tail. An empty list gives a channel without items.
 */
#include "support/update_feed_server.h"

namespace dormelo::test {

QByteArray UpdateFeedServer::feedWithVersions(const QStringList& versions) {
    // The raw literal ends with a line break, so the first item starts on its own line.
    QByteArray feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Dormelo Decoder Tool</title>
)";
    for (const QString& version : versions) {
        const QByteArray v = version.toUtf8();
        feed += "    <item>\n      <title>Version " + v + "</title>\n";
        feed += "      <sparkle:version>" + v + "</sparkle:version>\n";
        feed += "      <sparkle:releaseNotesLink>https://updates.example.org/notes/" + v +
                ".html</sparkle:releaseNotesLink>\n";
        // Version "1.2.0" gives an installer named setup-1.2.0.exe.
        feed += "      <enclosure url=\"https://updates.example.org/dl/setup-" + v +
                ".exe\" length=\"0\" type=\"application/octet-stream\" sparkle:os=\"windows\"/>\n";
        feed += "    </item>\n";
    }
    feed += "  </channel>\n</rss>\n";
    return feed;
}

} // namespace dormelo::test
