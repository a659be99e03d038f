// Keys shared by the tests of one program; generated once, since RSA key generation is slow.
#pragma once

#include "container/writer/nocta_writer.h"

namespace dormelo::test {

inline const RsaKeyPair& key2048() {
    static const RsaKeyPair pair = generateTestKeyPair(2048);
    return pair;
}

inline const RsaKeyPair& otherKey2048() {
    static const RsaKeyPair pair = generateTestKeyPair(2048);
    return pair;
}

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Distinct bytes in every position, so a misplaced or lost piece shows.
inline Bytes samplePayload(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

} // namespace dormelo::test
