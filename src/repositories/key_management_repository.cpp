#include "repositories/key_management_repository.h"

#include "core/fire_and_forget.h"
#include "platform/rsa_key_generator.h"
#include "repositories/key_management_errors.h"

#include <QByteArray>
#include <algorithm>
#include <openssl/bn.h>
#include <openssl/crypto.h>

namespace dormelo {
namespace {

struct BnDeleter {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxDeleter>;

Bn newBn() {
    Bn n(BN_new());
    if (!n) {
        throw StateError("out of memory");
    }
    return n;
}

Bn fromBytes(const Bytes& bytes) {
    Bn n(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
    if (!n) {
        throw StateError("out of memory");
    }
    return n;
}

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
    OPENSSL_free(text);
    return result;
}

Bn readInteger(const nlohmann::ordered_json& object, const char* name) {
    const auto& member = object.at(name);
    if (!member.is_string()) {
        throw TypeError(std::string("key member \"") + name + "\" is not a string");
    }
    const auto& text = member.get_ref<const std::string&>();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw FormatException(std::string("key member \"") + name + "\" is not a decimal integer");
    }
    BIGNUM* raw = nullptr;
    if (BN_dec2bn(&raw, text.c_str()) == 0) {
        throw FormatException(std::string("key member \"") + name + "\" is not a decimal integer");
    }
    return Bn(raw);
}

nlohmann::ordered_json parseJson(const std::string& text, const char* what) {
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond the range of double (out_of_range).
        throw FormatException(std::string(what) + " is not valid JSON: " + e.what());
    }
}

Bn minusOne(const BIGNUM* n) {
    Bn result(BN_dup(n));
    if (!result || BN_sub_word(result.get(), 1) != 1) {
        throw StateError("out of memory");
    }
    return result;
}

} // namespace

KeyManagementRepository::KeyManagementRepository(LocalStorage& storage,
                                                 std::shared_ptr<SecureRandom> secureRandom)
    : m_storage(storage)
    , m_secureRandom(std::move(secureRandom)) {}

std::shared_ptr<SecureRandom> KeyManagementRepository::_getSecureRandom() {
    return FortunaRandom::seededFromSystem();
}

RsaKeyPair KeyManagementRepository::createKeyPair() {
    return RsaKeyGenerator::generate(*m_secureRandom);
}

QString KeyManagementRepository::encode(const RsaKey& key) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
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
    return QString::fromLatin1(QByteArray(json.data(), qsizetype(json.size())).toBase64());
}

RsaKey KeyManagementRepository::decode(const QString& text) {
    const QByteArray ascii = text.toUtf8();
    if (ascii.size() % 4 != 0) {
        throw FormatException("key record is not valid Base64");
    }
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw FormatException("key record is not valid Base64");
    }
    // The JSON reader also rejects malformed UTF-8.
    const nlohmann::ordered_json object = parseJson(decoded.decoded.toStdString(), "key record");
    if (!object.is_object()) {
        throw TypeError("key record is not a JSON object");
    }
    if (_isPrivateKey(object)) {
        const Bn d = readInteger(object, "e");
        const Bn n = readInteger(object, "n");
        const Bn p = readInteger(object, "p");
        const Bn q = readInteger(object, "q");
        const BnCtx context(BN_CTX_new());
        Bn product = newBn();
        if (!context || BN_mul(product.get(), p.get(), q.get(), context.get()) != 1) {
            throw StateError("out of memory");
        }
        if (BN_cmp(product.get(), n.get()) != 0) {
            throw ArgumentError("p·q differs from n");
        }
        Bn phi = newBn();
        Bn e = newBn();
        if (BN_is_zero(p.get()) || BN_is_zero(q.get()) ||
            BN_mul(phi.get(), minusOne(p.get()).get(), minusOne(q.get()).get(), context.get()) != 1 ||
            BN_is_zero(phi.get()) || !BN_mod_inverse(e.get(), d.get(), phi.get(), context.get())) {
            throw ArgumentError("private exponent has no inverse modulo (p-1)(q-1)");
        }
        return RsaPrivateKey{toBytes(n.get()), toBytes(d.get()), toBytes(p.get()), toBytes(q.get())};
    }
    if (_isPublicKey(object)) {
        const Bn e = readInteger(object, "e");
        const Bn n = readInteger(object, "n");
        return RsaPublicKey{toBytes(n.get()), toBytes(e.get())};
    }
    throw KeyParameterMissmatch();
}

bool KeyManagementRepository::_isPrivateKey(const nlohmann::ordered_json& object) {
    return _containsKeys(object, {"e", "n", "p", "q"});
}

bool KeyManagementRepository::_isPublicKey(const nlohmann::ordered_json& object) {
    return _containsKeys(object, {"e", "n"});
}

bool KeyManagementRepository::_containsKeys(const nlohmann::ordered_json& object,
                                            std::initializer_list<const char*> names) {
    return object.size() == names.size() &&
           std::all_of(names.begin(), names.end(), [&](const char* name) { return object.contains(name); });
}

