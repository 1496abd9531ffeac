#pragma once
// The state behind the Linux core wrapper (ZeltoSdkWrapper4Engine): the SDK's
// key-value texts in SQLite, the device identifier, the device facts and the
// notification listener. One per process; every Android-side wrapper object
// forwards to it. Every member is safe to call from any thread (one lock; the
// store's error lines have their own, which an open ahead takes on its thread).
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/android/AndroidInvocable.h"
#include "platform/prefs/SqliteKeyValueStore.h"

namespace platform {
class Player;
}

namespace host::android {

class CoreWrapper {
public:
    static constexpr const char* kStorageFileName = "zelto_sdk_storage.sqlite";
    static constexpr const char* kDeviceIdFileName = "zelto_sdk_device_id";
    static constexpr const char* kDefaultAppName = "QuorvelShell";
    static constexpr const char* kDefaultPackageName = "com.quorvel.shell";

    static CoreWrapper& Instance();

    // Main thread, at start-up: binds to the player's data folder and takes
    // its app version and device model. A store or identifier of an earlier
    // player is dropped (reopened from the new data folder on next use); the
    // listener and the settings stay.
    void Attach(platform::Player& player);

    // Settings for DeviceInfos and CurrentLanguage.
    void SetAppName(std::string name);
    void SetPackageName(std::string name);
    std::string PackageName();
    // A language tag such as "zh-CN"; nullopt or empty: the process locale.
    void SetLanguage(std::optional<std::string> tag);

    // Main thread, at start-up, after Attach: opens the store on a thread of
    // its own, as Android loads an app's preferences when they are first
    // named; the first storage call waits for it. Its error lines are logged
    // at that call, as those of an open there. Nothing when the store is
    // open or opening; before Attach: std::logic_error.
    void OpenStorageAhead();

    // The SDK's key-value texts in <data>/zelto_sdk_storage.sqlite (0600).
    // A damaged file, a full disk or a read-only folder fails no call: the
    // store repairs or keeps values in memory, with one error line (see
    // SqliteKeyValueStore). Before Attach: std::logic_error.
    void StorageSet(const std::string& key,
                    const std::optional<std::string>& value);       // null deletes
    std::optional<std::string> StorageGet(const std::string& key);  // null when absent
    bool StorageHasKey(const std::string& key);
    void StorageDeleteKey(const std::string& key);

    // {"appName","appVersion","packageName","deviceModel"}, compact JSON.
    std::string DeviceInfos();
    // The set language, else the tag of the process locale.
    std::string CurrentLanguage();
    // Random id kept in <data>/zelto_sdk_device_id (0600), stable across runs.
    // When the file cannot be written, a new id serves this run (one error line).
    std::string DeviceUniqueIdentifier();

    // Keeps the listener (an AndroidProxy of kEngineListenerInterface);
    // null drops it. A later call replaces the listener.
    void SetupNotification(std::shared_ptr<platform::android::AndroidProxy> listener);
    bool HasListener();
    // Host side: posts an Android-side notification. The listener's
    // Post(identifier[, rawValue]) runs on the main thread when the next
    // frame drains the dispatcher. False (with a warning line) when no
    // listener is set or no player runs. Any thread.
    bool PostNotification(const std::string& identifier);
    bool PostNotification(const std::string& identifier, const std::string& rawValue);

private:
    CoreWrapper() = default;
    platform::SqliteKeyValueStore& Store();  // under mutex_
    std::unique_ptr<platform::SqliteKeyValueStore> OpenStore(
        const std::filesystem::path& folder);  // any thread, without mutex_
    // Runs f(Store()) under mutex_, then logs the store's error lines.
    template <class F>
    auto WithStore(F&& f);
    static void LogErrors(const std::vector<std::string>& lines);  // without mutex_
    std::filesystem::path DataFolder() const;                      // under mutex_
    bool Deliver(platform::android::AndroidArgs args);

    std::mutex mutex_;  // guards every field below; any thread
    std::optional<std::filesystem::path> dataFolder_;
    std::string appVersion_;
    std::string deviceModel_;
    std::string appName_ = kDefaultAppName;
    std::string packageName_ = kDefaultPackageName;
    std::optional<std::string> language_;
    std::unique_ptr<platform::SqliteKeyValueStore> store_;
    std::optional<std::string> deviceId_;
    std::shared_ptr<platform::android::AndroidProxy> listener_;

    std::mutex linesMutex_;  // guards storeErrors_ (an open ahead reports from its thread)
    std::vector<std::string> storeErrors_;  // the store's lines, logged after the lock
    // The open ahead, until the first storage call takes it (under mutex_).
    // Last member: it ends, with its thread, before the fields it writes.
    std::future<std::unique_ptr<platform::SqliteKeyValueStore>> opening_;
};

}  // namespace host::android
