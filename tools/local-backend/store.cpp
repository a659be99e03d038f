/*
 * Maps user and sponsor records, image files and named secrets to four SQLite tables and back.
 * Each call of Store prepares its own statement on the one connection m_db, binds the values and
 * steps it; lookups turn a missing row into nullopt. The methods take no lock, though m_db and the
 * cache m_secrets are shared, so callers on several threads must hold mutex() around them. A user
 * begins in makeUser, reaches the table through insertUser and leaves the server as JSON through
 * toRecord.
 */
#include "store.h"

#include "crypto.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace dormelo::backend {

namespace {

// The order is a contract: readUser reads these columns by position from 0, and bindUser binds
// them from 1. password_hash is the twelfth name, so it is read at 11 and bound as ?12. A new
// column must be added here, in both functions, in the table and in the texts of insertUser and
// updateUser.
constexpr std::string_view kUserColumns =
    "id, email, emailVisibility, verified, name, address, jobTitle, publicKey, sponsored_by, tos_agreed_at, "
    "processing_contract_agreed_at, password_hash, token_key, created, updated";

// The row must come from a SELECT of kUserColumns whose step() has just returned true.
User readUser(const Statement& row) {
    User user;
    user.id = row.text(0);
    user.email = row.text(1);
    user.emailVisibility = row.integer(2) != 0;
    user.verified = row.integer(3) != 0;
    user.name = row.text(4);
    user.address = row.text(5);
    user.jobTitle = row.text(6);
    user.publicKey = row.text(7);
    user.sponsoredBy = row.text(8);
    user.tosAgreedAt = row.text(9);
    user.processingContractAgreedAt = row.text(10);
    user.passwordHash = row.text(11);
    user.tokenKey = row.text(12);
    user.created = row.text(13);
    user.updated = row.text(14);
    return user;
}

// Serves both INSERT and UPDATE, which is why updateUser numbers its parameters in this order and
// finds its row by ?1, the id.
void bindUser(Statement& statement, const User& user) {
    statement.bind(1, user.id)
        .bind(2, user.email)
        .bind(3, std::int64_t{user.emailVisibility})
        .bind(4, std::int64_t{user.verified})
        .bind(5, user.name)
        .bind(6, user.address)
        .bind(7, user.jobTitle)
        .bind(8, user.publicKey)
        .bind(9, user.sponsoredBy)
        .bind(10, user.tosAgreedAt)
        .bind(11, user.processingContractAgreedAt)
        .bind(12, user.passwordHash)
        .bind(13, user.tokenKey)
        .bind(14, user.created)
        .bind(15, user.updated);
}

} // namespace

