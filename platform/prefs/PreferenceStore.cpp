#include "platform/prefs/PreferenceStore.h"

namespace platform {

PreferenceStore::PreferenceStore(const std::filesystem::path& file) : store_(file) {}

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

void PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    store_.Apply(pending_);  // throws and keeps pending_ when the commit fails
    pending_.clear();
}

}  // namespace platform
