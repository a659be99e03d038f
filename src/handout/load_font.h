// TrueType faces for the handout, read from the application's asset store.
#pragma once

#include <QFont>
#include <QString>

namespace dormelo {

// One face registered with the application's font database.
struct HandoutFont {
    QString family;
    QString styleName;
    QFont::Weight weight = QFont::Normal;

    bool operator==(const HandoutFont&) const = default;
};

// Reads the asset ":/" + assetKey as a TrueType font and registers it for drawing. Throws
// HandoutException when the asset is missing, unreadable or not a TrueType font. Needs a
// QGuiApplication; call it on the thread that runs the application.
[[nodiscard]] HandoutFont loadFont(const QString& assetKey);

} // namespace dormelo
