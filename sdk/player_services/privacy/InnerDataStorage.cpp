/*
 * Keeps the privacy module's values in the player's preferences under keys that include the
 * channel and app id, so a change through UpdateInfo switches to a different set of records.
 */
#include "sdk/player_services/privacy/InnerDataStorage.h"

#include "platform/base/Format.h"

namespace Quorvel::Sdk::Privacy {

InnerDataStorage& InnerDataStorage::Instance() {
    static InnerDataStorage storage;
    return storage;
}

void InnerDataStorage::UpdateInfo(const std::optional<std::string>& appId, const std::string& channel) {
    AppId = appId;
    Channel = channel;
    isInfoUpdated = true;
}

std::string InnerDataStorage::FullKey(const std::string& key) const {
    // Key "k" with channel "c" and app id "7" gives "k_c_7"; before UpdateInfo it gives "k__".
    return key + "_" + Channel + "_" + AppId.value_or("");
}

bool InnerDataStorage::HasKey(const std::string& key) const {
    return platform::Player::Current().Prefs().HasKey(FullKey(key));
}

void InnerDataStorage::DeleteKey(const std::string& key) {
    platform::Player::Current().Prefs().DeleteKey(FullKey(key));
}

void InnerDataStorage::SetText(const std::string& key, const std::string& text) {
    auto& prefs = platform::Player::Current().Prefs();
    prefs.SetString(FullKey(key), text);
    // Saved on each write; a failure is only logged, so callers of Set are not told.
    if (!prefs.Save())
        StoreFailed(prefs.LastSaveError());
}

void InnerDataStorage::StoreFailed(const std::string& error) {
    Logger::Error(platform::Format("存储失败 - {0}", error));
}

}  // namespace Quorvel::Sdk::Privacy
