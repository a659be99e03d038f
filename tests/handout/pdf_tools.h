// Runs the PDF tools the tests read a handout with (poppler, qpdf, zbar).
#pragma once

#include "support/run_tool.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace dormelo::test {

// Folds ligatures, whitespace and breaks after a word's hyphen, as a reader of the text would.
inline QString normalised(const QString& text) {
    // Compatibility composition turns the single glyph "ﬁ" into the letters f and i, and a
    // no-break space into a plain one.
    QString folded = text.normalized(QString::NormalizationForm_KC);
    folded.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // This has to follow the whitespace step, which has already turned a line break into one
    // blank: "Schlaf-\nlabor" becomes "Schlaf- labor", then "Schlaf-labor". A dash with blanks on
    // both sides stays, because a word character must stand directly before it.
    folded.replace(
        QRegularExpression(QStringLiteral("(\\w)- (\\w)"), QRegularExpression::UseUnicodePropertiesOption),
        QStringLiteral("\\1-\\2"));
    return folded.trimmed();
}

// Returns the path so that a call can stand as an argument. The file is closed, and so flushed,
// when it goes out of scope.
inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

inline QString pageText(const QString& pdfPath, int page) {
    const ToolResult result = runTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page), pdfPath, QStringLiteral("-")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return normalised(QString::fromUtf8(result.out));
}

// Gives -1 when the output has no page line, which no expected count equals.
inline int pageCount(const QString& pdfPath) {
    const ToolResult result = runTool(QStringLiteral("pdfinfo"), {pdfPath});
    const auto match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(result.out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace dormelo::test
