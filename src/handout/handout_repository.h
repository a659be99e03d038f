// Builds the patient handout: a PDF that explains how to install and set up the Dormelo app and
// carries the QR code that links the patient's app to the physician's account.
#pragma once

#include "core/errors.h"
#include "handout/load_font.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace dormelo {

class HandoutException : public Exception {
public:
    explicit HandoutException(const std::string& message = {})
        : Exception("HandoutException", message) {}
};

// A text style: the regular and the bold face of one family, the size in points and how the
// text is set. `bold` picks the bold face.
struct HandoutTextStyle {
    HandoutFont regularFont;
    HandoutFont boldFont;
    qreal pointSize = 11.0;
    bool bold = false;
    bool underline = false;
    QColor color = Qt::black;

    [[nodiscard]] HandoutTextStyle withPointSize(qreal size) const;
    [[nodiscard]] HandoutTextStyle asBold() const;

    bool operator==(const HandoutTextStyle&) const = default;
};

namespace handout {
class Block;
using BlockPtr = std::shared_ptr<const Block>;
} // namespace handout

class HandoutRepository {
public:
    HandoutRepository(HandoutTextStyle titleStyle, HandoutTextStyle headingStyle, HandoutTextStyle bodyStyle,
                      QByteArray logo);

    // The bytes of a complete PDF handout whose QR code encodes `qrData`. Throws HandoutException
    // when the logo is not an image, `qrData` does not fit a QR code or the content does not fit
    // the pages. Safe to call from a worker thread.
    [[nodiscard]] QByteArray create(const QString& qrData) const;

private:
    [[nodiscard]] handout::BlockPtr _title(const QImage& logo, const HandoutTextStyle& headingStyle,
                                           const HandoutTextStyle& titleStyle) const;
    [[nodiscard]] handout::BlockPtr _sectionInstall(const QImage& qrImage, const HandoutTextStyle& bodyStyle,
                                                    const HandoutTextStyle& headingStyle) const;
    [[nodiscard]] handout::BlockPtr _sectionHints(const HandoutTextStyle& bodyStyle,
                                                  const HandoutTextStyle& headingStyle) const;
    [[nodiscard]] handout::BlockPtr _sectionProblems(const HandoutTextStyle& bodyStyle,
                                                     const HandoutTextStyle& headingStyle) const;
    [[nodiscard]] static handout::BlockPtr _indentedRow(int indent, handout::BlockPtr content);
    [[nodiscard]] static handout::BlockPtr
    _descriptionItem(const QString& description, const HandoutTextStyle& style, const QString& title);

    HandoutTextStyle m_titleStyle;
    HandoutTextStyle m_headingStyle;
    HandoutTextStyle m_bodyStyle;
    QByteArray m_logo;
};

} // namespace dormelo
