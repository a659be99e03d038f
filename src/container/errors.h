// Failures of container decoding. Callers tell only these two apart: the container is of the other
// kind, or it cannot be decoded for any other reason.
#pragma once

#include "core/errors.h"

namespace dormelo {

// The container's encryption type is not the one the caller asked for.
DORMELO_DECLARE_FAILURE(NoctaParseExpection, Exception);

// Anything else: too short, failed authentication, malformed UTF-8, JSON or Base64, a mistyped key,
// a key of the wrong length, an unknown encryption type, a partial or undecodable RSA block.
DORMELO_DECLARE_FAILURE(NoctaDecodingException, Exception);

} // namespace dormelo
