// The records of the stand-in server: the "users" auth collection, the "sponsors" collection and
// their files, kept in one SQLite file (or in memory).
#pragma once

#include "database.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dormelo::backend {

inline constexpr std::string_view kUsersId = "_pb_users_auth_";
inline constexpr std::string_view kUsersName = "users";
inline constexpr std::string_view kSponsorsId = "pbc_2841569370";
inline constexpr std::string_view kSponsorsName = "sponsors";

struct User {
    std::string id;
    std::string email;
    bool emailVisibility = false;
    bool verified = false;
    std::string name;
    std::string address;
    std::string jobTitle;
    std::string publicKey;
    std::string sponsoredBy;
    std::string tosAgreedAt;
    std::string processingContractAgreedAt;
    std::string passwordHash;
    std::string tokenKey;
    std::string created;
    std::string updated;

    // The record as the server exports it; the e-mail only where the caller may see it.
    [[nodiscard]] nlohmann::json toRecord(bool showEmail) const;
};

struct Sponsor {
    std::string id;
    std::string name;
    std::string adImg;
    std::string created;
    std::string updated;

    [[nodiscard]] nlohmann::json toRecord() const;
};

struct StoredFile {
    std::string mimeType;
    std::vector<unsigned char> content;
};

// A new "users" record with a fresh id, password hash and token key.
[[nodiscard]] User makeUser(std::string email, std::string_view password);

// "2024-11-20 10:15:30.123Z", always UTC.
[[nodiscard]] std::string nowText();

class Store {
public:
    explicit Store(const std::string& path);

    // One connection serves every request thread.
    [[nodiscard]] std::mutex& mutex() { return m_mutex; }

    [[nodiscard]] std::optional<User> userById(std::string_view id);
    [[nodiscard]] std::optional<User> userByEmail(std::string_view email);
    void insertUser(const User& user);
    void updateUser(const User& user);

    [[nodiscard]] std::optional<Sponsor> sponsorById(std::string_view id);
    void insertSponsor(const Sponsor& sponsor, const StoredFile& image);

    [[nodiscard]] std::optional<StoredFile> file(std::string_view collection, std::string_view recordId,
                                                 std::string_view name);

    // A secret of this database, made on first use.
    [[nodiscard]] std::string secret(std::string_view name);

private:
    [[nodiscard]] std::optional<User> userWhere(std::string_view column, std::string_view value);

    Database m_db;
    std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_secrets;
};

} // namespace dormelo::backend
