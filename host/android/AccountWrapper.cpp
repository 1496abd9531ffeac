/*
 * Carries out the account SDK calls that script-side objects make by method name, using one
 * process-wide wrapper bound to the running player. Attach stores the player's dispatcher, log and
 * data folder, and the player's shutdown clears them again. Methods that need the player take a
 * copy of that binding through Current(), which throws when there is none. Authorization results
 * are posted to the dispatcher, while the guest id and analytics events go to files in the data
 * folder. One mutex guards both the binding and those files, and it isn't recursive, so it must be
 * free whenever Current() or a log helper is called.
 */
#include "host/android/AccountWrapper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/android/ClassNames.h"
#include "host/android/DeviceIdentifierFile.h"
#include "host/android/EngineCallbackCheck.h"
#include "host/android/UserCenterPage.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/UniqueFd.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace host::android {
namespace {

using platform::android::AndroidException;
using platform::android::AndroidProxy;

constexpr const char* kLogTag = "[ZeltoSdkWrapper4engine] ";
constexpr const char* kIllegalState = "java.lang.IllegalStateException";


}  // namespace

AccountWrapper& AccountWrapper::Instance() {
    static auto* wrapper = new AccountWrapper();  // lives until the process ends
    return *wrapper;
}

// Replaces any earlier binding. It has to run again for each new player, because the shutdown hook
// empties the binding.
void AccountWrapper::Attach(platform::Player& player) {
    {
        // The scope ends before the hook is registered, since the hook locks the same mutex.
        std::lock_guard lock(mutex_);
        bound_ = Bound{&player.MainThread(), &player.Log(), player.DataFolder()};
    }
    // Inside ~Player, before its dispatcher closes: nothing is posted to it later.
    shutdownHook_ = player.Scheduler().ShutdownToken().Register([this] {
        std::lock_guard lock(mutex_);
        bound_ = Bound{};
    });
}

// Returns a copy, so callers can go on without holding the mutex. A null dispatcher is the mark
// for "no player"; the pointers are borrowed from the player.
AccountWrapper::Bound AccountWrapper::Current() {
    std::lock_guard lock(mutex_);
    if (!bound_.dispatcher)
        throw AndroidException(kIllegalState, "ZeltoSdkWrapper4engine: no player runs");
    return bound_;
}

// Like Warning and Error, this locks mutex_ through Current(): calling it with the mutex held
// would deadlock, and without a player it throws.
void AccountWrapper::Info(const std::string& line) {
    Current().log->Log(kLogTag + line);
}
void AccountWrapper::Warning(const std::string& line) {
    Current().log->Warning(kLogTag + line);
}
void AccountWrapper::Error(const std::string& line) {
    Current().log->Error(kLogTag + line);
}

std::string AccountWrapper::GuestId() {
    const Bound bound = Current();
    std::string error;
    std::string id;
    {
        // Covers loading and creating together, so two threads can't each make a different id for
        // a missing file. It is released before Error() below locks again.
        std::lock_guard lock(mutex_);
        id = LoadOrCreateDeviceIdentifier(bound.dataFolder / kGuestIdFileName, error);
    }
    // A storage error isn't fatal: the id is still returned.
    if (!error.empty())
        Error("Cannot keep the guest id (" + error + "): a new one is used for this run");
    return id;
}

void AccountWrapper::Initialize() {
    Info("Initialize");
}

// The callback is checked before the player, so a bad one throws even when no player runs. Each
// posted function holds its own shared_ptr, which keeps the callback alive until it is answered.
void AccountWrapper::Authorize(int provider, const std::shared_ptr<AndroidProxy>& callback) {
    CheckCallback(callback, "Authorize");
    const Bound bound = Current();
    // Provider -1 is the guest login and the only one that succeeds. The id is fetched on the
    // calling thread, so file access happens before the answer is posted.
    if (provider == -1) {
        platform::OrderedJson answer = platform::OrderedJson::object();
        answer["guest_id"] = GuestId();
        answer["channel"] = "pc";
        bound.dispatcher->Post([callback, text = answer.dump()] {
            platform::android::InvokeChecked(*callback, "InvokeSuccessHandler",
                                             {platform::android::AndroidValue(text)});
        });
        return;
    }
    bound.dispatcher->Post([callback] {
        platform::android::InvokeChecked(
            *callback, "InvokeFailureHandler",
            {platform::android::AndroidValue(-1),
             platform::android::AndroidValue(std::string("当前平台暂不支持此账号提供商"))});
    });
}

