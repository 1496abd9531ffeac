/*
 * Implements the bridge between the SDK core and its host in two variants. The base class bodies
 * answer storage and device questions from the engine's current player; AndroidServiceKit
 * overrides them by forwarding each call to Android objects, while DefaultServiceKit overrides
 * only logging and the information object and inherits the rest. Callers reach the Android variant
 * through NativePlatformKit::Service(). Both kits make their information object lazily, under
 * their own mutex, and keep it for later calls.
 */
#include "sdk/core/PlatformKit.h"

#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Core {

using platform::android::AndroidObject;

namespace {

platform::PreferenceStore& Prefs() {
    return platform::Player::Current().Prefs();
}

// Tag "Net" with content "ok" gives "Net: ok"; an empty tag gives just "ok", without a leading
// colon.
std::string Line(const std::string& tag, const std::string& content) {
    return tag.empty() ? content : tag + ": " + content;
}

}  // namespace

// ---- default bodies -------------------------------------------------------

void IPlatformServiceKit::StorageSet(const std::string& key, const std::string& value) {
    Prefs().SetString(key, value);
    Prefs().Save();
}

std::optional<std::string> IPlatformServiceKit::StorageGet(const std::string& key,
                                                           const std::string& defaultValue) {
    std::string text = Prefs().GetString(key, defaultValue);
    // A stored empty text counts as missing: with default "en", a stored "" comes back as "en".
    // The returned optional therefore always holds a value here, unlike in the Android kit.
    return text.empty() ? defaultValue : text;
}

bool IPlatformServiceKit::StorageHasKey(const std::string& key) {
    return Prefs().HasKey(key);
}

void IPlatformServiceKit::StorageDeleteKey(const std::string& key) {
    Prefs().DeleteKey(key);
}

// The engine has no product name, application id or device id of its own;
// those defaults are empty.
std::string IRegisterNativePlatformInfo::AppName() {
    return "";
}
std::string IRegisterNativePlatformInfo::AppVersion() {
    // Without a current player the answer is empty, so this can be asked before the engine has
    // one.
    return platform::Player::HasCurrent() ? platform::Player::Current().Facts().appVersion : "";
}
std::string IRegisterNativePlatformInfo::PackageName() {
    return "";
}
std::string IRegisterNativePlatformInfo::DeivceUniqueIdentifier() {
    return "";
}
std::string IRegisterNativePlatformInfo::DeviceModel() {
    return platform::Player::HasCurrent() ? platform::Player::Current().Facts().deviceModel : "";
}
PlatformLanguage IRegisterNativePlatformInfo::CurrentLanguage() {
    return PlatformLanguage::English;
}

// ---- NativePlatformKit ----------------------------------------------------

IPlatformServiceKit& NativePlatformKit::Service() {
    // Initialization of a local static runs once even when several threads arrive together. If the
    // constructor throws, the static stays uninitialized and the next call tries again.
    static auto* kit = new AndroidServiceKit();  // lives until the process ends
    return *kit;
}

// ---- AndroidPlatformInfo --------------------------------------------------

AndroidPlatformInfo::AndroidPlatformInfo()
    : PlatformInfo(kZeltoSdkWrapper4EngineClass), DeviceInfo(platform::Json::object()) {
    // PlatformInfo was already made in the initializer list, so a failure to create it leaves the
    // constructor; only reading and parsing are caught here. DeviceInfo starts as an empty object
    // and is replaced only after the check below, so a failed read leaves Member a valid object to
    // search.
    try {
        auto infos = platform::ParseJson(PlatformInfo.Call<std::string>("DeviceInfos"));
        // A text such as [1] is valid JSON but has no named members; throwing sends it down the
        // same logged path as a text that cannot be parsed.
        if (!infos.is_object())
            throw std::invalid_argument("DeviceInfos is not a JSON object");
        DeviceInfo = std::move(infos);
    } catch (...) {
        Logger::Error("AndroidPlatformInfo - DeviceInfos cannot be read - " +
                      ExceptionMessage(std::current_exception()));
    }
}

std::string AndroidPlatformInfo::Member(const char* name) const {
    auto it = DeviceInfo.find(name);
    if (it == DeviceInfo.end() || it->is_null())
        return "";
    // Texts are returned without JSON quotes, which dump would add. Other values become their JSON
    // form: the number 12 gives "12", true gives "true".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string AndroidPlatformInfo::DeivceUniqueIdentifier() {
    return PlatformInfo.Call<std::string>("DeivceUniqueIdentifier");
}

