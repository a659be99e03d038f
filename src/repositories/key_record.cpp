/*
 * Turns RSA keys into Base64 record texts and back, and bundles such records into a JSON backup.
 * Reading goes from text to Base64 bytes, to JSON, to decimal members, to OpenSSL big numbers and
 * finally to big-endian bytes; a failing step throws, so no half-read key is returned. The same
 * big-number helpers serve the arithmetic that pairs a private key with its public half or derives
 * that half. The functions share no mutable state. Reading a backup does not compare the halves,
 * so a caller that needs a matching pair runs that test itself.
 */
#include "repositories/key_record.h"

#include "container/base64.h"
#include "container/errors.h"
#include "core/errors.h"
#include "repositories/key_management_errors.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/crypto.h>

namespace dormelo {
namespace {

constexpr const char* privateKeyMember = "private_key";
constexpr const char* publicKeyMember = "public_key";
// Added after the first two: a version that knows only those reads such a backup as the current pair.
constexpr const char* olderPrivateKeysMember = "older_private_keys";

// BN_clear_free wipes the number's memory before releasing it, which matters because these numbers
// include d, p and q.
struct BnDeleter {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxDeleter>;

// Starts at zero. Throwing here spares the callers a null check before they use the number as an
// output.
Bn newBn() {
    Bn n(BN_new());
    if (!n) {
        throw StateError("out of memory");
    }
    return n;
}

// Reads the bytes as an unsigned big-endian number; an empty array gives zero.
Bn fromBytes(const Bytes& bytes) {
    Bn n(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
    if (!n) {
        throw StateError("out of memory");
    }
    return n;
}

// Gives the shortest big-endian form, without leading zero bytes: 3233 becomes 0C A1, and zero
// becomes an empty array. Decoded moduli therefore have one form each, which the bytewise
// comparison in keysBelongTogether relies on.
Bytes toBytes(const BIGNUM* n) {
    Bytes bytes(std::size_t(BN_num_bytes(n)));
    BN_bn2bin(n, bytes.data());
    return bytes;
}

std::string toDecimal(const Bytes& bytes) {
    const Bn n = fromBytes(bytes);
    char* text = BN_bn2dec(n.get());
    if (!text) {
        throw StateError("out of memory");
    }
    std::string result(text);
    // BN_bn2dec allocates the text with OpenSSL's allocator, so it has to go back through
    // OPENSSL_free.
    OPENSSL_free(text);
    return result;
}

// The member must exist: decodeKeyRecord checks the set of names before anything is read.
Bn readInteger(const nlohmann::ordered_json& object, const char* name) {
    const auto& member = object.at(name);
    if (!member.is_string()) {
        throw TypeError(std::string("key member \"") + name + "\" is not a string");
    }
    const auto& text = member.get_ref<const std::string&>();
    // BN_dec2bn alone would be too lenient: it accepts a minus sign and stops at the first other
    // character, reading "12x" as 12. Leading zeros do pass, so "007" is read as 7 and would be
    // encoded again as "7".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw FormatException(std::string("key member \"") + name + "\" is not a decimal integer");
    }
    BIGNUM* raw = nullptr;
    if (BN_dec2bn(&raw, text.c_str()) == 0) {
        throw FormatException(std::string("key member \"") + name + "\" is not a decimal integer");
    }
    return Bn(raw);
}

// Turns the JSON library's exceptions into FormatException, so that callers need not know the
// library; the second argument names the text in the message.
nlohmann::ordered_json parseJson(std::string_view text, const char* what) {
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond the range of double (out_of_range).
        throw FormatException(std::string(what) + " is not valid JSON: " + e.what());
    }
}

// Works on a copy, so the caller's p or q stays as it is.
Bn minusOne(const BIGNUM* n) {
    Bn result(BN_dup(n));
    if (!result || BN_sub_word(result.get(), 1) != 1) {
        throw StateError("out of memory");
    }
    return result;
}

// Equal size plus the presence of each distinct name means exactly these members. A record with e,
// n and p, or one with an extra member, is thus neither kind of key and ends in
// KeyParameterMissmatch.
bool _containsKeys(const nlohmann::ordered_json& object, std::initializer_list<const char*> names) {
    return object.size() == names.size() &&
           std::all_of(names.begin(), names.end(), [&](const char* name) { return object.contains(name); });
}

bool _isPrivateKey(const nlohmann::ordered_json& object) {
    return _containsKeys(object, {"e", "n", "p", "q"});
}

bool _isPublicKey(const nlohmann::ordered_json& object) {
    return _containsKeys(object, {"e", "n"});
}

RsaPrivateKey privateKeyOf(const nlohmann::ordered_json& object) {
    // In a private record the member "e" holds the private exponent d.
    const Bn d = readInteger(object, "e");
    const Bn n = readInteger(object, "n");
    const Bn p = readInteger(object, "p");
    const Bn q = readInteger(object, "q");
    const BnCtx context(BN_CTX_new());
    Bn product = newBn();
    if (!context || BN_mul(product.get(), p.get(), q.get(), context.get()) != 1) {
        throw StateError("out of memory");
    }
    // With p = 61 and q = 53 only n = 3233 passes.
    if (BN_cmp(product.get(), n.get()) != 0) {
        throw ArgumentError("p·q differs from n");
    }
    Bn phi = newBn();
    Bn e = newBn();
    // The order of the tests matters. A zero factor passes the product test when n is zero too,
    // and a factor of 1 makes phi zero, so both are ruled out before phi serves as a modulus. The
    // inverse is only a proof that d is usable; its value is dropped, since the key has no field
    // for it.
    if (BN_is_zero(p.get()) || BN_is_zero(q.get()) ||
        BN_mul(phi.get(), minusOne(p.get()).get(), minusOne(q.get()).get(), context.get()) != 1 ||
        BN_is_zero(phi.get()) || !BN_mod_inverse(e.get(), d.get(), phi.get(), context.get())) {
        throw ArgumentError("private exponent has no inverse modulo (p-1)(q-1)");
    }
    return RsaPrivateKey{toBytes(n.get()), toBytes(d.get()), toBytes(p.get()), toBytes(q.get())};
}

} // namespace

std::string encodeKeyRecord(const RsaKey& key) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Members are dumped in the order they are inserted, so equal keys give equal texts. Only the
    // presence of p and q tells a reader that "e" means d.
    if (const auto* publicKey = std::get_if<RsaPublicKey>(&key)) {
        object["e"] = toDecimal(publicKey->e);
        object["n"] = toDecimal(publicKey->n);
    } else {
        const auto& privateKey = std::get<RsaPrivateKey>(key);
        object["e"] = toDecimal(privateKey.d);
        object["n"] = toDecimal(privateKey.n);
        object["p"] = toDecimal(privateKey.p);
        object["q"] = toDecimal(privateKey.q);
    }
    const std::string json = object.dump();
    return encodeBase64({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
}

RsaKey decodeKeyRecord(std::string_view text) {
    Bytes decoded;
    try {
        decoded = decodeBase64(text);
    } catch (const NoctaDecodingException&) {
        throw FormatException("key record is not valid Base64");
    }
    // The JSON reader also rejects malformed UTF-8.
    const nlohmann::ordered_json object =
        parseJson({reinterpret_cast<const char*>(decoded.data()), decoded.size()}, "key record");
    if (!object.is_object()) {
        throw TypeError("key record is not a JSON object");
    }
    if (_isPrivateKey(object)) {
        return privateKeyOf(object);
    }
    if (_isPublicKey(object)) {
        const Bn e = readInteger(object, "e");
        const Bn n = readInteger(object, "n");
        return RsaPublicKey{toBytes(n.get()), toBytes(e.get())};
    }
    throw KeyParameterMissmatch();
}

std::string keyBackupText(std::string_view privateRecord, std::string_view publicRecord,
                          const std::vector<std::string>& olderPrivateRecords) {
    nlohmann::ordered_json backup = nlohmann::ordered_json::object();
    backup[privateKeyMember] = privateRecord;
    backup[publicKeyMember] = publicRecord;
    if (!olderPrivateRecords.empty()) {
        backup[olderPrivateKeysMember] = olderPrivateRecords;
    }
    return backup.dump();
}

KeyBackup readFullKeyBackup(std::string_view text) {
    const nlohmann::ordered_json backup = parseJson(text, "key backup");
    if (!backup.is_object()) {
        throw TypeError("key backup is not a JSON object");
    }
    // The returned reference points into the parsed backup and is valid as long as that object
    // lives.
    const auto member = [&backup](const char* name) -> const std::string& {
        const auto it = backup.find(name);
        if (it == backup.end() || !it->is_string()) {
            throw TypeError(std::string("key backup member \"") + name + "\" is not a string");
        }
        return it->get_ref<const std::string&>();
    };
    // If both records are bad, the error of the public one is reported.
    RsaKey publicKey = decodeKeyRecord(member(publicKeyMember));
    if (!std::holds_alternative<RsaPublicKey>(publicKey)) {
        throw TypeError("key backup member \"public_key\" is not a public key");
    }
    RsaKey privateKey = decodeKeyRecord(member(privateKeyMember));
    if (!std::holds_alternative<RsaPrivateKey>(privateKey)) {
        throw TypeError("key backup member \"private_key\" is not a private key");
    }
    KeyBackup read{RsaKeyPair{std::get<RsaPublicKey>(std::move(publicKey)),
                              std::get<RsaPrivateKey>(std::move(privateKey))},
                   {}};
    // A backup from before the older keys has none.
    const auto older = backup.find(olderPrivateKeysMember);
    if (older == backup.end()) {
        return read;
    }
    if (!older->is_array()) {
        throw TypeError("key backup member \"older_private_keys\" is not an array");
    }
    // One unreadable older key fails the whole backup; no partial list is returned.
    for (const nlohmann::ordered_json& record : *older) {
        if (!record.is_string()) {
            throw TypeError("an older key of the key backup is not a string");
        }
        RsaKey olderKey = decodeKeyRecord(record.get_ref<const std::string&>());
        if (!std::holds_alternative<RsaPrivateKey>(olderKey)) {
            throw TypeError("an older key of the key backup is not a private key");
        }
        read.olderPrivateKeys.push_back(std::get<RsaPrivateKey>(std::move(olderKey)));
    }
    return read;
}

// Older keys are decoded here as well, so a bad one throws even though only the pair is returned.
RsaKeyPair readKeyBackup(std::string_view text) {
    return readFullKeyBackup(text).pair;
}

namespace {

struct Totients {
    Bn phi;
    Bn lambda;
};

// φ(n) = (p−1)(q−1) and λ(n) = lcm(p−1, q−1) of a private key.
Totients totientsOf(const RsaPrivateKey& privateKey, BN_CTX* context) {
    const Bn pMinus1 = minusOne(fromBytes(privateKey.p).get());
    const Bn qMinus1 = minusOne(fromBytes(privateKey.q).get());
    Totients totients{newBn(), newBn()};
    Bn gcd = newBn();
    if (BN_mul(totients.phi.get(), pMinus1.get(), qMinus1.get(), context) != 1 ||
        BN_gcd(gcd.get(), pMinus1.get(), qMinus1.get(), context) != 1 ||
        BN_div(totients.lambda.get(), nullptr, totients.phi.get(), gcd.get(), context) != 1) {
        throw StateError("OpenSSL big-number operation failed");
    }
    return totients;
}

BnCtx newContext() {
    BnCtx context(BN_CTX_new());
    if (!context) {
        throw StateError("out of memory");
    }
    return context;
}

} // namespace

bool keysBelongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey) {
    if (privateKey.n != publicKey.n) {
        return false;
    }
    const BnCtx context = newContext();
    const Bn e = fromBytes(publicKey.e);
    const Bn d = fromBytes(privateKey.d);
    const Totients totients = totientsOf(privateKey, context.get());
    Bn ed = newBn();
    Bn remainder = newBn();
    if (BN_mul(ed.get(), e.get(), d.get(), context.get()) != 1) {
        throw StateError("OpenSSL big-number operation failed");
    }
    // A private exponent reduced modulo lambda need not fit phi. With e = 17 and d = 413 the
    // product 7021 leaves 1 modulo 780 but 781 modulo 3120, so testing lambda is what accepts this
    // pair. A zero modulus makes BN_nnmod fail and ends in StateError.
    for (const BIGNUM* modulus : {totients.lambda.get(), totients.phi.get()}) {
        if (BN_nnmod(remainder.get(), ed.get(), modulus, context.get()) != 1) {
            throw StateError("OpenSSL big-number operation failed");
        }
        if (BN_is_one(remainder.get())) {
            return true;
        }
    }
    return false;
}

RsaPublicKey derivePublicKey(const RsaPrivateKey& privateKey) {
    // The bytes are 65537, big-endian. This candidate wins whenever it fits, so the result can
    // differ from the exponent the key was made with: for n = 3233 and d = 2753, made with e = 17,
    // it is 65537, as both leave 17 modulo 780.
    RsaPublicKey usual{privateKey.n, Bytes{0x01, 0x00, 0x01}};
    if (keysBelongTogether(privateKey, usual)) {
        return usual;
    }
    const BnCtx context = newContext();
    const Totients totients = totientsOf(privateKey, context.get());
    const Bn d = fromBytes(privateKey.d);
    // For n = 3233 and d = 223 the usual exponent fails, as 65537·223 leaves 671 modulo 780; the
    // inverse is 7, since 7·223 = 1561 = 2·780 + 1.
    const Bn e(BN_mod_inverse(nullptr, d.get(), totients.lambda.get(), context.get()));
    if (!e) {
        throw ArgumentError("private exponent has no inverse modulo lcm(p-1, q-1)");
    }
    return RsaPublicKey{privateKey.n, toBytes(e.get())};
}

} // namespace dormelo
