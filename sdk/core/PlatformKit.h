#pragma once
// The platform kit: the SDK core's one way to the host platform (log sink,
// key-value texts, device facts, the Android notification listener).
// NativePlatformKit::Service() is the kit of the process, an
// AndroidServiceKit that forwards to the Android-side core wrapper classes.
//
// No lock around the calls: every call runs on the caller's thread, and the
// Android side serializes its storage and logging itself (only the lazily
// made device-information module is guarded).
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/android/AndroidObject.h"
#include "platform/base/Json.h"
#include "sdk/core/AndroidNotificationHelper.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

inline constexpr const char* kLogger4EngineClass =
    "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
inline constexpr const char* kZeltoSdkWrapper4EngineClass =
    "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";

class IPlatformServiceKit {
public:
    virtual ~IPlatformServiceKit() = default;

    virtual void EnableLog(bool /*enable*/) {}
    virtual void LogInfo(const std::string& tag, const std::string& content) = 0;
    virtual void LogWarning(const std::string& tag, const std::string& content) = 0;
    virtual void LogError(const std::string& tag, const std::string& content) = 0;
    virtual std::shared_ptr<IRegisterNativePlatformInfo> GetNativeInfo() = 0;
    // Defaults: the engine's preference store (set saves at once).
    virtual void StorageSet(const std::string& key, const std::string& value);
    // Default: the stored text, or defaultValue when it is missing or empty.
    virtual std::optional<std::string> StorageGet(const std::string& key,
                                                  const std::string& defaultValue);
    virtual bool StorageHasKey(const std::string& key);
    virtual void StorageDeleteKey(const std::string& key);
};

class NativePlatformKit {
public:
    // The kit of the process, created on first use (an AndroidServiceKit):
    // the Android-side classes must be registered by then.
    static IPlatformServiceKit& Service();
};

// Device facts from the Android side's "DeviceInfos" (read once, when made),
// the device id and language asked at every read.
class AndroidPlatformInfo final : public IRegisterNativePlatformInfo {
public:
    // Creates its own core wrapper object and reads "DeviceInfos"; a text
    // that cannot be read gives empty values and one core Error line.
    AndroidPlatformInfo();

    std::string Identifier() const override { return ServiceIdentifier::NativePlatformInfo; }
    int Level() const override { return ModuleLevel::NativePlatformInfo; }
    void Setup() override {}

    std::string AppName() override { return Member("appName"); }
    std::string AppVersion() override { return Member("appVersion"); }
    std::string PackageName() override { return Member("packageName"); }
    std::string DeviceModel() override { return Member("deviceModel"); }
    std::string DeivceUniqueIdentifier() override;
    PlatformLanguage CurrentLanguage() override;

    // "zh", "zh-CN" -> Chinese; "zh-HK", "zh-TW" -> ChineseTraditional;
    // anything else (null included) -> English. Exact, case-sensitive.
    static PlatformLanguage LanguageFromTag(const std::optional<std::string>& tag);

private:
    std::string Member(const char* name) const;

    platform::android::AndroidObject PlatformInfo;
    platform::Json DeviceInfo;  // written once by the constructor
};

class AndroidServiceKit final : public IPlatformServiceKit {
public:
    // Creates Logger4Engine, then ZeltoSdkWrapper4Engine, then the listener,
    // and hands the listener to "SetupNotification". Android-side errors
    // reach the caller.
    AndroidServiceKit();

    void EnableLog(bool enable) override;
    void LogInfo(const std::string& tag, const std::string& content) override;
    void LogWarning(const std::string& tag, const std::string& content) override;
    void LogError(const std::string& tag, const std::string& content) override;
    // This kit's AndroidPlatformInfo, made on the first call.
    std::shared_ptr<IRegisterNativePlatformInfo> GetNativeInfo() override;
    void StorageSet(const std::string& key, const std::string& value) override;
    // What the Android side answers (null or empty as they come);
    // defaultValue only when the call throws, after a core Error line.
    std::optional<std::string> StorageGet(const std::string& key,
                                          const std::string& defaultValue) override;
    bool StorageHasKey(const std::string& key) override;
    void StorageDeleteKey(const std::string& key) override;

private:
    std::mutex nativeInfoMutex_;  // guards nativeInfo_ (first use from any thread)
    std::shared_ptr<AndroidPlatformInfo> nativeInfo_;
    platform::android::AndroidObject LogService;
    platform::android::AndroidObject BasicService;
    std::shared_ptr<AndroidNotificationHelper> NotificationHelper;
};

// Facts from the engine alone, for a platform without the Android side.
class DefaultPlatformInfo final : public IRegisterNativePlatformInfo {
public:
    std::string Identifier() const override { return ServiceIdentifier::NativePlatformInfo; }
    int Level() const override { return ModuleLevel::NativePlatformInfo; }
    void Setup() override {}
};

// Engine log lines and the engine's preference store.
class DefaultServiceKit final : public IPlatformServiceKit {
public:
    void LogInfo(const std::string& tag, const std::string& content) override;
    void LogWarning(const std::string& tag, const std::string& content) override;
    void LogError(const std::string& tag, const std::string& content) override;
    std::shared_ptr<IRegisterNativePlatformInfo> GetNativeInfo() override;

private:
    std::mutex nativeInfoMutex_;  // guards nativeInfo_
    std::shared_ptr<DefaultPlatformInfo> nativeInfo_;
};

}  // namespace Quorvel::Sdk::Core