std::string nowText() {
    // Calendar arithmetic of <chrono>: gmtime_r is POSIX only, and Windows has gmtime_s instead.
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Rounding down to midnight UTC leaves a remainder from 0 to just under 24 hours. 2024-11-20
    // 10:15:30.123 splits into the date 2024-11-20 and the time 10:15:30.123.
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    // With a four-digit year the text takes 24 characters and a terminator. Its fixed width and
    // zero padding make such texts sort in order of time.
    char result[40];
    std::snprintf(result, sizeof result, "%04d-%02u-%02u %02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return result;
}

// Fields not set here keep their defaults, so the user starts unverified and with a hidden e-mail.
// Nothing is stored until insertUser is called.
User makeUser(std::string email, std::string_view password) {
    User user;
    user.id = randomId();
    user.email = std::move(email);
    user.passwordHash = hashPassword(password);
    user.tokenKey = randomId(50);
    user.created = nowText();
    // Copied, because a second nowText() could already be a millisecond later.
    user.updated = user.created;
    return user;
}

// passwordHash and tokenKey are left out on purpose of the exported keys: whatever is added here
// goes to the client.
nlohmann::json User::toRecord(bool showEmail) const {
    nlohmann::json record = {{"collectionId", kUsersId},
                             {"collectionName", kUsersName},
                             {"id", id},
                             {"emailVisibility", emailVisibility},
                             {"verified", verified},
                             {"name", name},
                             {"address", address},
                             {"jobTitle", jobTitle},
                             {"publicKey", publicKey},
                             {"sponsored_by", sponsoredBy},
                             {"tos_agreed_at", tosAgreedAt},
                             {"processing_contract_agreed_at", processingContractAgreedAt},
                             {"created", created},
                             {"updated", updated}};
    // A hidden e-mail leaves the key out altogether instead of sending an empty text.
    if (showEmail || emailVisibility) {
        record["email"] = email;
    }
    return record;
}

nlohmann::json Sponsor::toRecord() const {
    return {{"collectionId", kSponsorsId},
            {"collectionName", kSponsorsName},
            {"id", id},
            {"name", name},
            {"ad_img", adImg},
            {"created", created},
            {"updated", updated}};
}

// IF NOT EXISTS keeps the tables and rows of an existing database. It also means that a column
// changed here does not reach a table that was created earlier.
Store::Store(const std::string& path)
    : m_db(path) {
    // NOCASE on the email column governs both its UNIQUE rule and comparisons with it: addresses
    // that differ only in the case of ASCII letters count as the same.
    m_db.exec(R"(
        CREATE TABLE IF NOT EXISTS users (
            id TEXT PRIMARY KEY NOT NULL,
            email TEXT NOT NULL COLLATE NOCASE UNIQUE,
            emailVisibility INTEGER NOT NULL DEFAULT 0,
            verified INTEGER NOT NULL DEFAULT 0,
            name TEXT NOT NULL DEFAULT '',
            address TEXT NOT NULL DEFAULT '',
            jobTitle TEXT NOT NULL DEFAULT '',
            publicKey TEXT NOT NULL DEFAULT '',
            sponsored_by TEXT NOT NULL DEFAULT '',
            tos_agreed_at TEXT NOT NULL DEFAULT '',
            processing_contract_agreed_at TEXT NOT NULL DEFAULT '',
            password_hash TEXT NOT NULL,
            token_key TEXT NOT NULL,
            created TEXT NOT NULL,
            updated TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS sponsors (
            id TEXT PRIMARY KEY NOT NULL,
            name TEXT NOT NULL DEFAULT '',
            ad_img TEXT NOT NULL DEFAULT '',
            created TEXT NOT NULL,
            updated TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS files (
            collection_id TEXT NOT NULL,
            record_id TEXT NOT NULL,
            name TEXT NOT NULL,
            mime_type TEXT NOT NULL,
            content BLOB NOT NULL,
            PRIMARY KEY (collection_id, record_id, name));
        CREATE TABLE IF NOT EXISTS secrets (
            name TEXT PRIMARY KEY NOT NULL,
            value TEXT NOT NULL);
    )");
}

// Meant for columns with unique values: only the first matching row is read.
std::optional<User> Store::userWhere(std::string_view column, std::string_view value) {
    // Column names come from this file only; the value is always bound.
    auto statement = m_db.prepare("SELECT " + std::string(kUserColumns) + " FROM users WHERE " +
                                  std::string(column) + " = ?1");
    statement.bind(1, value);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readUser(statement);
}

std::optional<User> Store::userById(std::string_view id) {
    return userWhere("id", id);
}

std::optional<User> Store::userByEmail(std::string_view email) {
    return userWhere("email", email);
}

// SQLite refuses the row when its id or e-mail is already taken.
void Store::insertUser(const User& user) {
    auto statement =
        m_db.prepare("INSERT INTO users (" + std::string(kUserColumns) +
                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    bindUser(statement, user);
    statement.step();
}

// Overwrites every column but the id, so pass a complete User and not just the changed fields.
// `updated` is written as given; the caller has to renew it. An unknown id changes no row.
void Store::updateUser(const User& user) {
    auto statement = m_db.prepare(
        "UPDATE users SET email = ?2, emailVisibility = ?3, verified = ?4, name = ?5, address = ?6, jobTitle "
        "= ?7, "
        "publicKey = ?8, sponsored_by = ?9, tos_agreed_at = ?10, processing_contract_agreed_at = ?11, "
        "password_hash = ?12, token_key = ?13, created = ?14, updated = ?15 WHERE id = ?1");
    bindUser(statement, user);
    statement.step();
}

std::optional<Sponsor> Store::sponsorById(std::string_view id) {
    auto statement = m_db.prepare("SELECT id, name, ad_img, created, updated FROM sponsors WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    // Filled by position: the SELECT must list the columns in the order of Sponsor's fields.
    return Sponsor{statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                   statement.text(4)};
}

// Stores the sponsor and its image together or not at all. The image is filed under sponsor.adImg,
// the same name that toRecord exports as ad_img, so a client can ask file() for it.
void Store::insertSponsor(const Sponsor& sponsor, const StoredFile& image) {
    // IMMEDIATE takes the write lock now and not at the first INSERT. It stands outside the try
    // because there is nothing to roll back when it fails.
    m_db.exec("BEGIN IMMEDIATE");
    try {
        m_db.prepare("INSERT INTO sponsors (id, name, ad_img, created, updated) VALUES (?1, ?2, ?3, ?4, ?5)")
            .bind(1, sponsor.id)
            .bind(2, sponsor.name)
            .bind(3, sponsor.adImg)
            .bind(4, sponsor.created)
            .bind(5, sponsor.updated)
            .step();
        m_db.prepare("INSERT INTO files (collection_id, record_id, name, mime_type, content) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)")
            .bind(1, kSponsorsId)
            .bind(2, sponsor.id)
            .bind(3, sponsor.adImg)
            .bind(4, image.mimeType)
            .bindBlob(5, image.content)
            .step();
        // Inside the try, so that a COMMIT that throws is rolled back as well.
        m_db.exec("COMMIT");
    } catch (...) {
        m_db.exec("ROLLBACK");
        throw;
    }
}

std::optional<StoredFile> Store::file(std::string_view collection, std::string_view recordId,
                                      std::string_view name) {
    // Sponsor images can be asked for by collection name or by id; the rows hold the id. Any other
    // text is used as the id unchanged.
    const std::string_view collectionId = collection == kSponsorsName ? kSponsorsId : collection;
    auto statement = m_db.prepare(
        "SELECT mime_type, content FROM files WHERE collection_id = ?1 AND record_id = ?2 AND name = ?3");
    statement.bind(1, collectionId).bind(2, recordId).bind(3, name);
    if (!statement.step()) {
        return std::nullopt;
    }
    return StoredFile{statement.text(0), statement.blob(1)};
}

std::string Store::secret(std::string_view name) {
    if (const auto it = m_secrets.find(name); it != m_secrets.end()) {
        return it->second;
    }
    // IGNORE keeps a value stored in an earlier run; the new random one then goes unused.
    m_db.prepare("INSERT OR IGNORE INTO secrets (name, value) VALUES (?1, ?2)")
        .bind(1, name)
        .bind(2, randomId(50))
        .step();
    // Read back because the table, not the value just generated, decides which secret holds.
    auto statement = m_db.prepare("SELECT value FROM secrets WHERE name = ?1");
    statement.bind(1, name);
    statement.step();
    return m_secrets[std::string(name)] = statement.text(0);
}

} // namespace dormelo::backend
