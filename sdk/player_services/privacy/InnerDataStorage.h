#pragma once
// The privacy module's own storage in the engine's preference store. Every
// key is stored under "<key>_<channel>_<app id>" (a null app id counts as
// ""), every value as its JSON text ("true", "3", "\"https://...\"").
// Main thread (the current Player's preferences).
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/engine/Player.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"

namespace Quorvel::Sdk::Privacy {

class InnerDataStorage {
public:
    static constexpr const char* Platform = "android";

    // The process's storage (created on first use).
    static InnerDataStorage& Instance();

    std::optional<std::string> AppId;  // null until UpdateInfo
    std::string Channel;
    bool isInfoUpdated = false;

    // Takes the app id and channel (every call; ZeltoPrivacy keeps the first).
    void UpdateInfo(const std::optional<std::string>& appId, const std::string& channel);
    std::string FullKey(const std::string& key) const;

    // The stored value, or `defaultValue` when the key is absent, empty or
    // does not read as T (silently).
    template <class T>
    T Get(const std::string& key, T defaultValue) const {
        try {
            const std::string text = platform::Player::Current().Prefs().GetString(FullKey(key));
            if (text.empty())
                return defaultValue;
            return platform::ParseJson(text).get<T>();
        } catch (...) {
            return defaultValue;
        }
    }
    // Writes the JSON text and saves the store; a failure logs
    // "存储失败 - {0}".
    template <class T>
    void Set(const std::string& key, const T& value) {
        std::string text;
        try {
            text = platform::Json(value).dump();
        } catch (const std::exception& e) {
            StoreFailed(e.what());
            return;
        }
        SetText(key, text);
    }
    bool HasKey(const std::string& key) const;
    // Removes the key without saving the store.
    void DeleteKey(const std::string& key);

private:
    void SetText(const std::string& key, const std::string& text);
    static void StoreFailed(const std::string& error);
};

}  // namespace Quorvel::Sdk::Privacy
