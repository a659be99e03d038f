/*
 * Turns an asset key into a HandoutFont by checking the bytes first and registering them second.
 * The signature test and QRawFont reject unusable data before it reaches the process-wide font
 * database. The family name then comes from the database, while style name and weight come from
 * the raw font. A static table of registration ids, guarded by a mutex, is shared by all calls.
 */
#include "handout/load_font.h"

#include "handout/handout_repository.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <algorithm>

namespace dormelo {

namespace {

// sfnt versions of fonts with TrueType outlines; "OTTO" (CFF outlines) is not one.
bool hasTrueTypeSignature(const QByteArray& data) {
    // The explicit length matters: built from the literal alone, the array would end at the
    // leading zero byte.
    return data.startsWith(QByteArray("\x00\x01\x00\x00", 4)) || data.startsWith("true");
}

QFont::Weight weightOf(int weight) {
    return static_cast<QFont::Weight>(std::clamp(weight, 1, 1000));
}

} // namespace

HandoutFont loadFont(const QString& assetKey) {
    QFile file(QStringLiteral(":/") + assetKey);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HandoutException("font asset " + assetKey.toStdString() + " cannot be read");
    }
    const QByteArray data = file.readAll();
    if (!hasTrueTypeSignature(data)) {
        throw HandoutException("font asset " + assetKey.toStdString() + " is not a TrueType font");
    }
    const QRawFont raw(data, 12);
    if (!raw.isValid()) {
        throw HandoutException("font asset " + assetKey.toStdString() + " is not a usable font");
    }

    // Register each asset once, however often the handout is made.
    static QMutex mutex;
    static QHash<QString, int> registered;
    // Held until return, so two calls for the same new key cannot both miss the table and register
    // the font twice.
    const QMutexLocker lock(&mutex);
    int id = registered.value(assetKey, -1);
    if (id == -1) {
        id = QFontDatabase::addApplicationFontFromData(data);
        // A failed id is not stored, so a later call tries the registration again.
        if (id == -1) {
            throw HandoutException("font asset " + assetKey.toStdString() + " could not be registered");
        }
        registered.insert(assetKey, id);
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        throw HandoutException("font asset " + assetKey.toStdString() + " names no family");
    }
    return HandoutFont{families.first(), raw.styleName(), weightOf(raw.weight())};
}

} // namespace dormelo
