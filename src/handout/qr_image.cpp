/*
 * Encodes bytes with libqrencode, paints the modules on a white canvas and shrinks that canvas to
 * a fixed-size PNG. qrCodePng feeds its text through drawQrCanvas, so a HandoutException thrown
 * there passes straight on to the caller.
 */
#include "handout/qr_image.h"

#include "handout/handout_repository.h"

#include <QBuffer>
#include <cerrno>
#include <memory>
#include <qrencode.h>

namespace dormelo::handout {

QrCanvas drawQrCanvas(const QByteArray& data) {
    // Cleared first, so a stale ERANGE from earlier work is not mistaken for oversized data below.
    errno = 0;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()),
                          reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) {
        if (errno == ERANGE) {
            throw HandoutException("QR data of " + std::to_string(data.size()) +
                                   " bytes does not fit a version-40 code at level L");
        }
        throw HandoutException("QR data could not be encoded");
    }

    QrCanvas canvas;
    canvas.modules = code->width;
    // Integer division plus 2 keeps the canvas larger than the final image: 21 modules give 120 /
    // 21 + 2 = 7 pixels and a side of 23 * 7 = 161, while 177 modules give 2 pixels and a side of
    // 358.
    canvas.moduleSize = qrImageSize / canvas.modules + 2;
    const int s = canvas.moduleSize;
    const int side = (canvas.modules + 2) * s;
    canvas.image = QImage(side, side, QImage::Format_RGB32);
    canvas.image.fill(QColor(255, 255, 255));
    const QRgb black = qRgb(0, 0, 0);
    for (int r = 0; r < canvas.modules; ++r) {
        for (int c = 0; c < canvas.modules; ++c) {
            // Bit 0 of each module byte is set for a dark module.
            if ((code->data[r * canvas.modules + c] & 1) == 0) {
                continue;
            }
            for (int y = (r + 1) * s; y < (r + 2) * s; ++y) {
                auto* line = reinterpret_cast<QRgb*>(canvas.image.scanLine(y));
                std::fill(line + (c + 1) * s, line + (c + 2) * s, black);
            }
        }
    }
    return canvas;
}

QByteArray qrCodePng(const QString& qrData) {
    const QImage scaled =
        drawQrCanvas(qrData.toUtf8())
            .image.scaled(qrImageSize, qrImageSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        throw HandoutException("QR image could not be encoded as PNG");
    }
    return png;
}

} // namespace dormelo::handout
