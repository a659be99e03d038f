/*
 * Makes random ids, password hashes and signed tokens on top of OpenSSL. Salts, hashes and token
 * segments all pass through the same base64url pair, which writes no padding and accepts none.
 * Tokens are checked in two steps: readToken only splits and parses, and the claims prove nothing
 * until signatureMatches has confirmed them with the key. Malformed passwords strings and tokens
 * give false or nullopt, while a failure of the random source, HMAC or PBKDF2 throws.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace dormelo::backend {

namespace {

// Applies to new hashes only. verifyPassword takes the count from the stored string, so raising
// this keeps older hashes valid.
constexpr int kIterations = 100000;
constexpr std::size_t kSaltLength = 16;
// The output size of SHA-256. verifyPassword refuses stored hashes of any other length, so
// changing this locks out existing passwords.
constexpr std::size_t kHashLength = 32;

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // RAND_bytes reports success with 1 only. Without the check a failure could hand out the
    // zero-filled string as random data.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length)) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string out(kHashLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

} // namespace

// Draws a batch of bytes per round and repeats until the text is full, as rejected bytes leave
// gaps. Byte 251 gives 251 % 36 = 35, the last character '9'; bytes 252 to 255 would favour 'a' to
// 'd' and are dropped.
std::string randomId(std::size_t length) {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    while (id.size() < length) {
        for (const char c : randomBytes(length)) {
            const auto value = static_cast<unsigned char>(c);
            // 252 = 7 * 36: rejecting the rest keeps every character equally likely.
            if (value < 252 && id.size() < length) {
                id.push_back(alphabet[value % alphabet.size()]);
            }
        }
    }
    return id;
}

std::string base64UrlEncode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus the terminating NUL that
    // EVP_EncodeBlock writes. One byte needs 4 * 1 + 1 = 5; its text is four characters, two of
    // them padding that is cut off below.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    std::string text(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        } else if (!std::isalnum(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    // A single leftover character carries 6 bits, too few for a byte, so no encoder produces this
    // length.
    if (standard.size() % 4 == 1) {
        return std::nullopt;
    }
    // EVP_DecodeBlock needs full groups of four and counts the padding as decoded zero bytes,
    // which are taken off again at the end. A 32-byte hash has 43 characters: 43 % 4 = 3 gives a
    // padding of 1, and 44 characters decode to 33 bytes, less 1 is 32.
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    std::vector<unsigned char> out(standard.size() / 4 * 3 + 1);
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                                       static_cast<int>(standard.size()));
    if (length < 0) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length) - padding);
}

// Joins the scheme, the count, the salt and the hash with '$', a character base64url never
// contains. The salt is new on each call, so the same password gives a different string every
// time.
std::string hashPassword(std::string_view password) {
    const std::string salt = randomBytes(kSaltLength);
    return "pbkdf2_sha256$" + std::to_string(kIterations) + "$" + base64UrlEncode(salt) + "$" +
           base64UrlEncode(pbkdf2(password, salt, kIterations));
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view prefix = "pbkdf2_sha256$";
    if (!stored.starts_with(prefix)) {
        return false;
    }
    stored.remove_prefix(prefix.size());
    const auto first = stored.find('$');
    // Searching from npos finds nothing, whereas npos + 1 would wrap to 0 and search from the
    // start again.
    const auto second = stored.find('$', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return false;
    }
    int iterations = 0;
    try {
        iterations = std::stoi(std::string(stored.substr(0, first)));
    } catch (const std::exception&) {
        return false;
    }
    const auto salt = base64UrlDecode(stored.substr(first + 1, second - first - 1));
    const auto expected = base64UrlDecode(stored.substr(second + 1));
    // The length must be settled here, because the comparison below reads kHashLength bytes from
    // both sides.
    if (!salt || !expected || iterations <= 0 || expected->size() != kHashLength) {
        return false;
    }
    const std::string actual = pbkdf2(password, *salt, iterations);
    // Takes the same time wherever the first difference lies, unlike an ordinary string
    // comparison.
    return CRYPTO_memcmp(actual.data(), expected->data(), kHashLength) == 0;
}

// The signature covers the encoded text of header and claims, which is the same text readToken
// keeps as signingInput.
std::string signToken(const nlohmann::json& claims, std::string_view key) {
    const std::string input =
        base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64UrlEncode(claims.dump());
    return input + "." + base64UrlEncode(hmacSha256(key, input));
}

std::optional<UnverifiedToken> readToken(std::string_view token) {
    const auto first = token.find('.');
    const auto last = token.rfind('.');
    // Demands exactly two dots. In "a.b.c.d" the dot after the first is at 3 but the last is at 5,
    // so it is refused.
    if (first == std::string_view::npos || first == last || token.find('.', first + 1) != last) {
        return std::nullopt;
    }
    const auto header = base64UrlDecode(token.substr(0, first));
    const auto payload = base64UrlDecode(token.substr(first + 1, last - first - 1));
    const auto signature = base64UrlDecode(token.substr(last + 1));
    if (!header || !payload || !signature) {
        return std::nullopt;
    }
    const auto headerJson = nlohmann::json::parse(*header, nullptr, false);
    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    // Parsing without exceptions yields a discarded value for bad JSON, which is not an object.
    // That test comes first because value() throws on anything but an object; a missing "alg"
    // reads as null and is refused.
    if (!headerJson.is_object() || headerJson.value("alg", nlohmann::json()) != "HS256" ||
        !claims.is_object()) {
        return std::nullopt;
    }
    return UnverifiedToken{std::move(claims), std::string(token.substr(0, last)), *signature};
}

bool signatureMatches(const UnverifiedToken& token, std::string_view key) {
    const std::string expected = hmacSha256(key, token.signingInput);
    // Lengths are compared first, since CRYPTO_memcmp would read past the end of a shorter
    // signature.
    return token.signature.size() == expected.size() &&
           CRYPTO_memcmp(token.signature.data(), expected.data(), expected.size()) == 0;
}

} // namespace dormelo::backend
