#include "platform/prefs/PreferenceStore.h"

namespace platform {

PreferenceStore::PreferenceStore(const std::filesystem::path& file,
                                 SqliteKeyValueStore::ErrorSink onError)
    : store_(file, "kv", std::move(onError)) {}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    pending_[key] = value;
}

std::string PreferenceStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) {
        return it->second.value_or(defaultValue);
    }
    return store_.Get(key).value_or(defaultValue);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) {
        return it->second.has_value();
    }
    return store_.Has(key);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    pending_[key] = std::nullopt;
}

bool PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    // The store keeps what it could not write and writes it with the next Save.
    const bool durable = store_.Apply(pending_);
    pending_.clear();
    return durable;
}

std::string PreferenceStore::LastSaveError() const {
    return store_.LastError();
}

}  // namespace platform
