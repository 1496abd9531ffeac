/*
 * Keeps queued records and string key-value pairs in one SQLite database behind a single mutex.
 * Open has to succeed first; until then Insert returns false and Claim an empty list. A record
 * enters through Insert with status 0 and moves to 1 when Claim hands it out. It then leaves
 * through Delete, or goes back to 0 through Release or Recover. Row and byte totals are cached
 * beside the connection, so Insert can test its bounds without a query.
 */
#include "host/android/event_analyzer/EventStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::android::event_analyzer {

namespace {

// A prepared statement, finalized at the end of its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    // sqlite3_finalize accepts null, so a statement that failed to prepare can be destroyed too.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so v need not outlive the
        // bind.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

EventStore::~EventStore() {
    if (db_)
        sqlite3_close(db_);
}

// May be called again: the old connection is closed first and the new limits apply. Each failure
// path leaves db_ null, which is what the other methods test.
bool EventStore::Open(const std::filesystem::path& file, Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // Made 0600 before SQLite opens it (its -wal and -shm take the mode).
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // open applies its mode only to a file it creates; fchmod also covers one that already
    // existed.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                 SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so the message is read from
        // it before it is closed.
        error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the store";
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // The chain stops at the first failure, so error_ holds the message of the statement that
    // failed.
    const bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
                    Exec("CREATE TABLE IF NOT EXISTS eventDataTable (id INTEGER PRIMARY KEY "
                         "AUTOINCREMENT, time INTEGER NOT NULL, data TEXT NOT NULL, channel_type "
                         "INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0)") &&
                    Exec("CREATE TABLE IF NOT EXISTS keyValueTable (key TEXT PRIMARY KEY, value "
                         "TEXT NOT NULL)");
    if (!ok) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // An existing file may already hold rows, so the cached totals start from the table and not
    // from zero.
    Recount();
    return true;
}

bool EventStore::IsOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

std::string EventStore::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// The caller holds mutex_, which is not recursive, so this must not lock. SQLite allocates the
// message, hence sqlite3_free.
bool EventStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = message ? message : "SQLite error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

// COALESCE turns the NULL that SUM gives for an empty table into 0. If the query fails, the old
// totals stay.
void EventStore::Recount() {
    Statement s(db_, "SELECT COUNT(*), COALESCE(SUM(LENGTH(data)), 0) FROM eventDataTable");
    if (s && s.Step() == SQLITE_ROW) {
        count_ = sqlite3_column_int64(s.get(), 0);
        bytes_ = sqlite3_column_int64(s.get(), 1);
    }
}

// Must run before the worker's first Claim: resetting status 1 while an upload is in flight would
// let the same rows be claimed twice. A row whose time equals the cutoff is kept.
std::int64_t EventStore::Recover(std::int64_t cutoffUtcMs) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return 0;
    Exec("UPDATE eventDataTable SET status = 0 WHERE status = 1");
    Statement s(db_, "DELETE FROM eventDataTable WHERE time < ?");
    s.Bind(1, cutoffUtcMs);
    s.Step();
    const auto dropped = static_cast<std::int64_t>(sqlite3_changes(db_));
    Recount();
    return dropped;
}

// Only status 0 rows qualify, so rows held by an upload survive. The subquery carries the ORDER BY
// and LIMIT because a plain DELETE takes them only in special SQLite builds.
std::int64_t EventStore::ShedOldest(std::int64_t n) {
    Statement s(db_,
                "DELETE FROM eventDataTable WHERE id IN (SELECT id FROM eventDataTable WHERE "
                "status = 0 ORDER BY id LIMIT ?)");
    s.Bind(1, n);
    s.Step();
    const auto shed = static_cast<std::int64_t>(sqlite3_changes(db_));
    Recount();
    return shed;
}

