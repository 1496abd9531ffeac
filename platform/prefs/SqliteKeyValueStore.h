#pragma once
// A durable text key-value table in one SQLite file (WAL, synchronous=NORMAL:
// a committed change survives a kill of the process). Thread-safe: every
// call takes the lock.
//
// Damage never stops the caller; each case writes one error line:
// - Opening sets mode 0600 (on an existing file too) and checks that every
//   page reads. A file that cannot be read (not a database, truncated, not a
//   regular file, unreadable) is moved aside to "<file>.corrupt" (with its
//   -wal; an older one is replaced) and a fresh file is created.
// - A file that reads but cannot be opened for writing (immutable, full
//   disk, read-only folder) is left as it is: its values are kept in memory
//   for the run. So are all values when nothing could be opened or created.
// - A write that fails (full disk) keeps its changes in memory; every later
//   write tries them again.
// - Several processes may open one file at once: lock waits are retried
//   for up to kBusyTimeoutMs.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteKeyValueStore {
public:
    // Receives each error line (never under the store's lock). Empty: stderr.
    using ErrorSink = std::function<void(const std::string& line)>;
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens or creates the database; only a table name that is not an
    // identifier throws (std::invalid_argument).
    explicit SqliteKeyValueStore(const std::filesystem::path& file, std::string table = "kv",
                                 ErrorSink onError = {});
    ~SqliteKeyValueStore();
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    // Nullopt when absent (or when the file fails to read: one error line).
    std::optional<std::string> Get(const std::string& key) const;
    bool Has(const std::string& key) const;
    std::map<std::string, std::string> All() const;
    // Writes all sets (a value) and deletes (nullopt) in one transaction.
    // True when durable on disk; false when kept in memory.
    bool Apply(const std::map<std::string, std::optional<std::string>>& changes);
    bool Set(const std::string& key, const std::string& value);
    bool Delete(const std::string& key);
    // False once the run keeps its values in memory only.
    bool OnDisk() const;
    // Why the last write stayed in memory ("" after one reached the disk).
    std::string LastError() const;

private:
    using Changes = std::map<std::string, std::optional<std::string>>;
    // The statements of the calls, prepared once per connection.
    enum class Sql { Begin, Commit, Upsert, Remove, Select, SelectAll, Count };

    void Open();                                    // under mutex_
    bool Flush();                                   // under mutex_; writes unsaved_
    void Recover(const std::string& reason) const;  // under mutex_; the file went bad
    sqlite3_stmt* Prepared(Sql sql) const;          // under mutex_; db_'s, prepared on first use
    // Under mutex_: the calls' statements compiled with the open, so a first
    // Get or save costs what a later one does (and an open ahead takes it).
    void PrepareStatements() const;
    void CloseDb() const;                           // under mutex_; finalizes them, closes db_
    void Report(std::string line) const;            // under mutex_; queued for the sink
    void ReportOnce(std::string line) const;        // under mutex_; once per failure run
    template <class F>
    auto Locked(F&& f) const;  // runs f under mutex_, then hands queued lines to the sink

    mutable std::mutex mutex_;  // guards every field below; any thread
    const std::filesystem::path file_;
    const std::string table_;
    const ErrorSink onError_;
    mutable sqlite3* db_ = nullptr;             // null: the values live in unsaved_ only
    mutable std::array<sqlite3_stmt*, static_cast<int>(Sql::Count)> prepared_{};  // of db_
    Changes unsaved_;                           // changes (or every value, without db_) not on disk
    mutable bool recovered_ = false;            // the file was moved aside in this run
    mutable bool failing_ = false;              // a failure line was written
    mutable std::string lastError_;             // why unsaved_ is not on disk; "" when it is
    mutable std::vector<std::string> reports_;  // lines waiting for the sink
};

}  // namespace platform
