/*
 * Keeps typed preferences as text over a SQLite key-value store. Setters and DeleteKey only record
 * changes in pending_, reads look there before asking the store, and Save hands over the whole
 * batch. The mutex is not recursive: getters lock it before calling Raw, while SetRaw locks it
 * itself, so a setter must not hold it.
 */
#include "platform/prefs/PreferenceStore.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace platform {

PreferenceStore::PreferenceStore(const std::filesystem::path& file,
                                 SqliteKeyValueStore::ErrorSink onError)
    : store_(file, "kv", std::move(onError)) {}

namespace {

constexpr char kTag = '\x1F';
constexpr std::string_view kIntTag = "\x1F" "i:";
// The literal is split because a hex escape takes in every hex digit after it: unsplit, the f
// would become part of the number.
constexpr std::string_view kFloatTag = "\x1F" "f:";
constexpr std::string_view kStringTag = "\x1F" "s:";

// The text after `tag`, or nullopt when `stored` has another type.
std::optional<std::string_view> Untag(const std::optional<std::string>& stored,
                                      std::string_view tag) {
    if (!stored || !std::string_view(*stored).starts_with(tag))
        return std::nullopt;
    // The view points into `stored`, so the caller must keep that optional alive while using the
    // text.
    return std::string_view(*stored).substr(tag.size());
}

}  // namespace

std::optional<std::string> PreferenceStore::Raw(const std::string& key) const {
    // A pending deletion returns nullopt here and so hides the value still in the store.
    if (auto it = pending_.find(key); it != pending_.end())
        return it->second;
    return store_.Get(key);
}

void PreferenceStore::SetRaw(const std::string& key, std::string stored) {
    std::lock_guard lock(mutex_);
    pending_[key] = std::move(stored);
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    // A text such as "\x1Fi:5" is stored as "\x1Fs:\x1Fi:5", so GetInt does not take it for a
    // number and GetString gives it back whole.
    SetRaw(key, !value.empty() && value[0] == kTag ? std::string(kStringTag) + value : value);
}

std::string PreferenceStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto stored = Raw(key);
    if (!stored)
        return defaultValue;
    if (stored->empty() || (*stored)[0] != kTag)
        return *stored;
    if (auto text = Untag(stored, kStringTag))
        return std::string(*text);
    return defaultValue;
}

void PreferenceStore::SetInt(const std::string& key, std::int32_t value) {
    SetRaw(key, std::string(kIntTag) + std::to_string(value));
}

std::int32_t PreferenceStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto stored = Raw(key);
    const auto text = Untag(stored, kIntTag);
    std::int32_t value = 0;
    if (!text)
        return defaultValue;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a number in range: "12x" stops early and an overflow sets ec, and
    // both give the default.
    return ec == std::errc() && end == text->data() + text->size() ? value : defaultValue;
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that from_chars reads back as the
    // same float, whatever the locale.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    SetRaw(key, std::string(kFloatTag) + std::string(buffer, end));
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto stored = Raw(key);
    const auto text = Untag(stored, kFloatTag);
    float value = 0;
    if (!text)
        return defaultValue;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : defaultValue;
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
    // Erasing the entry instead would bring the stored value back into view, and Save would not
    // delete it.
    pending_[key] = std::nullopt;
}

bool PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    // The store keeps what it could not write and writes it with the next Save.
    const bool durable = store_.Apply(pending_);
    // Cleared after a failure too: the store then holds these changes itself, and a later Save
    // retries them even with nothing new pending.
    pending_.clear();
    return durable;
}

std::string PreferenceStore::LastSaveError() const {
    return store_.LastError();
}

}  // namespace platform
