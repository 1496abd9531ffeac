/*
 * Keeps facts about the app, device, screen and user in one process-wide group of JSON sets and
 * hands out copies of them. The first access builds the sets from the current Player's facts;
 * after that the setters, called directly or through PresetPropertyWarpper, overwrite single
 * entries and the getters read them back. A Player that becomes current later does not refresh the
 * sets, so newer values have to come in through the setters.
 */
#include "analytics/variant/PresetProperty.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "analytics/variant/Constants.h"
#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;
using C = Constants;

namespace {

// The state behind all PresetProperty accessors. The start reason and the first-install flag sit
// outside the JSON members, so they appear in none of the returned sets.
struct Sets {
    OrderedJson base;
    OrderedJson device;
    OrderedJson deviceBase;
    OrderedJson screen;
    // Starts as an empty object, so a reader gets {} and not null before the first SetPresetData.
    OrderedJson presetData = OrderedJson::object();
    std::string startReason;
    bool isFirstInstall = false;
};

Sets Build() {
    // Without a current Player the sets are built from default facts, so early access works but
    // keeps those defaults until a setter replaces them.
    const platform::AppFacts facts =
        platform::Player::HasCurrent() ? platform::Player::Current().Facts() : platform::AppFacts{};
    Sets s;
    s.startReason = "";
    s.isFirstInstall = false;
    const auto network = PresetProperty::NetworkWord(facts.reachability);
    s.base = OrderedJson::object();
    s.base[C::KEY_SDK_TYPE] = facts.engineName;
    s.base[C::KEY_SDK_VERSION] = C::ZELTO_DB_VERSION;
    s.base[C::KEY_CLIENT_VERSION] = "";
    s.base[C::KEY_SIMULATOR] = false;
    s.base[C::KEY_NETWORK] = network;
    s.base[C::KEY_CARRIER] = "";
    s.base[C::KEY_SYSTEM_LANGUAGE] = facts.systemLanguage;
    // Read once here; no setter in this class updates it afterwards.
    s.base[C::KEY_ZONE_OFFSET] = PresetProperty::GetZoneOffset();
    s.base[C::KEY_CHANNEL] = "";
    s.base[C::KEY_OS_PLATFORM] = platform::ToString(facts.platform);
    s.device = OrderedJson::object();
    s.device[C::KEY_SDK_TYPE] = facts.engineName;
    s.device[C::KEY_SDK_VERSION] = C::ZELTO_DB_VERSION;
    s.device[C::KEY_CLIENT_VERSION] = "";
    s.device[C::KEY_DEVICE_ID] = "";
    s.device[C::KEY_OS_VERSION] = facts.operatingSystem;
    s.device[C::KEY_DEVICE_MODEL] = facts.deviceModel;
    // The graphics vendor serves as the first value; SetDeviceInfo replaces it with the brand.
    s.device[C::KEY_MANUFACTURER] = facts.graphicsDeviceVendor;
    s.deviceBase = OrderedJson::object();
    // From MB to GB: 8192 is stored as 8. SetDeviceInfo writes its memory size to the same key
    // unconverted, so its callers have to pass GB to keep the unit.
    s.deviceBase[C::KEY_RAM_CAPACITY] = facts.systemMemorySizeMB / 1024;
    s.deviceBase[C::KEY_CPU_MODEL] = facts.processorType;
    s.deviceBase[C::KEY_DISK_CAPACITY] = 0;
    s.deviceBase[C::KEY_DEVICE_NAME] = facts.deviceName;
    s.deviceBase[C::KEY_CPU_FREQUENCY] = 0;
    s.deviceBase[C::KEY_CPU_CORE_COUNT] = facts.processorCount;
    s.screen = OrderedJson::object();
    s.screen[C::KEY_SCREEN_HEIGHT] = facts.screenHeight;
    s.screen[C::KEY_SCREEN_WIDTH] = facts.screenWidth;
    return s;
}

Sets& S() {
    // Built once, on the first call; later calls return the same object by reference, which is how
    // the setters change it.
    static Sets sets = Build();
    return sets;
}

// A missing key and a value that is not a string both read as an empty text, so callers cannot
// tell them from a stored empty one.
std::string TextOf(const OrderedJson& set, const char* key) {
    auto it = set.find(key);
    if (it == set.end() || !it->is_string())
        return "";
    return it->get<std::string>();
}

// Accepts integers and fractions alike and gives 0 for a missing or non-numeric entry.
double NumberOf(const OrderedJson& set, const char* key) {
    auto it = set.find(key);
    return it != set.end() && it->is_number() ? it->get<double>() : 0.0;
}

// An empty value takes the key out altogether, so an ID that is not set is absent from the
// returned JSON instead of being an empty text.
void SetOrRemove(OrderedJson& set, const char* key, const std::string& value) {
    if (value.empty())
        set.erase(key);
    else
        set[key] = value;
}

}  // namespace

