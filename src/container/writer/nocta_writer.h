// The exporting app's side of the container format: whole containers, and the pieces to build
// deliberately faulty ones. Failures here are defects of the caller (ArgumentError, StateError).
#pragma once

#include "container/rsa_key.h"

#include <dormelo/build_settings.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dormelo {

// A password container: the payload sealed with the UTF-8 of `password` followed by the build's
// password suffix (together exactly 32 bytes), in a hull with the given "encryptionType"; nullopt
// leaves the member out.
[[nodiscard]] Bytes writePasswordContainer(std::span<const std::uint8_t> payload, std::string_view password,
                                           std::optional<std::string> encryptionType = "symmetric");

// A public-key container: the payload cut into messages of k - 42 bytes, each an RSA-OAEP block.
[[nodiscard]] Bytes writePublicKeyContainer(std::span<const std::uint8_t> payload, const RsaPublicKey& key);

// AES-256-GCM with a fresh random nonce: nonce, ciphertext, tag.
[[nodiscard]] Bytes sealAesGcm(std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key);

// Any bytes sealed as a hull with the UTF-8 of `keyText` as the key.
[[nodiscard]] Bytes sealHull(std::span<const std::uint8_t> plaintext,
                             std::string_view keyText = build::hullKeyText);

// A container whose hull plaintext is exactly `jsonText`.
[[nodiscard]] Bytes writeHullJson(std::string_view jsonText);

// A container whose hull has "version", "data" (Base64 of `payload`) and, unless nullopt,
// "encryptionType", in this order.
[[nodiscard]] Bytes writeContainer(std::span<const std::uint8_t> payload,
                                   std::optional<std::string> encryptionType, std::string_view version = "4");

// The password payload before Base64: AES-256-GCM with password + suffix as the key.
[[nodiscard]] Bytes sealPasswordPayload(std::span<const std::uint8_t> payload, std::string_view password);

// The public-key payload before Base64: RSA-OAEP (SHA-1) blocks carrying at most `messageLength`
// bytes each (0: the most a block can carry, k - 42).
[[nodiscard]] Bytes encryptRsaOaepBlocks(std::span<const std::uint8_t> payload, const RsaPublicKey& key,
                                         std::size_t messageLength = 0);

// A key pair made by OpenSSL (e = 65537, p the larger prime), for tests that do without the key store.
[[nodiscard]] RsaKeyPair generateTestKeyPair(int bits);

} // namespace dormelo
