/*
 * Holds the state that the Android-side wrapper objects share and guards it with mutex_. Attach
 * comes first, because opening the store and loading the identifier both need its data folder.
 * Storage calls go through WithStore, which takes the store opened ahead or opens it on first use,
 * runs the operation under the lock and logs the collected error lines after releasing it.
 * Notifications go through Deliver, which copies the listener under the lock and queues the call
 * for the main thread. Where both locks are held, mutex_ is taken before linesMutex_.
 */
#include "host/android/CoreWrapper.h"

#include <iostream>
#include <stdexcept>
#include <system_error>

#include "host/android/DeviceIdentifierFile.h"
#include "host/android/LanguageTag.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/Json.h"
#include "platform/engine/Player.h"

namespace host::android {
namespace {

constexpr const char* kLogTag = "[ZeltoSdkWrapper4Engine] ";

}  // namespace

CoreWrapper& CoreWrapper::Instance() {
    static CoreWrapper wrapper;
    return wrapper;
}

void CoreWrapper::Attach(platform::Player& player) {
    std::lock_guard lock(mutex_);
    dataFolder_ = player.DataFolder();
    appVersion_ = player.Facts().appVersion;
    deviceModel_ = player.Facts().deviceModel;
    if (opening_.valid()) {
        // The opening thread takes linesMutex_ but not mutex_, so it can finish while this call
        // holds mutex_. It must end before the lines are cleared, or it could still add one about
        // the former folder.
        opening_.wait();  // an open of the earlier data folder: dropped, with its lines
        opening_ = {};
        std::lock_guard linesLock(linesMutex_);
        storeErrors_.clear();
    }
    store_.reset();
    deviceId_.reset();
}

void CoreWrapper::OpenStorageAhead() {
    std::lock_guard lock(mutex_);
    if (store_ || opening_.valid()) {
        return;
    }
    // The folder is read here, under mutex_, and handed over as a copy, because the new thread may
    // not read the guarded fields. A missing Attach thus throws to this caller and not inside the
    // future.
    opening_ = std::async(std::launch::async,
                          [this, folder = DataFolder()] { return OpenStore(folder); });
}

void CoreWrapper::SetAppName(std::string name) {
    std::lock_guard lock(mutex_);
    appName_ = std::move(name);
}

void CoreWrapper::SetPackageName(std::string name) {
    std::lock_guard lock(mutex_);
    packageName_ = std::move(name);
}

std::string CoreWrapper::PackageName() {
    std::lock_guard lock(mutex_);
    return packageName_;
}

void CoreWrapper::SetLanguage(std::optional<std::string> tag) {
    std::lock_guard lock(mutex_);
    language_ = std::move(tag);
}

std::filesystem::path CoreWrapper::DataFolder() const {
    if (!dataFolder_)
        throw std::logic_error("the core wrapper is not attached to a player");
    return *dataFolder_;
}

std::unique_ptr<platform::SqliteKeyValueStore> CoreWrapper::OpenStore(
    const std::filesystem::path& folder) {
    std::error_code ec;  // a folder that cannot be made shows in the store's line
    std::filesystem::create_directories(folder, ec);
    return std::make_unique<platform::SqliteKeyValueStore>(
        folder / kStorageFileName, "kv", [this](const std::string& line) {
            // The store can report from within a WithStore call that already holds mutex_, so
            // taking that lock here would lock it twice on one thread.
            std::lock_guard lock(linesMutex_);
            storeErrors_.push_back(line);
        });
}

platform::SqliteKeyValueStore& CoreWrapper::Store() {
    if (!store_) {
        // get() waits for the opening thread and leaves opening_ invalid, so the future is used
        // once and later calls find store_ set. If that open threw, the exception surfaces here
        // and the next call opens the store itself.
        store_ = opening_.valid() ? opening_.get() : OpenStore(DataFolder());
    }
    return *store_;
}

template <class F>
auto CoreWrapper::WithStore(F&& f) {
    std::vector<std::string> errors;
    // The inner lambda is there for its scope: both locks are released when it returns, before
    // LogErrors writes to the log. r cannot be void, so f has to return a value even where the
    // caller ignores it.
    auto result = [&] {
        std::lock_guard lock(mutex_);
        auto r = f(Store());
        std::lock_guard linesLock(linesMutex_);
        errors.swap(storeErrors_);
        return r;
    }();
    LogErrors(errors);
    return result;
}

void CoreWrapper::LogErrors(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (platform::Player::HasCurrent()) {
            platform::Player::Current().Log().Error(kLogTag + line);
        } else {
            std::cerr << kLogTag << line << std::endl;
        }
    }
}

