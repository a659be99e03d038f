#pragma once

#include "core/errors.h"

namespace dormelo {

// A key record whose members are neither those of a private nor of a public key.
class KeyParameterMissmatch : public Exception {
public:
    explicit KeyParameterMissmatch(const std::string& message = {})
        : Exception("KeyParameterMissmatch", message) {}
};

} // namespace dormelo
