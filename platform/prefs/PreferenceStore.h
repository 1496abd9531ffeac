#pragma once
// The engine's preference store. Writes are kept in memory until Save(),
// which commits them to the SQLite file in one transaction: a kill at any
// moment leaves either the old or the new values. Reads see unsaved writes.
// Thread-safe (one lock); the product uses it from the main thread.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/prefs/SqliteKeyValueStore.h"

namespace platform {

class PreferenceStore {
public:
    // Opens "<file>"; throws std::runtime_error when it cannot.
    explicit PreferenceStore(const std::filesystem::path& file);

    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Flushes pending writes to disk; durable when it returns.
    void Save();

private:
    mutable std::mutex mutex_;
    SqliteKeyValueStore store_;
    std::map<std::string, std::optional<std::string>> pending_;  // nullopt = deleted
};

}  // namespace platform