void CoreWrapper::StorageSet(const std::string& key, const std::optional<std::string>& value) {
    WithStore([&](platform::SqliteKeyValueStore& store) {
        return value ? store.Set(key, *value) : store.Delete(key);
    });
}

std::optional<std::string> CoreWrapper::StorageGet(const std::string& key) {
    return WithStore([&](platform::SqliteKeyValueStore& store) { return store.Get(key); });
}

bool CoreWrapper::StorageHasKey(const std::string& key) {
    return WithStore([&](platform::SqliteKeyValueStore& store) { return store.Has(key); });
}

void CoreWrapper::StorageDeleteKey(const std::string& key) {
    WithStore([&](platform::SqliteKeyValueStore& store) { return store.Delete(key); });
}

std::string CoreWrapper::DeviceInfos() {
    platform::OrderedJson infos;
    {
        std::lock_guard lock(mutex_);
        infos["appName"] = appName_;
        infos["appVersion"] = appVersion_;
        infos["packageName"] = packageName_;
        infos["deviceModel"] = deviceModel_;
    }
    // Bytes that are not valid UTF-8 are replaced, where dump's default handling would throw.
    return infos.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

std::string CoreWrapper::CurrentLanguage() {
    {
        std::lock_guard lock(mutex_);
        if (language_ && !language_->empty())
            return *language_;
    }
    return LanguageTagFromLocale(ProcessMessagesLocale());
}

std::string CoreWrapper::DeviceUniqueIdentifier() {
    std::string error;
    std::string id;
    {
        std::lock_guard lock(mutex_);
        // Later calls find deviceId_ set and leave error empty, so a failed write is logged once
        // and the same id is returned until the next Attach.
        if (!deviceId_)
            deviceId_ = LoadOrCreateDeviceIdentifier(DataFolder() / kDeviceIdFileName, error);
        id = *deviceId_;
    }
    if (!error.empty())
        LogErrors(
            {"Cannot keep the device identifier (" + error + "): a new one is used for this run"});
    return id;
}

void CoreWrapper::SetupNotification(std::shared_ptr<platform::android::AndroidProxy> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

bool CoreWrapper::HasListener() {
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

bool CoreWrapper::PostNotification(const std::string& identifier) {
    return Deliver({identifier});
}

bool CoreWrapper::PostNotification(const std::string& identifier, const std::string& rawValue) {
    return Deliver({identifier, rawValue});
}

bool CoreWrapper::Deliver(platform::android::AndroidArgs args) {
    std::shared_ptr<platform::android::AndroidProxy> listener;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the listener alive and lets the lock go before any logging or posting. A
        // SetupNotification after this point does not redirect the queued call, which still goes
        // to the listener copied here.
        listener = listener_;
    }
    if (!platform::Player::HasCurrent())
        return false;
    auto& player = platform::Player::Current();
    const std::string identifier = args.front().As<std::string>();
    if (!listener) {
        player.Log().Warning(std::string(kLogTag) + "no notification listener, dropped " +
                             identifier);
        return false;
    }
    player.MainThread().Post([listener, args = std::move(args), identifier] {
        try {
            platform::android::InvokeChecked(*listener, "Post", args);
        } catch (const std::exception& e) {
            platform::Player::Current().Log().Error(std::string(kLogTag) + "listener Post(" +
                                                    identifier + ") failed: " + e.what());
        }
    });
    return true;
}

}  // namespace host::android
