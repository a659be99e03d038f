#pragma once

#include "core/errors.h"

namespace dormelo {

// A key record whose members are neither those of a private nor of a public key.
DORMELO_DECLARE_FAILURE(KeyParameterMissmatch, Exception);

} // namespace dormelo