bool EventStore::Insert(std::int64_t timeUtcMs, const std::string& data, std::int32_t channel,
                        std::int64_t* shed) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    const auto size = static_cast<std::int64_t>(data.size());
    // With the default limits, an insert at 1000 rows gives 1001 > 1000, sheds 100 and ends at 901
    // rows.
    if (count_ + 1 > limits_.maxRecords || bytes_ + size > limits_.maxBytes) {
        const auto n = ShedOldest(limits_.shedCount);
        if (shed)
            *shed += n;
    }
    Statement s(db_, "INSERT INTO eventDataTable (time, data, channel_type, status) VALUES (?, ?, ?, 0)");
    s.Bind(1, timeUtcMs);
    s.Bind(2, data);
    s.Bind(3, static_cast<std::int64_t>(channel));
    if (s.Step() != SQLITE_DONE) {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    ++count_;
    bytes_ += size;
    return true;
}

// Selecting and marking happen under one hold of the mutex, so two calls cannot return the same
// row. Rows come in id order, oldest first.
std::vector<StoredRecord> EventStore::Claim(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<StoredRecord> out;
    if (!db_)
        return out;
    {
        Statement s(db_, "SELECT id, data FROM eventDataTable WHERE status = 0 ORDER BY id LIMIT ?");
        s.Bind(1, static_cast<std::int64_t>(limit));
        while (s.Step() == SQLITE_ROW) {
            // The text is fetched before its byte count, the order SQLite advises, and copied
            // because the next Step invalidates the pointer.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            out.push_back({sqlite3_column_int64(s.get(), 0),
                           std::string(text ? text : "",
                                       static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 1)))});
        }
    }
    // One transaction for the batch avoids a separate commit for each row.
    Exec("BEGIN");
    for (const auto& r : out) {
        Statement u(db_, "UPDATE eventDataTable SET status = 1 WHERE id = ?");
        u.Bind(1, r.id);
        u.Step();
    }
    Exec("COMMIT");
    return out;
}

// Takes the mutex itself, unlike the other private helpers, so it must not be called with the lock
// held. A negative status deletes the rows; any other value puts them back to 0.
void EventStore::SetStatus(const std::vector<std::int64_t>& ids, int status) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return;
    Exec("BEGIN");
    for (const auto id : ids) {
        Statement u(db_, status < 0 ? "DELETE FROM eventDataTable WHERE id = ?"
                                    : "UPDATE eventDataTable SET status = 0 WHERE id = ?");
        u.Bind(1, id);
        u.Step();
    }
    Exec("COMMIT");
    // Releasing rows changes neither their number nor their size, so only a delete needs new
    // totals.
    if (status < 0)
        Recount();
}

void EventStore::Delete(const std::vector<std::int64_t>& ids) {
    SetStatus(ids, -1);
}

void EventStore::Release(const std::vector<std::int64_t>& ids) {
    SetStatus(ids, 0);
}

// Returns the cached total, which includes claimed rows, without a query.
std::int64_t EventStore::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::int64_t EventStore::UnclaimedCount() const {
    std::lock_guard lock(mutex_);
    if (!db_)
        return 0;
    Statement s(db_, "SELECT COUNT(*) FROM eventDataTable WHERE status = 0");
    return s && s.Step() == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

// nullopt means either a closed store or an absent key; a stored empty value comes back as an
// empty string.
std::optional<std::string> EventStore::GetValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (!db_)
        return std::nullopt;
    Statement s(db_, "SELECT value FROM keyValueTable WHERE key = ?");
    s.Bind(1, key);
    if (s.Step() != SQLITE_ROW)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    return std::string(text ? text : "");
}

// The key is the primary key, so OR REPLACE overwrites an earlier value instead of failing on the
// duplicate.
bool EventStore::SetValue(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    Statement s(db_, "INSERT OR REPLACE INTO keyValueTable (key, value) VALUES (?, ?)");
    s.Bind(1, key);
    s.Bind(2, value);
    return s.Step() == SQLITE_DONE;
}

}  // namespace host::android::event_analyzer
