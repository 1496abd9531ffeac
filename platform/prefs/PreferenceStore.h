#pragma once
// The engine's preference store. Writes are kept in memory until Save(),
// which commits them to the SQLite file in one transaction: a kill at any
// moment leaves either the old or the new values. Reads see unsaved writes.
// A damaged file, a full disk or a read-only folder never fails a call: see
// SqliteKeyValueStore (one error line each; values kept in memory).
// Thread-safe (one lock); the product uses it from the main thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/prefs/SqliteKeyValueStore.h"

namespace platform {

class PreferenceStore {
public:
    // Opens "<file>"; `onError` receives the store's error lines.
    explicit PreferenceStore(const std::filesystem::path& file,
                             SqliteKeyValueStore::ErrorSink onError = {});

    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // Typed entries: a key holds one type; reading it as another type (or a
    // missing key) gives the default. Stored texts begin with the tag byte
    // 0x1F ("\x1Fi:5", "\x1Ff:1.5"); a string that begins with it is kept
    // as "\x1Fs:<text>", so plain strings of older files read unchanged.
    void SetInt(const std::string& key, std::int32_t value);
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    void SetFloat(const std::string& key, float value);
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // Flushes pending writes to disk; true when they are durable. False: the
    // values stay readable in memory and the next Save writes them again.
    bool Save();
    // Why the last Save was not durable ("" when it was).
    std::string LastSaveError() const;

private:
    std::optional<std::string> Raw(const std::string& key) const;  // under mutex_
    void SetRaw(const std::string& key, std::string stored);

    mutable std::mutex mutex_;  // guards pending_; any thread
    SqliteKeyValueStore store_;
    std::map<std::string, std::optional<std::string>> pending_;  // nullopt = deleted
};

}  // namespace platform
