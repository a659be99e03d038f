// RSA key generation from our own secure random generator: 2048-bit primes found by a small-prime
// sieve and OpenSSL's primality test.
#pragma once

#include "container/rsa_key.h"
#include "platform/fortuna_random.h"

namespace dormelo {

class RsaKeyGenerator {
public:
    static constexpr int modulusBits = 4096;
    static constexpr unsigned long publicExponent = 65537;

    // Safe on any thread as long as no other thread draws from the same generator meanwhile.
    [[nodiscard]] static RsaKeyPair generate(SecureRandom& random);
};

} // namespace dormelo
