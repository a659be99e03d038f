// Failures of container decoding: the container is of the other kind, or it cannot be decoded for
// any other reason. Of the latter, two causes are told apart where a caller wants to say why: the
// container was made for another key, or the key itself cannot be used.
#pragma once

#include "core/errors.h"

namespace dormelo {

// The container's encryption type is not the one the caller asked for.
class NoctaParseExpection : public Exception {
public:
    explicit NoctaParseExpection(const std::string& message = {})
        : Exception("NoctaParseExpection", message) {}
};

// Anything else: too short, failed authentication, malformed UTF-8, JSON or Base64, a mistyped key,
// a key of the wrong length, an unknown encryption type, a partial or undecodable RSA block.
class NoctaDecodingException : public Exception {
public:
    explicit NoctaDecodingException(const std::string& message = {})
        : Exception("NoctaDecodingException", message) {}

protected:
    NoctaDecodingException(const char* name, const std::string& message)
        : Exception(name, message) {}
};

// A public-key container that none of the keys tried opens: its first RSA block decodes with none.
class NoctaForeignKeyException : public NoctaDecodingException {
public:
    explicit NoctaForeignKeyException(const std::string& message = {})
        : NoctaDecodingException("NoctaForeignKeyException", message) {}
};

// A private key whose numbers make no RSA key: the fault is the key's, not the container's.
class NoctaUnusableKeyException : public NoctaDecodingException {
public:
    explicit NoctaUnusableKeyException(const std::string& message = {})
        : NoctaDecodingException("NoctaUnusableKeyException", message) {}
};

} // namespace dormelo
