/*
 * Bridges the play-time countdown and the health dialogs between C++ and an Android object. Calls
 * without a result pass through CallSide, which turns a missing object or an exception into a log
 * line; answers come back as notifications that the constructor routes to the Handle methods.
 * Countdown actions wait in two members and dialog actions in a map under a fresh GUID, and each
 * is taken out before it runs, so it fires at most once per registration.
 */
#include "sdk/player_services/compliance/PlatformService.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "sdk/player_services/compliance/ComplianceLogger.h"

namespace Quorvel::Sdk::Compliance {

namespace {
// Passes when no Player exists, so use without an engine player is not stopped; with NDEBUG
// defined the assert vanishes and nothing is checked.
void CheckMainThread() {
    assert(!platform::Player::HasCurrent() || platform::Player::Current().MainThread().IsMainThread());
}

// A payload of another type, or a null C string, becomes empty text, which ParseSeconds rejects
// and HandleOk finds under no key.
std::string PayloadText(const Core::NotificationPayload& payload) {
    if (const auto* s = std::any_cast<std::string>(&payload))
        return *s;
    if (const auto* c = std::any_cast<const char*>(&payload); c && *c)
        return *c;
    return "";
}
}  // namespace

// Checks the form by hand first, since strtoll alone would read "12abc" as 12. So " +15 " gives
// 15, while "-" and "1 5" fail; out is untouched on failure.
bool ParseSeconds(const std::string& text, int& out) {
    const std::string trimmed = platform::TrimAscii(text);
    if (trimmed.empty())
        return false;
    std::size_t at = trimmed[0] == '+' || trimmed[0] == '-' ? 1 : 0;
    if (at == trimmed.size())
        return false;
    for (std::size_t i = at; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9')
            return false;
    }
    // strtoll never clears errno, so a stale ERANGE would reject a good number.
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), nullptr, 10);
    // errno covers only overflow of long long, so the int range is tested too: "2147483648"
    // converts without error but is one above INT_MAX.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return false;
    out = static_cast<int>(value);
    return true;
}

ComplianceForAndroid::ComplianceForAndroid() {
    try {
        AndroidObj = std::make_unique<platform::android::AndroidObject>(kComplianceWrapperClass);
    } catch (const std::exception& e) {
        // The object stays null and construction still succeeds; later calls then log or return 0
        // instead of throwing.
        Logger::Error(std::string("合规模块创建原生对象失败 - ") + e.what());
    }
    auto& center = Core::NotificationCenter::Default();
    center.AddObserver(observer_, kTimeUpNotification, [this](const Core::NotificationPayload&) { HandleTimeUp(); });
    center.AddObserver(observer_, kTimeLeftNotification,
                       [this](const Core::NotificationPayload& p) { HandleTimeLeft(PayloadText(p)); });
    center.AddObserver(observer_, kOnOkNotification,
                       [this](const Core::NotificationPayload& p) { HandleOk(PayloadText(p)); });
}

template <class... A>
void ComplianceForAndroid::CallSide(const char* method, A&&... args) {
    if (!AndroidObj) {
        Logger::Error(std::string("合规模块原生对象不存在 - ") + method);
        return;
    }
    try {
        AndroidObj->Call(method, std::forward<A>(args)...);
    } catch (const std::exception& e) {
        Logger::Error(std::string(method) + " 调用失败 - " + e.what());
    }
}

void ComplianceForAndroid::StartupAntiAddictionCountdown(int seconds, std::function<void()> timeUp,
                                                         std::function<void(int)> timeLeft) {
    CheckMainThread();
    Logger::Info(platform::Format("启动或更新防沉迷计时器, 秒数: {0}", seconds));
    // Stored before the Android call, so a notification that follows it finds the new pair; any
    // earlier pair is replaced.
    OnAntiAddictionTimeUp = std::move(timeUp);
    OnAntiAddictionTimeLeft = std::move(timeLeft);
    CallSide("UpdateCountdown4Compliance", seconds);
}

void ComplianceForAndroid::StopAntiAddictionCountdown() {
    CheckMainThread();
    Logger::Info("停止防沉迷计时器");
    CallSide("UpdateCountdown4Compliance", -1);
}

void ComplianceForAndroid::ResetComplianceWarning() { CallSide("ResetWarning4Compliance"); }

void ComplianceForAndroid::OpenAlertUI(const std::string& title, const std::string& content,
                                       const std::string& buttonText, std::function<void()> onOk) {
    CheckMainThread();
    const std::string key = platform::NewGuidD();
    // The key goes to Android and selects the action when OnOk brings it back, so several dialogs
    // can each keep their own.
    OnOkAction[key] = std::move(onOk);
    CallSide("ShowComplianceDialog", title, content, buttonText, key);
}

int ComplianceForAndroid::GetCurrentTimerSeconds() {
    if (!AndroidObj)
        return 0;
    try {
        return AndroidObj->Call<int>("GetCountdown4Compliance");
    } catch (const std::exception& e) {
        Logger::Error(std::string("GetCountdown4Compliance 调用失败 - ") + e.what());
        return 0;
    }
}

void ComplianceForAndroid::HandleTimeUp() {
    CheckMainThread();
    // Moved out and cleared before the call, because the action may start a new countdown, whose
    // stored action must not be wiped afterwards.
    auto action = std::move(OnAntiAddictionTimeUp);
    OnAntiAddictionTimeUp = nullptr;
    if (action)
        action();
}

void ComplianceForAndroid::HandleTimeLeft(const std::string& text) {
    CheckMainThread();
    Logger::Info(platform::Format("防沉迷计时剩余秒数: {0}", text));
    int seconds = 0;
    if (!ParseSeconds(text, seconds)) {
        Logger::Warning(platform::Format("防沉迷计时剩余秒数转换失败, leftSec: {0}", text));
        return;
    }
    // Taken only after the text has parsed, so a malformed notification leaves the action waiting.
    // One valid notification uses it up until StartupAntiAddictionCountdown stores another.
    auto action = std::move(OnAntiAddictionTimeLeft);
    OnAntiAddictionTimeLeft = nullptr;
    if (action)
        action(seconds);
}

void ComplianceForAndroid::HandleOk(const std::string& key) {
    CheckMainThread();
    const auto it = OnOkAction.find(key);
    if (it == OnOkAction.end())
        return;
    auto action = std::move(it->second);
    // Erased before the call, so a repeated notification finds nothing and the action may itself
    // open another dialog.
    OnOkAction.erase(it);
    if (action)
        action();
}

}  // namespace Quorvel::Sdk::Compliance
