// The names under which the tool stores its records, each spelled here once. LocalStorage keeps
// the secret ones (protectedKeys) in the system's keyring and the others in the preferences file;
// the repositories name their records with these.
#pragma once

namespace dormelo::storage_keys {

inline constexpr const char* client = "client";
inline constexpr const char* apiToken = "api_token";
inline constexpr const char* settings = "settings";
inline constexpr const char* gdtSettings = "gdtSettings";
inline constexpr const char* privateKey = "private_key";
inline constexpr const char* publicKey = "public_key";
inline constexpr const char* olderPrivateKeys = "older_private_keys";
inline constexpr const char* backedUpKey = "backed_up_key";
inline constexpr const char* backedUpKeys = "backed_up_keys";

} // namespace dormelo::storage_keys