void AccountWrapper::RegenerateGuestId() {
    const Bound bound = Current();
    try {
        // Unwinding releases this lock before the catch block runs, which is why Error() can be
        // used there.
        std::lock_guard lock(mutex_);
        platform::WriteFileAtomically(bound.dataFolder / kGuestIdFileName, platform::NewGuidN());
    } catch (const std::exception& e) {
        Error(std::string("Cannot write a new guest id: ") + e.what());
        return;
    }
    Info("RegenerateGuestId: a new guest id");
}

void AccountWrapper::EnableAnalysis(const std::string& json) {
    // Text that isn't a JSON object, or an endPoint that isn't a string, is logged as "(no
    // endpoint)" and isn't an error.
    const auto parsed = platform::TryParseJson(json);
    std::string endPoint;
    if (parsed && parsed->is_object()) {
        const auto it = parsed->find("endPoint");
        if (it != parsed->end() && it->is_string())
            endPoint = it->get<std::string>();
    }
    Info("EnableAnalysis: events go to " + (endPoint.empty() ? std::string("(no endpoint)") : endPoint));
}

void AccountWrapper::ReportAnalysisEvent(const std::string& name, const std::string& json) {
    const Bound bound = Current();
    platform::OrderedJson line = platform::OrderedJson::object();
    line["name"] = name;
    auto properties = platform::TryParseJson<platform::OrderedJson>(json);
    // Properties that don't parse are kept as plain text: name "login" with json "oops" gives
    // {"name":"login","properties":"oops"}.
    line["properties"] = properties ? std::move(*properties) : platform::OrderedJson(json);
    // A compact dump escapes line breaks inside strings, so each event stays on one line.
    const std::string text =
        line.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    const auto file = bound.dataFolder / kAnalyticsFileName;
    // O_APPEND places the write at the current end of the file; the 0600 mode matters only when
    // the file is created.
    platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd.Get() < 0 || ::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        const std::string why = std::strerror(errno);
        // Uses the copied log pointer because mutex_ is held here and Error() would lock it again.
        bound.log->Error(std::string(kLogTag) + "Cannot append the analytics event " + name + ": " + why);
    }
}

void AccountWrapper::ShowToast(const std::string& message) {
    Info("Toast: " + message);
}

void AccountWrapper::OpenConsumerService(const std::string&) {
    Warning("OpenConsumerService: there is no customer-service page on Linux");
}

bool AccountWrapper::OpenWeChatMiniGame(const std::string&) {
    Info("OpenWeChatMiniGame: there is no WeChat on Linux");
    return false;
}

// Binds each method name to a handler. The captured reference stays valid because the wrapper is
// never deleted, so a handler holds nothing of this object; OpenUserCenter bypasses the wrapper
// and starts the page directly.
AccountWrapper4engine::AccountWrapper4engine() : AndroidInstance(kAccountWrapper4engine) {
    auto& w = AccountWrapper::Instance();
    On("Initialize", [&w] { w.Initialize(); });
    On("Authorize", [&w](int provider, std::shared_ptr<AndroidProxy> callback) {
        w.Authorize(provider, callback);
    });
    On("RegenerateGuestId", [&w] { w.RegenerateGuestId(); });
    On("EnableAnalysis", [&w](const std::string& json) { w.EnableAnalysis(json); });
    On("ReportAnalysisEvent",
       [&w](const std::string& name, const std::string& json) { w.ReportAnalysisEvent(name, json); });
    On("ShowToast", [&w](const std::string& message) { w.ShowToast(message); });
    On("OpenConsumerService", [&w](const std::string& url) { w.OpenConsumerService(url); });
    On("OpenWeChatMiniGame", [&w](const std::string& json) { return w.OpenWeChatMiniGame(json); });
    On("OpenUserCenter", [](std::shared_ptr<AndroidProxy> page) { PlayUserCenterPage(std::move(page)); });
}

// Attaches before registering the factory, so objects made by it find a bound player.
void RegisterAccountClasses() {
    AccountWrapper::Instance().Attach(platform::Player::Current());
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        kAccountWrapper4engine, [] { return std::make_shared<AccountWrapper4engine>(); });
    RegisterUserCenterNotifyManager();
}

}  // namespace host::android
