// Failures of the account repository; Api* failures that it does not convert pass through.
#pragma once

#include "core/errors.h"

namespace dormelo {

// Wrong e-mail address or password.
DORMELO_DECLARE_FAILURE(ClientLoginFailedException, Exception);
// The server refused the registration (most often: the address is already in use).
DORMELO_DECLARE_FAILURE(ClientUsernameAlreadyTakenException, Exception);
// The account could not be updated for want of a connection.
DORMELO_DECLARE_FAILURE(ClientUpdateException, Exception);
// A password reset was asked for without an account record.
DORMELO_DECLARE_FAILURE(ClientNotLoggedInException, Exception);

} // namespace dormelo
