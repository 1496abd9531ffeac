/*
 * Drives a page proxy through a fixed series of calls, in a coroutine on the main thread.
 * PlayUserCenterPage checks the proxy on the caller's thread and posts the coroutine; the
 * coroutine asks for a profile refresh and then watches a process-wide answer store. The notify
 * manager's handlers fill that store from whatever thread calls them, so its mutex is the only
 * link between the two sides.
 */
#include "host/android/UserCenterPage.h"

#include <functional>
#include <map>
#include <mutex>

#include "host/android/CoreWrapper.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/SecretMasking.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"

namespace host::android {
namespace {

using platform::android::AndroidException;
using platform::android::AndroidProxy;
using platform::android::AndroidValue;

constexpr const char* kPageTag = "[UserCenterPage] ";
constexpr const char* kNotifyTag = "[UserCenterNotifyManager] ";
constexpr const char* kProfileCallbackId = "page-1";
constexpr double kAnswerLimitMs = 10000;

struct AnswerStore {
    std::mutex mutex;  // guards answers (any thread)
    std::map<std::string, UserCenterAnswer> answers;
};

AnswerStore& Store() {
    static auto* store = new AnswerStore();  // lives until the process ends
    return *store;
}

// Drops the line when no player is current, so the notify manager's handlers also work without
// one.
void Log(const std::string& tag, const std::string& line) {
    if (platform::Player::HasCurrent())
        platform::Player::Current().Log().Log(tag + line);
}

// Logs the method name only; the caller decides how much of the result may be shown.
AndroidValue CallPage(AndroidProxy& page, const std::string& method, platform::android::AndroidArgs args = {}) {
    Log(kPageTag, "calls " + method);
    return platform::android::InvokeChecked(page, method, args);
}

// The proxy is taken by value so that the coroutine frame owns it across suspensions, after the
// posted lambda is gone.
platform::Task<void> Play(std::shared_ptr<AndroidProxy> page) {
    CoreWrapper::Instance().PostNotification("kUserCenterOpenMessage");
    co_await platform::NextFrame();  // the notification is delivered before the page's calls
    const auto url = CallPage(*page, "GetUrl");
    // As<std::string> is asked only of a value that is not null; a null URL is logged as an empty
    // address.
    const std::string address = url.Kind() == platform::android::AndroidValueKind::Null ? "" : url.As<std::string>();
    Log(kPageTag, "loads " + address);
    const auto token = CallPage(*page, "GetCurrentTokenValue");
    Log(kPageTag, std::string("session token ") +
                      (token.Kind() == platform::android::AndroidValueKind::Null ? "none" : "received"));
    const auto config = CallPage(*page, "GetWebConfig");
    Log(kPageTag, "page configuration " +
                      platform::SecretMasking::MaskJsonText(
                          config.Kind() == platform::android::AndroidValueKind::Null ? "" : config.As<std::string>()));
    co_await platform::NextFrame();

    CallPage(*page, "UpdateUserProfile", {AndroidValue(std::string(kProfileCallbackId))});
    // Unscaled time: a request made at 2500 ms gives up at 12500 ms, and Logout and the close
    // message still follow.
    const double until = platform::Player::Current().UnscaledTimeMs() + kAnswerLimitMs;
    // A named condition: GCC 12 destroys a lambda temporary of a co_await twice.
    std::function<bool()> answered = [until] {
        return UserCenterAnswers::Find(kProfileCallbackId).has_value() ||
               platform::Player::Current().UnscaledTimeMs() >= until;
    };
    co_await platform::WaitUntil(answered);
    // Looked up again because the wait also ends at the deadline, when there may be no answer.
    const auto answer = UserCenterAnswers::Find(kProfileCallbackId);
    Log(kPageTag, std::string("profile refresh ") + (!answer ? "unanswered" : answer->success ? "succeeded" : "failed"));

    CallPage(*page, "Logout");
    co_await platform::NextFrame();
    CoreWrapper::Instance().PostNotification("kUserCenterCloseMessage");
}

}  // namespace

void UserCenterAnswers::Add(const std::string& callbackId, UserCenterAnswer answer) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    store.answers[callbackId] = std::move(answer);
}

std::optional<UserCenterAnswer> UserCenterAnswers::Find(const std::string& callbackId) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    const auto it = store.answers.find(callbackId);
    if (it == store.answers.end())
        return std::nullopt;
    // Copied while the lock is held, so the caller keeps no reference into a map that another
    // thread may change.
    return it->second;
}

void UserCenterAnswers::Clear() {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    store.answers.clear();
}

UserCenterNotifyManager::UserCenterNotifyManager() : AndroidInstance(kUserCenterNotifyManager) {
    On("onSuccess", [](const std::string& callbackId, const std::string& data) {
        // Only the id is logged on success; the data goes to the store alone.
        Log(kNotifyTag, "onSuccess " + callbackId);
        UserCenterAnswers::Add(callbackId, UserCenterAnswer{true, data, 0, ""});
    });
    On("onFailure", [](const std::string& callbackId, int code, const std::string& message) {
        Log(kNotifyTag, "onFailure " + callbackId + ": " + std::to_string(code) + " " + message);
        UserCenterAnswers::Add(callbackId, UserCenterAnswer{false, "", code, message});
    });
}

void PlayUserCenterPage(std::shared_ptr<AndroidProxy> page) {
    // Checked before posting, so the exception reaches the caller of OpenUserCenter and not the
    // main thread's dispatcher.
    if (!page || page->InterfaceName() != kUserCenterInterface)
        throw AndroidException(platform::android::java::kIllegalArgument,
                               std::string("OpenUserCenter expects a proxy of ") + kUserCenterInterface);
    if (!platform::Player::HasCurrent())
        throw AndroidException("java.lang.IllegalStateException", "OpenUserCenter: no player runs");
    // The lambda shares ownership of the proxy until Play has its own copy.
    platform::Player::Current().MainThread().Post([page] { platform::Spawn(Play(page)); });
}

void RegisterUserCenterNotifyManager() {
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        kUserCenterNotifyManager, [] { return std::make_shared<UserCenterNotifyManager>(); });
}

}  // namespace host::android
