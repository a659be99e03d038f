/*
 * Builds an RSA key pair from bytes drawn out of the given random generator. generate asks
 * generatePrime for two different primes, puts the larger first and derives the modulus and the
 * private exponent with OpenSSL big numbers before copying the results out as bytes. generatePrime
 * picks a random odd start and steps upward, using the table from smallPrimes to discard
 * candidates ahead of the costly primality test. Failed OpenSSL steps surface as StateError, and
 * the big numbers are wiped when their owners go out of scope.
 */
#include "platform/rsa_key_generator.h"

#include "core/errors.h"

#include <memory>
#include <openssl/bn.h>
#include <vector>

namespace dormelo {
namespace {

struct BnDeleter {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn newBn() {
    Bn n(BN_new());
    if (!n) {
        throw StateError("out of memory");
    }
    return n;
}

void check(int result) {
    if (result != 1) {
        throw StateError("OpenSSL big-number operation failed");
    }
}

Bytes toBytes(const BIGNUM* n) {
    // The bytes are big-endian without leading zeros, so 65537 becomes 01 00 01 and the length
    // varies with the value.
    Bytes bytes(std::size_t(BN_num_bytes(n)));
    BN_bn2bin(n, bytes.data());
    return bytes;
}

// Odd primes below 2^16: a candidate divisible by one of them needs no expensive test.
const std::vector<std::uint32_t>& smallPrimes() {
    static const std::vector<std::uint32_t> primes = [] {
        constexpr std::uint32_t limit = 1 << 16;
        std::vector<bool> composite(limit, false);
        std::vector<std::uint32_t> result;
        for (std::uint32_t i = 3; i < limit; i += 2) {
            if (!composite[i]) {
                result.push_back(i);
                // Smaller multiples were crossed out by smaller primes, and even ones are never
                // looked at: 3 marks 9, 15, 21.
                for (std::uint64_t j = std::uint64_t(i) * i; j < limit; j += 2 * i) {
                    composite[j] = true;
                }
            }
        }
        return result;
    }();
    return primes;
}

// A random prime of `bits` bits with its top two bits set and p - 1 coprime to the public exponent.
Bn generatePrime(SecureRandom& random, int bits, BN_CTX* context) {
    const auto& primes = smallPrimes();
    constexpr std::uint32_t maxDelta = 1 << 20;
    std::vector<std::uint32_t> residues(primes.size());
    Bytes buffer(std::size_t(bits / 8));
    Bn candidate = newBn();
    for (;;) {
        random.nextBytes(buffer.data(), buffer.size());
        // Each prime is thus at least 3/4 of 2^2048 and the product of two at least 9/16 of
        // 2^4096, which needs the full 4096 bits.
        buffer.front() |= 0xC0;
        buffer.back() |= 0x01;
        if (!BN_bin2bn(buffer.data(), int(buffer.size()), candidate.get())) {
            throw StateError("out of memory");
        }
        OPENSSL_cleanse(buffer.data(), buffer.size());
        for (std::size_t i = 0; i < primes.size(); ++i) {
            // Remainders are taken once per start, so testing a delta needs only small integers:
            // with remainder 1 for the prime 3, delta 2 gives 3 and is ruled out.
            residues[i] = std::uint32_t(BN_mod_word(candidate.get(), primes[i]));
        }
        const auto exponentResidue =
            std::uint32_t(BN_mod_word(candidate.get(), RsaKeyGenerator::publicExponent));

        // Walk the odd numbers from the random start; the sieve rules out most of them cheaply.
        for (std::uint32_t delta = 0; delta < maxDelta; delta += 2) {
            bool divisible = false;
            for (std::size_t i = 0; i < primes.size(); ++i) {
                if ((residues[i] + delta) % primes[i] == 0) {
                    divisible = true;
                    break;
                }
            }
            // p = 1 mod e would make p - 1 share the (prime) exponent.
            if (divisible || (exponentResidue + delta) % RsaKeyGenerator::publicExponent == 1) {
                continue;
            }
            Bn prime(BN_dup(candidate.get()));
            if (!prime) {
                throw StateError("out of memory");
            }
            check(BN_add_word(prime.get(), delta));
            // Stepping past the top of the range would add a bit; the break leaves the inner loop,
            // and a new start is drawn.
            if (BN_num_bits(prime.get()) != bits) {
                break;
            }
            const int isPrime = BN_check_prime(prime.get(), context, nullptr);
            if (isPrime < 0) {
                throw StateError("primality test failed");
            }
            if (isPrime == 1) {
                return prime;
            }
        }
    }
}

} // namespace

RsaKeyPair RsaKeyGenerator::generate(SecureRandom& random) {
    const std::unique_ptr<BN_CTX, BnCtxDeleter> context(BN_CTX_secure_new());
    if (!context) {
        throw StateError("out of memory");
    }
    Bn p = generatePrime(random, modulusBits / 2, context.get());
    Bn q = generatePrime(random, modulusBits / 2, context.get());
    // Equal primes would make the modulus a square, whose root gives them away.
    while (BN_cmp(p.get(), q.get()) == 0) {
        q = generatePrime(random, modulusBits / 2, context.get());
    }
    if (BN_cmp(p.get(), q.get()) < 0) {
        std::swap(p, q);
    }

    Bn n = newBn();
    check(BN_mul(n.get(), p.get(), q.get(), context.get()));
    Bn pMinus1(BN_dup(p.get()));
    Bn qMinus1(BN_dup(q.get()));
    check(BN_sub_word(pMinus1.get(), 1));
    check(BN_sub_word(qMinus1.get(), 1));
    Bn phi = newBn();
    check(BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), context.get()));
    Bn e = newBn();
    check(BN_set_word(e.get(), publicExponent));
    Bn d = newBn();
    // An inverse exists because e is prime and generatePrime lets through no prime that leaves
    // remainder 1 when divided by e.
    if (!BN_mod_inverse(d.get(), e.get(), phi.get(), context.get())) {
        throw StateError("public exponent has no inverse");
    }
    if (BN_num_bits(n.get()) != modulusBits) {
        throw StateError("modulus has the wrong size");
    }

    RsaKeyPair pair;
    pair.publicKey = RsaPublicKey{toBytes(n.get()), toBytes(e.get())};
    pair.privateKey = RsaPrivateKey{toBytes(n.get()), toBytes(d.get()), toBytes(p.get()), toBytes(q.get())};
    return pair;
}

} // namespace dormelo
