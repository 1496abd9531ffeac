/*
 * Holds the fallbacks for bridge operations a platform does not override, and the process's one
 * bridge object. The fallbacks have no effect beyond a log line, a false or, for the login page, a
 * failure answer that keeps the caller from waiting.
 */
#include "sdk/account/NativeBridge.h"

#include "sdk/account/AccountErrors.h"
#include "sdk/account/AndroidBridge.h"
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

void IMoblieCarrierSdk::AccelerateLoginPage(Core::ResultCallable<MoblieCarrierAuthResult> callable) {
    const AccountSdkError error(-1, "当前平台暂不支持功能");
    Core::AnswerFailure(callable, error);
}

void INativeBridgeService::TryOpenMiniGame(const IMiniGameConfig&) {
    Logger::Warning("未实现小程序跳转接口，无法打开小程序。");
}

void INativeBridgeService::EnableAnalysis(const std::string&, const std::string&,
                                          const std::string&) {
    Logger::Info("未实现数据分析服务接口，无法启用数据分析功能。");
}

void INativeBridgeService::ReportAnalysisEvent(const std::string&, const std::string&) {
    Logger::Info("未实现数据分析服务接口，无法上报数据分析事件。");
}

void INativeBridgeService::ContinueAuthorizeProcess(const std::string&) {
    Logger::Warning("继续授权流程失败，未实现接口方法");
}

bool INativeBridgeService::HasService(const std::string&) {
    return false;
}

INativeBridgeService& NativeBridge::Instance() {
    // The object is never deleted, so no destructor runs at exit while other static objects might
    // still use the bridge.
    static auto* bridge = new AndroidBridge();  // lives until the process ends
    return *bridge;
}

}  // namespace Quorvel::Sdk::Account
