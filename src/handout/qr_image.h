// The handout's QR code as a raster image.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace dormelo::handout {

struct QrCanvas {
    int modules = 0;    // modules per side
    int moduleSize = 0; // pixels per module
    QImage image;       // (modules + 2) * moduleSize pixels square, one module of quiet zone
};

inline constexpr int qrImageSize = 120;

// Encodes the bytes as one byte-mode segment at level L in the smallest version and draws them.
// Throws HandoutException when they do not fit a version-40 code.
[[nodiscard]] QrCanvas drawQrCanvas(const QByteArray& data);

// The PNG of the UTF-8 of `qrData`, scaled to 120 x 120 pixels by nearest-neighbour sampling.
[[nodiscard]] QByteArray qrCodePng(const QString& qrData);

} // namespace dormelo::handout
