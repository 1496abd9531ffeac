#pragma once
// The analytics library's store: SQLite "zeltodb_ver_1.db" in the data
// folder (0600, WAL, synchronous NORMAL), table "eventDataTable" (id, time,
// data, channel_type, status: 0 stored, 1 claimed by an upload; a sent row
// is deleted) and a key-value table. Bound parameters only.
// Thread-safe (one lock): callers insert on their own thread, the upload
// worker claims, deletes and releases.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace host::android::event_analyzer {

struct StoredRecord {
    std::int64_t id = 0;
    std::string data;
};

class EventStore {
public:
    struct Limits {
        std::int64_t maxRecords = 1000;
        std::int64_t maxBytes = 33554432;
        std::int64_t shedCount = 100;  // oldest unclaimed rows deleted at a bound
    };

    EventStore() = default;
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Opens (or makes) the file; false with Error() when it is unusable.
    bool Open(const std::filesystem::path& file, Limits limits);
    bool IsOpen() const;
    std::string Error() const;

    // Start of the worker: claimed rows back to stored; rows older than
    // `cutoffUtcMs` deleted. Returns how many were dropped.
    std::int64_t Recover(std::int64_t cutoffUtcMs);
    // Inserts one record; an insert over a bound first deletes the oldest
    // `shedCount` unclaimed rows (added to *shed). False when not stored.
    bool Insert(std::int64_t timeUtcMs, const std::string& data, std::int32_t channel,
                std::int64_t* shed);
    // Claims the oldest stored rows (status 1).
    std::vector<StoredRecord> Claim(int limit);
    void Delete(const std::vector<std::int64_t>& ids);
    void Release(const std::vector<std::int64_t>& ids);
    std::int64_t Count() const;
    std::int64_t UnclaimedCount() const;

    std::optional<std::string> GetValue(const std::string& key) const;
    bool SetValue(const std::string& key, const std::string& value);

private:
    bool Exec(const char* sql);                // under mutex_
    void SetStatus(const std::vector<std::int64_t>& ids, int status);
    void Recount();                            // under mutex_
    std::int64_t ShedOldest(std::int64_t n);   // under mutex_

    mutable std::mutex mutex_;  // guards everything below; any thread
    sqlite3* db_ = nullptr;
    std::string error_;
    Limits limits_;
    std::int64_t count_ = 0;
    std::int64_t bytes_ = 0;
};

}  // namespace host::android::event_analyzer
