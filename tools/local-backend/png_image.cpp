/*
 * Builds a PNG file in memory: pixel rows are generated, compressed with zlib and wrapped in
 * chunks behind the signature.
 */
#include "png_image.h"

#include <stdexcept>
#include <string_view>
#include <zlib.h>

namespace dormelo::backend {

namespace {

// Highest byte first, as PNG requires: 400 becomes 00 00 01 90.
void put32(std::vector<unsigned char>& out, unsigned long value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void chunk(std::vector<unsigned char>& out, std::string_view type, const std::vector<unsigned char>& data) {
    put32(out, data.size());
    // The length written above counts the data only, while the checksum covers type and data, so
    // start is taken between them.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

} // namespace

std::vector<unsigned char> makeDemoPng(unsigned width, unsigned height) {
    std::vector<unsigned char> raw;
    // Each row is one filter byte plus three bytes per pixel; 400 by 160 gives 160 * 1201 = 192160
    // bytes.
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (unsigned y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (unsigned x = 0; x < width; ++x) {
            // Adding 6 on the left avoids width - 6, which would wrap around for images narrower
            // than that.
            const bool frame = x < 6 || y < 6 || x + 6 >= width || y + 6 >= height;
            raw.push_back(frame ? 0x28 : static_cast<unsigned char>(40 + 180 * x / width));
            raw.push_back(frame ? 0x82 : static_cast<unsigned char>(130 + 100 * y / height));
            raw.push_back(frame ? 0x70 : 0xC8);
        }
    }
    // Goes in as the buffer's capacity and comes back as the size really used, hence the resize
    // below.
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        throw std::runtime_error("PNG compression failed");
    }
    compressed.resize(compressedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bit, RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", {});
    return png;
}

} // namespace dormelo::backend
