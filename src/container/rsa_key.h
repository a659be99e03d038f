// RSA key numbers as the key store delivers them. Every number is an unsigned big-endian byte
// string without leading zero bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace dormelo {

using Bytes = std::vector<std::uint8_t>;

struct RsaPublicKey {
    Bytes n; // modulus
    Bytes e; // public exponent
    bool operator==(const RsaPublicKey&) const = default;
};

struct RsaPrivateKey {
    Bytes n; // modulus
    Bytes d; // private exponent
    Bytes p; // larger prime
    Bytes q; // smaller prime
    bool operator==(const RsaPrivateKey&) const = default;
};

struct RsaKeyPair {
    RsaPublicKey publicKey;
    RsaPrivateKey privateKey;
};

} // namespace dormelo
