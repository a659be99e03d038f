// Failures of container decoding. Callers tell only these two apart: the container is of the other
// kind, or it cannot be decoded for any other reason.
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
};

} // namespace dormelo
