#include "platform/prefs/SqliteKeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

bool IsIdentifier(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) {
            return false;
        }
    }
    return true;
}

// One prepared statement; keys and values only ever enter as bound values.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK) {
            Fail(db, "Cannot prepare statement");
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const std::string& text) {
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            Fail(db_, "Cannot bind value");
        }
    }
    // True while a row is available.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            Fail(db_, "Statement failed");
        }
        return false;
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::string Column(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return text
                   ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)))
                   : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(std::string("SQLite: ") + text);
    }
}

}  // namespace

SqliteKeyValueStore::SqliteKeyValueStore(const std::filesystem::path& file, std::string table)
    : table_(std::move(table)) {
    if (!IsIdentifier(table_)) {
        throw std::invalid_argument("Invalid table name: " + table_);
    }
    // Create the file ourselves so it is 0600 from the first moment; SQLite
    // gives its -wal and -shm files the mode of the database file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("Cannot open " + file.string() + ": " + std::strerror(errno));
    }
    ::close(fd);

    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw std::runtime_error("Cannot open " + file.string() + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        {
            Statement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal.Step() || wal.Column(0) != "wal") {
                throw std::runtime_error("Cannot switch " + file.string() + " to WAL");
            }
        }
        // In WAL mode NORMAL writes every commit to the WAL before it returns, so
        // a committed change survives the process being killed; only a power
        // loss can roll back the last commits (never a torn file).
        Exec(db_, "PRAGMA synchronous=NORMAL");
        Exec(db_, ("CREATE TABLE IF NOT EXISTS \"" + table_ +
                   "\" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
                      .c_str());
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
    sqlite3_close_v2(db_);
}

std::optional<std::string> SqliteKeyValueStore::Get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    Statement stmt(db_, "SELECT value FROM \"" + table_ + "\" WHERE key = ?1");
    stmt.Bind(1, key);
    if (!stmt.Step()) {
        return std::nullopt;
    }
    return stmt.Column(0);
}

void SqliteKeyValueStore::Set(const std::string& key, const std::string& value) {
    Apply({{key, value}});
}

bool SqliteKeyValueStore::Has(const std::string& key) const {
    return Get(key).has_value();
}

void SqliteKeyValueStore::Delete(const std::string& key) {
    Apply({{key, std::nullopt}});
}

void SqliteKeyValueStore::Apply(const std::map<std::string, std::optional<std::string>>& changes) {
    if (changes.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    Exec(db_, "BEGIN IMMEDIATE");
    try {
        Statement upsert(db_, "INSERT INTO \"" + table_ +
                                  "\" (key, value) VALUES (?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        Statement remove(db_, "DELETE FROM \"" + table_ + "\" WHERE key = ?1");
        for (const auto& [key, value] : changes) {
            Statement& stmt = value ? upsert : remove;
            stmt.Bind(1, key);
            if (value) {
                stmt.Bind(2, *value);
            }
            stmt.Step();
            stmt.Reset();
        }
        Exec(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::map<std::string, std::string> SqliteKeyValueStore::All() const {
    std::lock_guard lock(mutex_);
    Statement stmt(db_, "SELECT key, value FROM \"" + table_ + "\"");
    std::map<std::string, std::string> out;
    while (stmt.Step()) {
        out.emplace(stmt.Column(0), stmt.Column(1));
    }
    return out;
}

}  // namespace platform
