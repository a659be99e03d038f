/*
 * Gathers fonts, logo and QR text on the calling thread, then lays out the handout in a background
 * task and returns its bytes. The service keeps no state between calls.
 */
#include "repositories/handout_service.h"

#include "core/run_in_background.h"
#include "handout/handout_repository.h"
#include "handout/load_font.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

// The ":/" prefix addresses Qt's resource system, so key is a path inside the program and not on
// disk.
QByteArray readAsset(const QString& key) {
    QFile file(QStringLiteral(":/") + key);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HandoutException("asset " + key.toStdString() + " cannot be read");
    }
    return file.readAll();
}

// For the account id "abc" the text is {"id":"abc"}; going through the JSON library escapes quotes
// and backslashes in the id.
QString qrDataOf(const QString& accountId) {
    return QString::fromStdString(nlohmann::ordered_json{{"id", accountId.toStdString()}}.dump());
}

} // namespace

QCoro::Task<QByteArray> HandoutService::build(QString accountId) const {
    const HandoutFont regular = loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf"));
    const HandoutFont bold = loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf"));
    const QByteArray logo = readAsset(QStringLiteral("assets/logo_with_text_transparent.png"));
    const HandoutTextStyle titleStyle{regular, bold, 21.0};
    // The lambda owns the repository and the QR text by value, so the work refers to nothing in
    // this coroutine's frame. The smaller styles come from the title style and share its two
    // fonts.
    auto work = [handout = HandoutRepository(titleStyle, titleStyle.withPointSize(15.0),
                                             titleStyle.withPointSize(11.0), logo),
                 qrData = qrDataOf(accountId)] { return handout.create(qrData); };
    auto building = runInBackground(BackgroundPriority::normal, std::move(work));
    BackgroundOutcome<QByteArray> built = co_await building;
    co_return built.take();
}

} // namespace dormelo