bool KeyManagementRepository::belongTogether(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey) {
    if (privateKey.n != publicKey.n) {
        return false;
    }
    const BnCtx context(BN_CTX_new());
    if (!context) {
        throw StateError("out of memory");
    }
    const Bn e = fromBytes(publicKey.e);
    const Bn d = fromBytes(privateKey.d);
    const Bn pMinus1 = minusOne(fromBytes(privateKey.p).get());
    const Bn qMinus1 = minusOne(fromBytes(privateKey.q).get());
    Bn phi = newBn();
    Bn gcd = newBn();
    Bn lambda = newBn();
    Bn ed = newBn();
    Bn remainder = newBn();
    if (BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), context.get()) != 1 ||
        BN_gcd(gcd.get(), pMinus1.get(), qMinus1.get(), context.get()) != 1 ||
        BN_div(lambda.get(), nullptr, phi.get(), gcd.get(), context.get()) != 1 ||
        BN_mul(ed.get(), e.get(), d.get(), context.get()) != 1) {
        throw StateError("OpenSSL big-number operation failed");
    }
    for (const BIGNUM* modulus : {lambda.get(), phi.get()}) {
        if (BN_nnmod(remainder.get(), ed.get(), modulus, context.get()) != 1) {
            throw StateError("OpenSSL big-number operation failed");
        }
        if (BN_is_one(remainder.get())) {
            return true;
        }
    }
    return false;
}

QCoro::Task<std::optional<RsaKey>> KeyManagementRepository::_getKey(QString name) {
    const std::optional<QString> text = co_await m_storage.get(name);
    if (!text) {
        co_return std::nullopt;
    }
    co_return decode(*text);
}

QCoro::Task<bool> KeyManagementRepository::saveKeys(RsaPrivateKey privateKey, RsaPublicKey publicKey) {
    // Every awaited result is taken into a variable before it is tested: GCC 12 destroys the
    // awaited task a second time when an `if` whose condition suspended is left by co_return.
    const bool publicWritten =
        co_await m_storage.set(QString::fromLatin1(publicKeyStorageKey), encode(publicKey));
    const bool privateWritten =
        co_await m_storage.set(QString::fromLatin1(privateKeyStorageKey), encode(privateKey));
    const bool result = publicWritten && privateWritten;
    if (!result) {
        // Leave no half-written pair behind.
        fireAndForget([](LocalStorage& storage) -> QCoro::Task<void> {
            KeyManagementRepository cleaner(storage, nullptr);
            co_await cleaner.deleteKeys();
        }(m_storage));
    }
    co_return result;
}

QCoro::Task<std::optional<RsaPrivateKey>> KeyManagementRepository::getPrivateKey() {
    const std::optional<RsaKey> key = co_await _getKey(QString::fromLatin1(privateKeyStorageKey));
    if (!key) {
        co_return std::nullopt;
    }
    if (!std::holds_alternative<RsaPrivateKey>(*key)) {
        throw TypeError("the stored private key record holds a public key");
    }
    co_return std::get<RsaPrivateKey>(*key);
}

QCoro::Task<std::optional<RsaPublicKey>> KeyManagementRepository::getPublicKey() {
    const std::optional<RsaKey> key = co_await _getKey(QString::fromLatin1(publicKeyStorageKey));
    if (!key) {
        co_return std::nullopt;
    }
    if (!std::holds_alternative<RsaPublicKey>(*key)) {
        throw TypeError("the stored public key record holds a private key");
    }
    co_return std::get<RsaPublicKey>(*key);
}

QCoro::Task<bool> KeyManagementRepository::deleteKeys() {
    const bool privateRemoved = co_await m_storage.remove(QString::fromLatin1(privateKeyStorageKey));
    if (!privateRemoved) {
        co_return false;
    }
    const bool publicRemoved = co_await m_storage.remove(QString::fromLatin1(publicKeyStorageKey));
    co_return publicRemoved;
}

QCoro::Task<std::optional<QString>> KeyManagementRepository::exportKeyPair() {
    const std::optional<QString> privateText =
        co_await m_storage.get(QString::fromLatin1(privateKeyStorageKey));
    const std::optional<QString> publicText =
        co_await m_storage.get(QString::fromLatin1(publicKeyStorageKey));
    if (!privateText || !publicText) {
        co_return std::nullopt;
    }
    nlohmann::ordered_json backup = nlohmann::ordered_json::object();
    backup[privateKeyStorageKey] = privateText->toStdString();
    backup[publicKeyStorageKey] = publicText->toStdString();
    co_return QString::fromStdString(backup.dump());
}

QCoro::Task<bool> KeyManagementRepository::importKeyPair(QString text) {
    const nlohmann::ordered_json backup = parseJson(text.toStdString(), "key backup");
    if (!backup.is_object()) {
        throw TypeError("key backup is not a JSON object");
    }
    const auto member = [&backup](const char* name) -> QString {
        const auto it = backup.find(name);
        if (it == backup.end() || !it->is_string()) {
            throw TypeError(std::string("key backup member \"") + name + "\" is not a string");
        }
        return QString::fromStdString(it->get<std::string>());
    };
    const RsaKey publicKey = decode(member(publicKeyStorageKey));
    if (!std::holds_alternative<RsaPublicKey>(publicKey)) {
        throw TypeError("key backup member \"public_key\" is not a public key");
    }
    const RsaKey privateKey = decode(member(privateKeyStorageKey));
    if (!std::holds_alternative<RsaPrivateKey>(privateKey)) {
        throw TypeError("key backup member \"private_key\" is not a private key");
    }
    // Two halves that do not belong together would upload a key nobody can decrypt for.
    if (!belongTogether(std::get<RsaPrivateKey>(privateKey), std::get<RsaPublicKey>(publicKey))) {
        co_return false;
    }
    co_return co_await saveKeys(std::get<RsaPrivateKey>(privateKey), std::get<RsaPublicKey>(publicKey));
}

} // namespace dormelo
