#pragma once
// The preset property sets a self-sending variant attaches to each record,
// built from the engine's facts at the first use (nothing is sent or
// stored by that). This build uses only the clock. Main thread.
#include <cstdint>
#include <string>

#include "platform/base/Json.h"
#include "platform/engine/Facts.h"

namespace Quorvel::Analytics {

class PresetProperty {
public:
    static platform::OrderedJson SysProperty();  // base, then the device set's members
    static platform::OrderedJson DeviceProperty();
    static platform::OrderedJson DeviceBaseProperty();
    static platform::OrderedJson ScreenProperty();
    static platform::OrderedJson PresetDataProperty();

    static std::string UserID();
    static void SetUserID(const std::string& value);  // "" removes "#user_id"
    static std::string AccountID();
    static void SetAccountID(const std::string& value);
    static std::string OpenID();
    static void SetOpenID(const std::string& value);

    // UTC ms since 1970 (the Player's clock; the system clock without one).
    static std::int64_t CurrentTimeIntervalSince1970();

    static std::string CurrentDeviceID();
    static void SetCurrentDeviceID(const std::string& value);
    static std::string ChannelValue();
    static void SetChannelValue(const std::string& value);
    static std::string NetworkStatusValue();
    static void SetNetworkStatusValue(const std::string& value);
    static std::string LanguageValue();
    static void SetLanguageValue(const std::string& value);
    static std::string SdkTypeValue();
    static double ScreenWidth();
    static double ScreenHeight();
    static void SetScreenWidth(double value);  // rounded up
    static void SetScreenHeight(double value);
    static std::string StartReasonValue();
    static void SetStartReasonValue(const std::string& value);
    static std::string ClientVersion();
    static void SetClientVersion(const std::string& value);  // base and device sets
    static void SetDeviceInfo(const std::string& model, const std::string& brand,
                              const std::string& platformName, const std::string& system,
                              double memorySize);
    static void SetCPU(const std::string& type);
    static void SetPresetData(const std::string& key, const platform::OrderedJson& value);
    static bool CheckSimulater() { return false; }
    // The local standard offset from UTC in hours (tzset; may be fractional).
    static double GetZoneOffset();
    static bool IsFirstInstall();
    static void SetIsFirstInstall(bool value);

    // "wifi", "carrier", "none".
    static std::string NetworkWord(platform::InternetReachability reachability);
};

// Setters of the preset sets (internal).
class PresetPropertyWarpper {
public:
    static void UpdatePresetNetworkStatus(const std::string& networkType);
    static void UpdatePresetDeviceInfo(const std::string& model, const std::string& brand,
                                       const std::string& platformName, const std::string& system,
                                       double memorySize);
    static void UpdatePersetWindowInfo(double screenWidth, double screenHeight);
    static void UpdateCPU(const std::string& type);  // "" changes nothing (also below)
    static void UpdateSystemLanguage(const std::string& language);
    static void UpdateStartReason(const std::string& startReason);
    static bool IsFirstInstall() { return PresetProperty::IsFirstInstall(); }
    static void SetIsFirstInstall(bool value) { PresetProperty::SetIsFirstInstall(value); }
    static std::string DeviceID() { return PresetProperty::CurrentDeviceID(); }
    static void SetDeviceID(const std::string& value) { PresetProperty::SetCurrentDeviceID(value); }
};

}  // namespace Quorvel::Analytics