std::string PresetProperty::NetworkWord(platform::InternetReachability reachability) {
    switch (reachability) {
        case platform::InternetReachability::ReachableViaLocalAreaNetwork: return "wifi";
        case platform::InternetReachability::ReachableViaCarrierDataNetwork: return "carrier";
        case platform::InternetReachability::NotReachable: return "none";
    }
    // Reached for a value outside the three named cases.
    return "";
}

// Starts from a copy of the base set and lays the device set over it, so for a key in both, such
// as the client version, the device entry wins. The stored sets stay unchanged.
OrderedJson PresetProperty::SysProperty() {
    OrderedJson merged = S().base;
    for (auto it = S().device.begin(); it != S().device.end(); ++it) merged[it.key()] = it.value();
    return merged;
}
// This and the next three return copies; editing a result does not change the stored set.
OrderedJson PresetProperty::DeviceProperty() { return S().device; }
OrderedJson PresetProperty::DeviceBaseProperty() { return S().deviceBase; }
OrderedJson PresetProperty::ScreenProperty() { return S().screen; }
OrderedJson PresetProperty::PresetDataProperty() { return S().presetData; }

std::string PresetProperty::UserID() { return TextOf(S().base, C::KEY_USER_ID); }
void PresetProperty::SetUserID(const std::string& v) { SetOrRemove(S().base, C::KEY_USER_ID, v); }
std::string PresetProperty::AccountID() { return TextOf(S().base, C::KEY_ACCOUNT_ID); }
void PresetProperty::SetAccountID(const std::string& v) { SetOrRemove(S().base, C::KEY_ACCOUNT_ID, v); }
std::string PresetProperty::OpenID() { return TextOf(S().base, C::KEY_OPEN_ID); }
void PresetProperty::SetOpenID(const std::string& v) { SetOrRemove(S().base, C::KEY_OPEN_ID, v); }

