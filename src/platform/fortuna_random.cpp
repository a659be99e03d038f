#include "platform/fortuna_random.h"

#include "core/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <openssl/evp.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN // keeps wincrypt.h, whose names clash with OpenSSL's, out
#endif
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace dormelo {
namespace {

// Fortuna caps a single request at 2^20 bytes before it rekeys.
constexpr std::size_t maxBytesPerRequest = std::size_t(1) << 20;

// The system's secure random source itself, with no library in between: the command-line tool
// that generates keys then loads neither Qt nor anything else for it.
void fillFromSystem(std::uint8_t* out, std::size_t count) {
#ifdef _WIN32
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, out, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw StateError("the system's random source failed");
    }
#else
    while (count > 0) {
        const ssize_t drawn = ::getrandom(out, count, 0);
        if (drawn < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StateError("the system's random source failed");
        }
        out += drawn;
        count -= static_cast<std::size_t>(drawn);
    }
#endif
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

Bytes SecureRandom::nextBytes(std::size_t count) {
    Bytes bytes(count);
    nextBytes(bytes.data(), count);
    return bytes;
}

FortunaRandom::FortunaRandom(const Bytes& seed) {
    if (seed.size() != seedLength) {
        throw ArgumentError("Fortuna seed must be 32 bytes, got " + std::to_string(seed.size()));
    }
    std::copy(seed.begin(), seed.end(), m_key.begin());
    // A zero counter marks an unseeded generator.
    m_counter[0] = 1;
}

std::shared_ptr<FortunaRandom> FortunaRandom::seededFromSystem() {
    Bytes seed(seedLength);
    fillFromSystem(seed.data(), seed.size());
    auto random = std::make_shared<FortunaRandom>(seed);
    OPENSSL_cleanse(seed.data(), seed.size());
    return random;
}

void FortunaRandom::generateBlocks(std::uint8_t* out, std::size_t blocks) {
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, m_key.data(), nullptr) != 1) {
        throw StateError("AES-256 is not available");
    }
    // With padding off, each 16-byte counter value gives exactly one 16-byte block and no final
    // call is needed.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    for (std::size_t block = 0; block < blocks; ++block) {
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), out + block * 16, &written, m_counter.data(), 16) != 1 ||
            written != 16) {
            throw StateError("AES-256 encryption failed");
        }
        // The counter is a 128-bit little-endian number.
        for (auto& byte : m_counter) {
            // A byte that wraps to 0 passes the carry on: FF 00 becomes 00 01, while 01 00 stops
            // at 02 00.
            if (++byte != 0) {
                break;
            }
        }
    }
}

void FortunaRandom::nextBytes(std::uint8_t* out, std::size_t count) {
    const std::lock_guard lock(m_mutex);
    while (count > 0) {
        const std::size_t chunk = std::min(count, maxBytesPerRequest);
        const std::size_t fullBlocks = chunk / 16;
        generateBlocks(out, fullBlocks);
        if (chunk % 16 != 0) {
            std::array<std::uint8_t, 16> last{};
            // A request of 20 bytes takes one full block and 4 bytes of another; the other 12 are
            // wiped, not kept for the next call.
            generateBlocks(last.data(), 1);
            std::memcpy(out + fullBlocks * 16, last.data(), chunk % 16);
            OPENSSL_cleanse(last.data(), last.size());
        }
        // Rekey so that earlier output cannot be recomputed from the state.
        std::array<std::uint8_t, 32> nextKey{};
        generateBlocks(nextKey.data(), 2);
        m_key = nextKey;
        OPENSSL_cleanse(nextKey.data(), nextKey.size());
        out += chunk;
        count -= chunk;
    }
}

} // namespace dormelo
