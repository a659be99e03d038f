/*
 * Loads a sponsor's advertisement through AdCubit and fetches its picture through AdImage, against
 * a local backend or a recording server. The two steps are separate: load() publishes a state that
 * carries an image source, and the picture is requested when that source's own load() runs. A
 * missing sponsor and a stopped backend both end in AdNotFound, while a missing sign-in passes out
 * as an exception and leaves the state alone. The fixture has to be signed in, and the sponsor
 * stored, before load() is called.
 */
#include "core/errors.h"
#include "pages/decrypt_workflow/state/ad_cubit.h"
#include "support/account_fixture.h"
#include "support/in_memory_secret_store.h"
#include "support/recording_http_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;

test::CannedResponse answer(int status, QByteArray contentType, QByteArray body) {
    test::CannedResponse response;
    response.status = status;
    response.contentType = std::move(contentType);
    response.body = std::move(body);
    return response;
}

// Encodes a plain picture in memory, so that a canned answer can carry real PNG bytes without a
// file.
QByteArray png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The limit applies to the height and keeps the proportions: 900 x 600 is scaled by 200/600 to 300
// x 200. Pictures of 150 and 200 pixels are not enlarged or changed.
TEST(AdCubitTest, TheSponsorsImageIsShownAtMost200High) {
    const struct {
        const char* name;
        std::optional<QSize> sponsorImage;
        bool stopBackend;
        std::optional<QSize> shown; // nothing: AdNotFound
    } cases[] = {
        {"no sponsor", std::nullopt, false, std::nullopt},
        {"600 px high: scaled to 200", QSize(900, 600), false, QSize(300, 200)},
        {"150 px high: as it is", QSize(120, 150), false, QSize(120, 150)},
        {"exactly 200 px high", QSize(50, 200), false, QSize(50, 200)},
        {"backend gone", QSize(900, 600), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AccountFixture account;
        account.signedInAccount();
        QTemporaryDir dir;
        if (c.sponsorImage) {
            const QString path = dir.filePath("werbung.png");
            QImage image(*c.sponsorImage, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(path));
            account.backend.sponsor(account.email, path);
        }
        // Stopped after the sign-in and the upload, so that the load of the advertisement is the
        // step that fails.
        if (c.stopBackend) {
            account.backend.stop();
        }
        auto cubit =
            std::make_shared<AdCubit>(std::make_shared<AdRepository>(account.api, account.clientRepository));
        std::vector<AdState> published;
        // Registered before load(), so that a state published in between would be counted as well.
        cubit->listen([&](const AdState& s) { published.push_back(s); });
        EXPECT_EQ(cubit->state(), AdState(AdInitial{}));
        runTask(cubit->load());
        ASSERT_EQ(published.size(), 1u) << "exactly one state after AdInitial";
        if (!c.shown) {
            EXPECT_EQ(published.front(), AdState(AdNotFound{}));
            // Without an advertisement there is no image source to look at.
            continue;
        }
        const auto* loaded = std::get_if<AdLoaded>(&published.front());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->image.url().toString().startsWith(account.backend.baseUrl()));
        // The backend must still be running here, since the picture is fetched now and not during
        // the cubit's load().
        const QImage image = runTask(loaded->image.load());
        EXPECT_EQ(image.size(), *c.shown);
        // With a ratio of 1 the pixel size compared above is also the size the picture is laid out
        // with.
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
    }
}

TEST(AdCubitTest, WithoutASignedInAccountTheDefectPassesAndTheStateStays) {
    Api api("http://127.0.0.1:9");
    QTemporaryDir dir;
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>()};
    auto cubit = std::make_shared<AdCubit>(
        std::make_shared<AdRepository>(api, std::make_shared<ClientRepository>(api, storage)));
    // A missing sign-in is not treated like an unreachable backend: the exception reaches the
    // caller and AdNotFound is not published.
    EXPECT_THROW(runTask(cubit->load()), StateError);
    EXPECT_EQ(cubit->state(), AdState(AdInitial{}));
}

TEST(AdImageTest, FetchedWithAPlainGetAndEmptyWhenItCannotBeHad) {
    const struct {
        const char* name;
        test::CannedResponse response;
        bool emptyAddress;
        // Braces without values give QSize(), which is -1 x -1 and therefore invalid.
        QSize expected; // invalid: a null image
        int requests;
    } cases[] = {
        {"an image", answer(200, "image/png", png({40, 30})), false, {40, 30}, 1},
        {"not an image", answer(200, "image/png", "kein Bild"), false, {}, 1},
        {"not found", answer(404, "text/plain", "weg"), false, {}, 1},
        {"empty address", {}, true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHttpServer server;
        // The answer is set in the empty-address case too, where no request may come to collect
        // it.
        server.setResponse(c.response);
        const AdImage source(c.emptyAddress ? QUrl() : server.url("/api/files/s/1/werbung.png"));
        const QImage image = runTask(source.load());
        // A null QImage reports 0 x 0, not the invalid size used in the table, so it is mapped to
        // QSize() before the comparison.
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.expected);
        ASSERT_EQ(server.requests().size(), std::size_t(c.requests));
        // front() needs at least one request, and the empty address makes none.
        if (c.requests > 0) {
            EXPECT_EQ(server.requests().front().method, "GET");
            // The picture is fetched without the account's token.
            EXPECT_FALSE(server.requests().front().headers.contains("authorization"));
        }
    }
}

} // namespace
} // namespace dormelo
