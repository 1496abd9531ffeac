#include "platform/prefs/SqliteKeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A failed step. `damaged`: the file's content cannot be read (it is no
// database, a page is broken, it is no regular file), as opposed to a
// failure of the surroundings (full disk, read-only folder, lock waits).
class StoreError : public std::runtime_error {
public:
    StoreError(int code, bool damaged, const std::string& what)
        : std::runtime_error(what), code_(code), damaged_(damaged) {}
    int Code() const { return code_; }
    bool Damaged() const { return damaged_; }

private:
    int code_;
    bool damaged_;
};

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

[[noreturn]] void Fail(sqlite3* db, int rc) {
    throw StoreError(rc, IsDamage(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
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
    Statement(sqlite3* db, const std::string& sql) : db_(db), owned_(true) {
        const int rc =
            sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            Fail(db, rc);
        }
    }
    // A statement prepared once for the connection: reset when done, not freed.
    Statement(sqlite3* db, sqlite3_stmt* prepared) : db_(db), stmt_(prepared), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            Reset();
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const std::string& text) {
        const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            Fail(db_, rc);
        }
    }
    // True while a row is available.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            Fail(db_, rc);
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
    bool owned_;
};

void Exec(sqlite3* db, const std::string& sql) {
    Statement stmt(db, sql);
    while (stmt.Step()) {
    }
}

void Exec(sqlite3* db, sqlite3_stmt* prepared) {
    Statement stmt(db, prepared);
    while (stmt.Step()) {
    }
}

