// A cryptographically secure generator of the Fortuna design: AES-256 in counter mode with a
// 256-bit key and a 128-bit counter, rekeyed after every request.
#pragma once

#include "container/rsa_key.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace dormelo {

class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    virtual void nextBytes(std::uint8_t* out, std::size_t count) = 0;
    [[nodiscard]] Bytes nextBytes(std::size_t count);
};

class FortunaRandom final : public SecureRandom {
public:
    static constexpr std::size_t seedLength = 32;

    // The seed becomes the generator's first key; any length other than 32 bytes is an ArgumentError.
    explicit FortunaRandom(const Bytes& seed);
    // Seeded with 32 bytes from the operating system's secure source, drawn one at a time.
    static std::shared_ptr<FortunaRandom> seededFromSystem();

    using SecureRandom::nextBytes;
    void nextBytes(std::uint8_t* out, std::size_t count) override;

private:
    void generateBlocks(std::uint8_t* out, std::size_t blocks);

    std::mutex m_mutex; // key generation may run on a worker thread
    std::array<std::uint8_t, 32> m_key{};
    std::array<std::uint8_t, 16> m_counter{};
};

} // namespace dormelo
