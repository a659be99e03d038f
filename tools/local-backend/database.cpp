/*
 * Wraps a SQLite connection and its prepared statements, turning error codes into exceptions and
 * releasing the handles in destructors. A Database opens the file and hands its connection to each
 * Statement it prepares; the caller then binds values, calls step, and reads columns while step
 * returns true. A Statement only borrows the connection, so it must be gone before its Database is
 * destroyed.
 */
#include "database.h"

#include <sqlite3.h>
#include <stdexcept>

namespace dormelo::backend {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql)
    : m_db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        fail(db, "prepare");
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// Parameters count from 1, while the columns read later count from 0. SQLITE_TRANSIENT makes
// SQLite copy the text at once, so the view need not outlive the call.
Statement& Statement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<unsigned char>& blob) {
    if (sqlite3_bind_blob64(m_stmt, index, blob.data(), blob.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(m_db, "step");
}

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(m_stmt, column);
    // NULL comes back as an empty string. The byte count is asked for after the text, because
    // fetching the text may convert the value and change its length.
    return data ? std::string(reinterpret_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column))
                : std::string();
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::vector<unsigned char> Statement::blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, column));
    return data ? std::vector<unsigned char>(data, data + sqlite3_column_bytes(m_stmt, column))
                : std::vector<unsigned char>();
}

Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It must be closed here, as the
        // destructor doesn't run after a throwing constructor, and the message is copied first
        // because it belongs to the handle.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // Admin commands run as a second process while the server holds the file open.
    sqlite3_busy_timeout(m_db, 10000);
    // With a write-ahead log, readers and a writer don't block each other. The busy timeout of 10
    // seconds is set before, so this statement already waits for a lock.
    exec("PRAGMA journal_mode=WAL");
}

Database::~Database() {
    sqlite3_close(m_db);
}

void Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the error text, so it is copied before being freed and then thrown.
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

} // namespace dormelo::backend