// Runs `step` again while another connection holds a lock, until
// kBusyTimeoutMs have passed. SQLite returns some lock conflicts at once
// without waiting (a journal-mode switch racing another opener, a stale
// read snapshot), so its own busy time-out alone is not enough.
template <class F>
auto RetryWhileBusy(F&& step) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(SqliteKeyValueStore::kBusyTimeoutMs);
    for (;;) {
        try {
            return step();
        } catch (const StoreError& e) {
            if (!IsBusy(e.Code()) || std::chrono::steady_clock::now() >= deadline) {
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Closes the connection when it goes away, unless released.
class Connection {
public:
    Connection(const std::string& name, int flags) {
        const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            throw StoreError(rc, IsDamage(rc), message);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, SqliteKeyValueStore::kBusyTimeoutMs);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* Get() const { return db_; }
    sqlite3* Release() {
        sqlite3* db = db_;
        db_ = nullptr;
        return db;
    }

private:
    sqlite3* db_ = nullptr;
};

// Opens the file itself first: it must be a regular file we may read (and
// write, when asked). A new file is 0600 from its first moment, an existing
// one is set to 0600; SQLite gives its -wal and -shm files the mode of the
// database file.
void CheckFile(const fs::path& file, bool write) {
    const int fd =
        ::open(file.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        // It is there but cannot be read as a file: that is the file's fault.
        const bool damaged = error == EISDIR || (!write && error == EACCES);
        throw StoreError(SQLITE_CANTOPEN, damaged, std::strerror(error));
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && write && (st.st_mode & 0777) != 0600) {
        (void)::fchmod(fd, 0600);  // not ours or immutable: the open below tells
    }
    // A file with no database header is refused before SQLite opens it,
    // which would drop a WAL beside it.
    char header[16] = {};
    const bool database =
        !regular || st.st_size == 0 ||
        (st.st_size >= 100 && ::pread(fd, header, sizeof header, 0) == sizeof header &&
         std::memcmp(header, "SQLite format 3", sizeof header) == 0);
    ::close(fd);
    if (!regular) {
        throw StoreError(SQLITE_CANTOPEN, true, "not a regular file");
    }
    if (!database) {
        throw StoreError(SQLITE_NOTADB, true, "file is not a database");
    }
    if (write) {
        // By name, not through a descriptor: closing one would drop the
        // locks SQLite holds on the file. Absent or a link: left alone.
        for (const char* suffix : {"-wal", "-shm"}) {
            (void)::fchmodat(AT_FDCWD, (file.string() + suffix).c_str(), 0600, AT_SYMLINK_NOFOLLOW);
        }
    }
}

bool TableExists(sqlite3* db, const std::string& table) {
    return RetryWhileBusy([&] {
        Statement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        exists.Bind(1, table);
        return exists.Step();
    });
}

// Every page reads and the table, when there, has the expected columns.
void CheckContent(sqlite3* db, const std::string& table, bool tableMustExist) {
    RetryWhileBusy([&] {
        Statement check(db, "PRAGMA quick_check");
        if (!check.Step() || check.Column(0) != "ok") {
            throw StoreError(SQLITE_CORRUPT, true, "integrity check failed");
        }
    });
    if (!tableMustExist && !TableExists(db, table)) {
        return;
    }
    try {
        RetryWhileBusy(
            [&] { Statement shape(db, "SELECT key, value FROM \"" + table + "\" LIMIT 0"); });
    } catch (const StoreError& e) {
        if (IsBusy(e.Code())) {
            throw;
        }
        throw StoreError(e.Code(), true, std::string("unexpected table: ") + e.what());
    }
}

// Opens (creating when needed) for reading and writing. The content is
// checked before anything is written to the file.
sqlite3* OpenReadWrite(const fs::path& file, const std::string& table) {
    CheckFile(file, true);
    Connection db(file.string(), SQLITE_OPEN_READWRITE);
    CheckContent(db.Get(), table, false);
    RetryWhileBusy([&] {
        Statement wal(db.Get(), "PRAGMA journal_mode=WAL");
        if (!wal.Step() || wal.Column(0) != "wal") {
            throw StoreError(SQLITE_CANTOPEN, false, "cannot switch to WAL");
        }
    });
    // In WAL mode NORMAL writes every commit to the WAL before it returns, so
    // a committed change survives the process being killed; only a power
    // loss can roll back the last commits (never a torn file).
    RetryWhileBusy([&] { Exec(db.Get(), "PRAGMA synchronous=NORMAL"); });
    RetryWhileBusy([&] {
        Exec(db.Get(), "CREATE TABLE IF NOT EXISTS \"" + table +
                           "\" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    });
    return db.Release();
}

std::map<std::string, std::string> ReadRows(sqlite3* db, const std::string& table) {
    CheckContent(db, table, false);
    std::map<std::string, std::string> rows;
    if (!TableExists(db, table)) {
        return rows;
    }
    RetryWhileBusy([&] {
        rows.clear();
        Statement all(db, "SELECT key, value FROM \"" + table + "\"");
        while (all.Step()) {
            rows.emplace(all.Column(0), all.Column(1));
        }
    });
    return rows;
}

// Every row of a file that cannot be opened for writing. Where no lock file
// can be made beside it (a read-only folder) and no WAL holds changes, the
// file is read as one that nothing changes.
std::map<std::string, std::string> ReadOnlyRows(const fs::path& file, const std::string& table) {
    CheckFile(file, false);
    try {
        Connection db(file.string(), SQLITE_OPEN_READONLY);
        return ReadRows(db.Get(), table);
    } catch (const StoreError& e) {
        std::error_code ec;
        const auto walSize = fs::file_size(file.string() + "-wal", ec);
        if (e.Damaged() || IsBusy(e.Code()) || (!ec && walSize > 0)) {
            throw;
        }
    }
    std::string uri = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    Connection db(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return ReadRows(db.Get(), table);
}

// Moves the file (and its WAL) to "<file>.corrupt", replacing an older one.
void MoveAside(const fs::path& file) {
    const fs::path corrupt = file.string() + ".corrupt";
    const fs::path wal = file.string() + "-wal";
    const fs::path corruptWal = corrupt.string() + "-wal";
    std::error_code ec;
    fs::remove_all(corrupt, ec);
    fs::rename(file, corrupt, ec);
    if (ec) {
        throw StoreError(SQLITE_CANTOPEN, false, "cannot move it aside: " + ec.message());
    }
    // A WAL left beside a fresh file would be replayed into it.
    fs::remove_all(corruptWal, ec);
    if (fs::symlink_status(wal, ec).type() != fs::file_type::not_found) {
        fs::rename(wal, corruptWal, ec);
        if (ec) {
            fs::remove(wal, ec);
        }
    }
    fs::remove(file.string() + "-shm", ec);
}

}  // namespace

template <class F>
auto SqliteKeyValueStore::Locked(F&& f) const {
    std::vector<std::string> lines;
    auto result = [&] {
        std::lock_guard lock(mutex_);
        auto r = f();
        lines.swap(reports_);
        return r;
    }();
    for (const std::string& line : lines) {
        if (onError_) {
            onError_(line);
        } else {
            std::cerr << line << std::endl;
        }
    }
    return result;
}

SqliteKeyValueStore::SqliteKeyValueStore(const fs::path& file, std::string table, ErrorSink onError)
    : file_(file), table_(std::move(table)), onError_(std::move(onError)) {
    if (!IsIdentifier(table_)) {
        throw std::invalid_argument("Invalid table name: " + table_);
    }
    Locked([&] {
        Open();
        return 0;
    });
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
    CloseDb();
}

sqlite3_stmt* SqliteKeyValueStore::Prepared(Sql sql) const {
    sqlite3_stmt*& slot = prepared_[static_cast<int>(sql)];
    if (slot) {
        return slot;
    }
    const std::string quoted = "\"" + table_ + "\"";
    std::string text;
    switch (sql) {
        case Sql::Begin:
            text = "BEGIN IMMEDIATE";
            break;
        case Sql::Commit:
            text = "COMMIT";
            break;
        case Sql::Upsert:
            text = "INSERT INTO " + quoted +
                   " (key, value) VALUES (?1, ?2) "
                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
            break;
        case Sql::Remove:
            text = "DELETE FROM " + quoted + " WHERE key = ?1";
            break;
        case Sql::Select:
            text = "SELECT value FROM " + quoted + " WHERE key = ?1";
            break;
        case Sql::SelectAll:
        case Sql::Count:
            text = "SELECT key, value FROM " + quoted;
            break;
    }
    const int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
        Fail(db_, rc);
    }
    return slot;
}

void SqliteKeyValueStore::PrepareStatements() const {
    for (Sql sql : {Sql::Begin, Sql::Commit, Sql::Upsert, Sql::Remove, Sql::Select}) {
        try {
            Prepared(sql);
        } catch (const StoreError&) {
            // Left to the call that needs it, which reports it.
        }
    }
}

void SqliteKeyValueStore::CloseDb() const {
    for (sqlite3_stmt*& stmt : prepared_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteKeyValueStore::Report(std::string line) const {
    reports_.push_back(std::move(line));
}

void SqliteKeyValueStore::ReportOnce(std::string line) const {
    if (!failing_) {
        failing_ = true;
        Report(std::move(line));
    }
}

void SqliteKeyValueStore::Open() {
    const std::string name = file_.string();
    std::string reason;
    bool damaged = false;
    try {
        db_ = OpenReadWrite(file_, table_);
        PrepareStatements();
        return;
    } catch (const StoreError& e) {
        reason = e.what();
        damaged = e.Damaged();
    }
    if (!damaged) {
        // The surroundings failed; the file itself may be sound.
        try {
            for (auto& [key, value] : ReadOnlyRows(file_, table_)) {
                unsaved_.emplace(key, std::move(value));
            }
            lastError_ = reason;
            Report("Cannot open " + name + " for writing (" + reason +
                   "): its values are kept in memory for this run");
            return;
        } catch (const StoreError& e) {
            damaged = e.Damaged();
            if (damaged) {
                reason = e.what();
            }
        }
        if (!damaged) {
            lastError_ = reason;
            Report("Cannot open " + name + " (" + reason +
                   "): values are kept in memory for this run");
            return;
        }
    }
    Recover(reason);
}

void SqliteKeyValueStore::Recover(const std::string& reason) const {
    const std::string name = file_.string();
    CloseDb();
    if (recovered_) {
        lastError_ = reason;
        Report("Cannot read " + name + " again (" + reason +
               "): values are kept in memory for this run");
        return;
    }
    recovered_ = true;
    try {
        MoveAside(file_);
        db_ = OpenReadWrite(file_, table_);
        Report("Cannot read " + name + " (" + reason + "): moved it to " + name +
               ".corrupt and started afresh");
    } catch (const StoreError& e) {
        lastError_ = e.what();
        Report("Cannot read " + name + " (" + reason + ") nor replace it (" + e.what() +
               "): values are kept in memory for this run");
    }
}

bool SqliteKeyValueStore::Flush() {
    if (unsaved_.empty()) {
        lastError_.clear();
        return true;
    }
    if (!db_) {
        return false;  // lastError_ tells why since the open
    }
    try {
        // One change is one statement, its own transaction.
        const bool single = unsaved_.size() == 1;
        RetryWhileBusy([&] {
            if (!single) {
                Exec(db_, Prepared(Sql::Begin));
            }
            try {
                Statement upsert(db_, Prepared(Sql::Upsert));
                Statement remove(db_, Prepared(Sql::Remove));
                for (const auto& [key, value] : unsaved_) {
                    Statement& stmt = value ? upsert : remove;
                    stmt.Bind(1, key);
                    if (value) {
                        stmt.Bind(2, *value);
                    }
                    stmt.Step();
                    stmt.Reset();
                }
                if (!single) {
                    Exec(db_, Prepared(Sql::Commit));
                }
            } catch (...) {
                if (!single) {
                    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                throw;
            }
        });
    } catch (const StoreError& e) {
        if (e.Damaged() && !recovered_) {
            Recover(e.what());
            return Flush();
        }
        lastError_ = e.what();
        ReportOnce("Cannot write " + file_.string() + " (" + lastError_ +
                   "): the changes are kept in memory until a write succeeds");
        return false;
    }
    unsaved_.clear();
    failing_ = false;
    lastError_.clear();
    return true;
}

std::optional<std::string> SqliteKeyValueStore::Get(const std::string& key) const {
    return Locked([&]() -> std::optional<std::string> {
        if (auto it = unsaved_.find(key); it != unsaved_.end()) {
            return it->second;
        }
        if (!db_) {
            return std::nullopt;
        }
        try {
            return RetryWhileBusy([&]() -> std::optional<std::string> {
                Statement stmt(db_, Prepared(Sql::Select));
                stmt.Bind(1, key);
                if (!stmt.Step()) {
                    return std::nullopt;
                }
                return stmt.Column(0);
            });
        } catch (const StoreError& e) {
            if (e.Damaged() && !recovered_) {
                Recover(e.what());
            } else {
                ReportOnce("Cannot read " + file_.string() + " (" + e.what() + ")");
            }
            return std::nullopt;
        }
    });
}

bool SqliteKeyValueStore::Has(const std::string& key) const {
    return Get(key).has_value();
}

std::map<std::string, std::string> SqliteKeyValueStore::All() const {
    return Locked([&] {
        std::map<std::string, std::string> out;
        if (db_) {
            try {
                RetryWhileBusy([&] {
                    out.clear();
                    Statement stmt(db_, Prepared(Sql::SelectAll));
                    while (stmt.Step()) {
                        out.emplace(stmt.Column(0), stmt.Column(1));
                    }
                });
            } catch (const StoreError& e) {
                out.clear();
                if (e.Damaged() && !recovered_) {
                    Recover(e.what());
                } else {
                    ReportOnce("Cannot read " + file_.string() + " (" + e.what() + ")");
                }
            }
        }
        for (const auto& [key, value] : unsaved_) {
            if (value) {
                out[key] = *value;
            } else {
                out.erase(key);
            }
        }
        return out;
    });
}

bool SqliteKeyValueStore::Apply(const Changes& changes) {
    return Locked([&] {
        for (const auto& [key, value] : changes) {
            unsaved_[key] = value;
        }
        return Flush();
    });
}

bool SqliteKeyValueStore::Set(const std::string& key, const std::string& value) {
    return Apply({{key, value}});
}

bool SqliteKeyValueStore::Delete(const std::string& key) {
    return Apply({{key, std::nullopt}});
}

std::string SqliteKeyValueStore::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool SqliteKeyValueStore::OnDisk() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

}  // namespace platform