PlatformLanguage AndroidPlatformInfo::CurrentLanguage() {
    return LanguageFromTag(PlatformInfo.Call<std::optional<std::string>>("CurrentLanguage"));
}

PlatformLanguage AndroidPlatformInfo::LanguageFromTag(const std::optional<std::string>& tag) {
    if (!tag)
        return PlatformLanguage::English;
    if (*tag == "zh" || *tag == "zh-CN")
        return PlatformLanguage::Chinese;
    if (*tag == "zh-HK" || *tag == "zh-TW")
        return PlatformLanguage::ChineseTraditional;
    // Other Chinese tags land here too, for example "zh-SG" or "zh-Hant", because no prefix is
    // compared.
    return PlatformLanguage::English;
}

// ---- AndroidServiceKit ----------------------------------------------------

AndroidServiceKit::AndroidServiceKit()
    : LogService(kLogger4EngineClass),
      BasicService(kZeltoSdkWrapper4EngineClass),
      NotificationHelper(std::make_shared<AndroidNotificationHelper>()) {
    // Must come after the members are made, since the call needs both the wrapper and the
    // listener. The kit keeps its own reference to the listener for as long as it lives.
    platform::android::AndroidArgs args;
    args.emplace_back(NotificationHelper);
    BasicService.CallWith("SetupNotification", args);
}

void AndroidServiceKit::EnableLog(bool enable) {
    LogService.Call("EnableLog", enable);
}

void AndroidServiceKit::LogInfo(const std::string& tag, const std::string& content) {
    LogService.Call("LogInfo", tag, content);
}

void AndroidServiceKit::LogWarning(const std::string& tag, const std::string& content) {
    LogService.Call("LogWarning", tag, content);
}

void AndroidServiceKit::LogError(const std::string& tag, const std::string& content) {
    LogService.Call("LogError", tag, content);
}

std::shared_ptr<IRegisterNativePlatformInfo> AndroidServiceKit::GetNativeInfo() {
    // Held while the object is built, so threads that arrive together wait and share one instance.
    // If construction throws, nativeInfo_ stays null and the next call tries again; an unreadable
    // "DeviceInfos" does not throw, so that object is kept with its empty values.
    std::lock_guard lock(nativeInfoMutex_);
    if (!nativeInfo_)
        nativeInfo_ = std::make_shared<AndroidPlatformInfo>();
    return nativeInfo_;
}

void AndroidServiceKit::StorageSet(const std::string& key, const std::string& value) {
    BasicService.Call("StorageSet", key, value);
}

std::optional<std::string> AndroidServiceKit::StorageGet(const std::string& key,
                                                         const std::string& defaultValue) {
    try {
        // The default is not passed to the Android side, so callers must handle an empty optional:
        // with default "en", a null answer gives no value, and only a throwing call gives "en".
        // The other storage calls of this kit let errors through.
        return BasicService.Call<std::optional<std::string>>("StorageGet", key);
    } catch (...) {
        Logger::Error(ExceptionMessage(std::current_exception()));
        return defaultValue;
    }
}

bool AndroidServiceKit::StorageHasKey(const std::string& key) {
    return BasicService.Call<bool>("StorageHasKey", key);
}

void AndroidServiceKit::StorageDeleteKey(const std::string& key) {
    BasicService.Call("StorageDeleteKey", key);
}

// ---- DefaultServiceKit ----------------------------------------------------

void DefaultServiceKit::LogInfo(const std::string& tag, const std::string& content) {
    // The engine log takes a single text, so the tag is joined in front. EnableLog keeps its empty
    // base body in this kit, so it does not switch these lines off.
    platform::Player::Current().Log().Log(Line(tag, content));
}

void DefaultServiceKit::LogWarning(const std::string& tag, const std::string& content) {
    platform::Player::Current().Log().Warning(Line(tag, content));
}

void DefaultServiceKit::LogError(const std::string& tag, const std::string& content) {
    platform::Player::Current().Log().Error(Line(tag, content));
}

std::shared_ptr<IRegisterNativePlatformInfo> DefaultServiceKit::GetNativeInfo() {
    std::lock_guard lock(nativeInfoMutex_);
    // DefaultPlatformInfo stores no facts: AppVersion and DeviceModel ask the current player at
    // each call, so making it early fixes nothing in place.
    if (!nativeInfo_)
        nativeInfo_ = std::make_shared<DefaultPlatformInfo>();
    return nativeInfo_;
}

}  // namespace Quorvel::Sdk::Core