std::int64_t PresetProperty::CurrentTimeIntervalSince1970() {
    // Makes sure the sets are built by the first time query; the result itself does not depend on
    // them.
    S();
    // The Player's clock is preferred, and the system clock stands in when there is no Player. The
    // result is in milliseconds, which the method's name does not say.
    if (platform::Player::HasCurrent())
        return platform::Player::Current().Clock().UtcNowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string PresetProperty::CurrentDeviceID() { return TextOf(S().device, C::KEY_DEVICE_ID); }
// Stored even when empty, so the key stays in the device set, unlike the three IDs above.
void PresetProperty::SetCurrentDeviceID(const std::string& v) { S().device[C::KEY_DEVICE_ID] = v; }
std::string PresetProperty::ChannelValue() { return TextOf(S().base, C::KEY_CHANNEL); }
void PresetProperty::SetChannelValue(const std::string& v) { S().base[C::KEY_CHANNEL] = v; }
std::string PresetProperty::NetworkStatusValue() { return TextOf(S().base, C::KEY_NETWORK); }
void PresetProperty::SetNetworkStatusValue(const std::string& v) { S().base[C::KEY_NETWORK] = v; }
std::string PresetProperty::LanguageValue() { return TextOf(S().base, C::KEY_SYSTEM_LANGUAGE); }
void PresetProperty::SetLanguageValue(const std::string& v) { S().base[C::KEY_SYSTEM_LANGUAGE] = v; }
std::string PresetProperty::SdkTypeValue() { return TextOf(S().base, C::KEY_SDK_TYPE); }
double PresetProperty::ScreenWidth() { return NumberOf(S().screen, C::KEY_SCREEN_WIDTH); }
double PresetProperty::ScreenHeight() { return NumberOf(S().screen, C::KEY_SCREEN_HEIGHT); }
// Rounds up and stores an integer, so 1079.2 becomes 1080 and ScreenWidth then reads 1080.0. The
// rounded value has to fit 64 bits.
void PresetProperty::SetScreenWidth(double v) {
    S().screen[C::KEY_SCREEN_WIDTH] = static_cast<std::int64_t>(std::ceil(v));
}
void PresetProperty::SetScreenHeight(double v) {
    S().screen[C::KEY_SCREEN_HEIGHT] = static_cast<std::int64_t>(std::ceil(v));
}
std::string PresetProperty::StartReasonValue() { return S().startReason; }
void PresetProperty::SetStartReasonValue(const std::string& v) { S().startReason = v; }
std::string PresetProperty::ClientVersion() { return TextOf(S().base, C::KEY_CLIENT_VERSION); }
// Written to both sets that carry the key. With only the base updated, SysProperty would still
// show the device set's old version.
void PresetProperty::SetClientVersion(const std::string& v) {
    S().base[C::KEY_CLIENT_VERSION] = v;
    S().device[C::KEY_CLIENT_VERSION] = v;
}

// Spreads its values over three sets: the platform name goes to base, the memory size to
// deviceBase and the rest to device. Nothing is checked, so an empty argument overwrites the
// earlier value.
void PresetProperty::SetDeviceInfo(const std::string& model, const std::string& brand,
                                   const std::string& platformName, const std::string& system,
                                   double memorySize) {
    S().base[C::KEY_OS_PLATFORM] = platformName;
    S().device[C::KEY_DEVICE_MODEL] = model;
    S().device[C::KEY_MANUFACTURER] = brand;
    S().device[C::KEY_OS_VERSION] = system;
    S().deviceBase[C::KEY_RAM_CAPACITY] = memorySize;
}

void PresetProperty::SetCPU(const std::string& type) { S().deviceBase[C::KEY_CPU_MODEL] = type; }
// Adds the entry or replaces the one already under that key.
void PresetProperty::SetPresetData(const std::string& key, const OrderedJson& value) {
    S().presetData[key] = value;
}

double PresetProperty::GetZoneOffset() {
    // Sets the C library's timezone variable from the environment before it is read.
    tzset();
    // timezone counts seconds west of UTC, hence the sign change: -28800 for UTC+8 gives 8.0, and
    // 18000 for UTC-5 gives -5.0.
    return -static_cast<double>(timezone) / 3600.0;
}

bool PresetProperty::IsFirstInstall() { return S().isFirstInstall; }
void PresetProperty::SetIsFirstInstall(bool v) { S().isFirstInstall = v; }

// Passes an empty text on as well, unlike the CPU, language and start reason updates below.
void PresetPropertyWarpper::UpdatePresetNetworkStatus(const std::string& networkType) {
    PresetProperty::SetNetworkStatusValue(networkType);
}
void PresetPropertyWarpper::UpdatePresetDeviceInfo(const std::string& model, const std::string& brand,
                                                   const std::string& platformName,
                                                   const std::string& system, double memorySize) {
    PresetProperty::SetDeviceInfo(model, brand, platformName, system, memorySize);
}
// Both sizes go through the setters that round up, so fractional window sizes are accepted.
void PresetPropertyWarpper::UpdatePersetWindowInfo(double screenWidth, double screenHeight) {
    PresetProperty::SetScreenWidth(screenWidth);
    PresetProperty::SetScreenHeight(screenHeight);
}
// An empty text means no news here: the value from the Player's facts or an earlier update stays.
void PresetPropertyWarpper::UpdateCPU(const std::string& type) {
    if (!type.empty())
        PresetProperty::SetCPU(type);
}
// The same rule as for the CPU, so a language once known is not blanked.
void PresetPropertyWarpper::UpdateSystemLanguage(const std::string& language) {
    if (!language.empty())
        PresetProperty::SetLanguageValue(language);
}
// Once a reason is set, this path can replace it but not clear it; SetStartReasonValue can do
// both.
void PresetPropertyWarpper::UpdateStartReason(const std::string& startReason) {
    if (!startReason.empty())
        PresetProperty::SetStartReasonValue(startReason);
}

}  // namespace Quorvel::Analytics
