// Base64: any text is either refused or read into bytes that encode back to a text of its length;
// any bytes come back unchanged from their encoding.
#include "container/base64.h"
#include "container/errors.h"

#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<dormelo::Bytes> decoded;
    try {
        decoded = dormelo::decodeBase64(text);
    } catch (const dormelo::NoctaDecodingException&) {
    }
    if (decoded) {
        const std::string again = dormelo::encodeBase64(*decoded);
        if (again.size() != text.size() || dormelo::decodeBase64(again) != *decoded) {
            std::abort();
        }
    }
    const std::span<const std::uint8_t> bytes(data, size);
    if (dormelo::decodeBase64(dormelo::encodeBase64(bytes)) != dormelo::Bytes(bytes.begin(), bytes.end())) {
        std::abort();
    }
    return 0;
}
