// Key records and the key backup text in standard C++ (no Qt), so that the key store and the
// companion command-line tool read and write them with one implementation.
#pragma once

#include "container/rsa_key.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dormelo {

using RsaKey = std::variant<RsaPublicKey, RsaPrivateKey>;

// Base64 of the compact JSON {"e","n"} (public) or {"e": d,"n","p","q"} (private), decimal texts.
[[nodiscard]] std::string encodeKeyRecord(const RsaKey& key);

// FormatException (Base64, UTF-8, JSON, digits), TypeError (not an object, member not a string),
// KeyParameterMissmatch (other members), ArgumentError (p·q ≠ n, d not invertible).
[[nodiscard]] RsaKey decodeKeyRecord(std::string_view text);

// The backup text: compact JSON {"private_key": ..., "public_key": ...} with the records copied
// unchanged, and when there are older keys a third member "older_private_keys", an array of their
// private records, newest first. A reader that knows only the first two ignores the third.
[[nodiscard]] std::string keyBackupText(std::string_view privateRecord, std::string_view publicRecord,
                                        const std::vector<std::string>& olderPrivateRecords = {});

struct KeyBackup {
    RsaKeyPair pair;
    std::vector<RsaPrivateKey> olderPrivateKeys; // newest first; none in a backup written before them
};

// A backup text, the public record decoded first. FormatException when it is not JSON, TypeError
// when it is not an object or a member is missing, not a string or of the wrong kind (an older key
// included), and the errors of decodeKeyRecord. The halves are not compared: see keysBelongTogether.
[[nodiscard]] KeyBackup readFullKeyBackup(std::string_view text);
// The current pair of a backup text, with the errors of readFullKeyBackup.
[[nodiscard]] RsaKeyPair readKeyBackup(std::string_view text);

// True when the public key is the partner of the private key: same modulus and e·d ≡ 1 modulo
// λ(n) or φ(n).
[[nodiscard]] bool keysBelongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey);

// The partner of a private key: e = 65537 where it fits d (as for every generated pair), otherwise
// the inverse of d modulo λ(n). ArgumentError when d has no inverse.
[[nodiscard]] RsaPublicKey derivePublicKey(const RsaPrivateKey& privateKey);

} // namespace dormelo
