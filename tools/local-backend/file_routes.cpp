// The sponsors' files (the advertisement pictures).
#include "routes_common.h"
#include "server.h"

#include <httplib.h>

namespace dormelo::backend {

// A wrong collection and an unknown file get the same 404. The last two parts of the path select
// the file within the sponsors collection.
void Server::downloadFile(const httplib::Request& request, httplib::Response& response) {
    if (collectionOf(request.matches[1]) != Collection::sponsors) {
        return sendError(response, 404, kNotFound);
    }
    const auto file = m_store.file(kSponsorsId, request.matches[2].str(), request.matches[3].str());
    if (!file) {
        return sendError(response, 404, kNotFound);
    }
    response.status = 200;
    // The picture counts as fresh for 2592000 seconds, which is 30 days, and may be shown for one
    // more day while the client fetches it again.
    response.set_header("Cache-Control", "max-age=2592000, stale-while-revalidate=86400");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; media-src 'self'; style-src 'unsafe-inline'; sandbox");
    response.set_content(std::string(file->content.begin(), file->content.end()), file->mimeType);
}

} // namespace dormelo::backend
