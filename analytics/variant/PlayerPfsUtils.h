#pragma once
// Typed access to the engine's preference store: 32-bit integers, 32-bit
// floats and strings; other types store nothing and read the default, as
// does a key stored with another type. Main thread.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

class PlayerPfsUtils {
public:
    template <class T>
    static void Save(const std::string& key, const T& value) {
        if (key.empty())
            return;
        auto& prefs = platform::Player::Current().Prefs();
        if constexpr (std::is_same_v<T, std::int32_t>)
            prefs.SetInt(key, value);
        else if constexpr (std::is_same_v<T, float>)
            prefs.SetFloat(key, value);
        else if constexpr (std::is_same_v<T, std::string>)
            prefs.SetString(key, value);
    }

    template <class T>
    static T Get(const std::string& key) {
        if (key.empty() || !Exist(key))
            return T{};
        auto& prefs = platform::Player::Current().Prefs();
        if constexpr (std::is_same_v<T, std::int32_t>)
            return prefs.GetInt(key, 0);
        else if constexpr (std::is_same_v<T, float>)
            return prefs.GetFloat(key, 0.0f);
        else if constexpr (std::is_same_v<T, std::string>)
            return prefs.GetString(key, "");
        else
            return T{};
    }

    static void Delete(const std::string& key) {
        if (Exist(key))
            platform::Player::Current().Prefs().DeleteKey(key);
    }
    static bool Exist(const std::string& key) {
        return !key.empty() && platform::Player::Current().Prefs().HasKey(key);
    }
};

}  // namespace Quorvel::Analytics
