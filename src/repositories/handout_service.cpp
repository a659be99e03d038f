/*
 * Builds the handout PDF in two stages: fonts and logo are read on the calling thread, then the
 * layout runs on a thread pool while the coroutine waits for its future. An unreadable asset
 * therefore fails before a worker is started.
 */
#include "repositories/handout_service.h"

#include "handout/handout_repository.h"
#include "handout/load_font.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

QByteArray readAsset(const QString& key) {
    // The prefix selects Qt's compiled-in resources, so "assets/a.png" is read from
    // ":/assets/a.png".
    QFile file(QStringLiteral(":/") + key);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HandoutException("asset " + key.toStdString() + " cannot be read");
    }
    return file.readAll();
}

// Made outside the coroutine: GCC 12 destroys the captures of a lambda that is a temporary of a
// co_await expression twice.
QFuture<QByteArray> buildOffThread(HandoutRepository handout, const QString& accountId) {
    const QString qrData =
        QString::fromStdString(nlohmann::ordered_json{{"id", accountId.toStdString()}}.dump());
    // Everything the worker needs is captured by value, so it does not depend on the lifetime of
    // this function's arguments.
    return QtConcurrent::run([handout = std::move(handout), qrData] { return handout.create(qrData); });
}

} // namespace

QCoro::Task<QByteArray> HandoutService::build(QString accountId) const {
    const HandoutFont regular = loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf"));
    const HandoutFont bold = loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf"));
    const QByteArray logo = readAsset(QStringLiteral("assets/logo_with_text_transparent.png"));
    const HandoutTextStyle titleStyle{regular, bold, 21.0};
    QFuture<QByteArray> building = buildOffThread(
        HandoutRepository(titleStyle, titleStyle.withPointSize(15.0), titleStyle.withPointSize(11.0), logo),
        accountId);
    const QByteArray pdf = co_await building;
    co_return pdf;
}

} // namespace dormelo
