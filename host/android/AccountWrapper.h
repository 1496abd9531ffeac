#pragma once
// Linux implementation of the account SDK's wrapper,
// com.quorvel.sdk.enginewrapper.ZeltoSdkWrapper4engine. Every object
// forwards to the process-wide AccountWrapper, attached to the current
// Player by RegisterAccountClasses. Any thread; callbacks are answered once,
// posted to the Player's dispatcher (never inside the call that caused
// them); a null callback or one of another interface throws
// AndroidException, as does a call while no player runs.
//   Initialize()                      one log line
//   Authorize(provider, callback)     -1: {"guest_id", "channel": "pc"};
//                                     others: failure (-1, "当前平台暂不支持此账号提供商")
//   RegenerateGuestId()               a new guest id, written at once
//   EnableAnalysis(json)              one log line naming only the endpoint
//   ReportAnalysisEvent(name, json)   a line {"name", "properties"} appended
//                                     to <data>/account_analytics.jsonl (0600)
//   ShowToast(message)                one log line
//   OpenConsumerService(url)          one warning, nothing opened
//   OpenWeChatMiniGame(json) -> false one log line
//   OpenUserCenter(page)              plays the user-centre page
//                                     (host/android/UserCenterPage.h)
// The one-click and WeChat modules are not provided on Linux.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/android/AndroidInvocable.h"
#include "platform/engine/Cancellation.h"

namespace platform {
class Dispatcher;
class EngineLog;
class Player;
}  // namespace platform

namespace host::android {

class AccountWrapper {
public:
    static constexpr const char* kGuestIdFileName = "zelto_account_guest_id";
    static constexpr const char* kAnalyticsFileName = "account_analytics.jsonl";

    static AccountWrapper& Instance();

    // Main thread: binds to the player's dispatcher, log and data folder until
    // it shuts down.
    void Attach(platform::Player& player);

    void Initialize();
    void Authorize(int provider, const std::shared_ptr<platform::android::AndroidProxy>& callback);
    void RegenerateGuestId();
    void EnableAnalysis(const std::string& json);
    void ReportAnalysisEvent(const std::string& name, const std::string& json);
    void ShowToast(const std::string& message);
    void OpenConsumerService(const std::string& url);
    bool OpenWeChatMiniGame(const std::string& json);

    // The guest id in <data>/zelto_account_guest_id (made when missing).
    std::string GuestId();

private:
    AccountWrapper() = default;
    struct Bound {
        platform::Dispatcher* dispatcher = nullptr;
        platform::EngineLog* log = nullptr;
        std::filesystem::path dataFolder;
    };
    Bound Current();  // throws AndroidException when no player runs
    void Info(const std::string& line);
    void Warning(const std::string& line);
    void Error(const std::string& line);

    std::mutex mutex_;  // guards bound_ and the files (any thread)
    Bound bound_;
    platform::CancellationRegistration shutdownHook_;  // main thread
};

class AccountWrapper4engine : public platform::android::AndroidInstance {
public:
    AccountWrapper4engine();
};

// Registers the account wrapper and attaches it to the current Player. The
// player calls it after RegisterCoreClasses(); tests after each restart.
// Main thread; throws std::logic_error when no Player runs.
void RegisterAccountClasses();

}  // namespace host::android
