// RSA-OAEP block decryption with a key taken from the input as well: four numbers n, d, p, q, each
// a two-byte big-endian length and that many bytes, then the payload. Inconsistent keys and
// undecodable blocks must be refused, never crash. Numbers longer than a 4096-bit key's, the
// largest the tool makes, are not tried: they take the same paths, only many times slower.
#include "container/asymmetric_encryption.h"
#include "container/errors.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr std::size_t maxNumberLength = 4096 / 8;

std::optional<dormelo::Bytes> take(std::span<const std::uint8_t>& input) {
    if (input.size() < 2) {
        return std::nullopt;
    }
    const std::size_t length = std::size_t{input[0]} << 8 | input[1];
    if (input.size() - 2 < length || length > maxNumberLength) {
        return std::nullopt;
    }
    dormelo::Bytes number(input.begin() + 2, input.begin() + 2 + static_cast<std::ptrdiff_t>(length));
    input = input.subspan(2 + length);
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    dormelo::RsaPrivateKey key;
    for (dormelo::Bytes* number : {&key.n, &key.d, &key.p, &key.q}) {
        auto value = take(input);
        if (!value) {
            return 0;
        }
        *number = std::move(*value);
    }
    try {
        const dormelo::Bytes plaintext = dormelo::AsymmetricEncryption(key).decrypt(input);
        // OAEP leaves at least 42 bytes of every block to padding.
        if (plaintext.size() > input.size()) {
            std::abort();
        }
    } catch (const dormelo::NoctaDecodingException&) {
    }
    return 0;
}
