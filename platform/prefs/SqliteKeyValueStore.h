#pragma once
// A durable text key-value table in one SQLite file (WAL, synchronous=NORMAL:
// a committed change survives a kill of the process).
// The file is created with mode 0600. Thread-safe: every call takes the lock.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace platform {

class SqliteKeyValueStore {
public:
    // Opens or creates the database; throws std::runtime_error on failure.
    explicit SqliteKeyValueStore(const std::filesystem::path& file, std::string table = "kv");
    ~SqliteKeyValueStore();
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    std::optional<std::string> Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    bool Has(const std::string& key) const;
    void Delete(const std::string& key);
    // Writes all sets and deletes in one transaction; durable when it returns.
    void Apply(const std::map<std::string, std::optional<std::string>>& changes);
    std::map<std::string, std::string> All() const;

private:
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string table_;
};

}  // namespace platform
