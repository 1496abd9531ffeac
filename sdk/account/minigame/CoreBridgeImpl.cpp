/*
 * Passes platform calls to one shared platform object and server calls to the registered network
 * module. SetPlatform has to come before Initialize, because installing a platform clears the
 * ready flag and a successful Initialize sets it; Login is refused until then. The token refresh,
 * the limit check and the revoke look at neither the flag nor the platform.
 */
#include "sdk/account/minigame/CoreBridgeImpl.h"

#include "sdk/account/AccountSend.h"
#include "sdk/account/minigame/MiniGameLogger.h"
#include "sdk/account/minigame/MiniGameRequests.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::MiniGame {
namespace {

constexpr const char* kUnsupported = "当前平台不支持小游戏 SDK 功能";

// isSdkIniting turns true only after this platform's Initialize returned true, which lets Login
// use the pointer without a null check.
struct PlatformState {
    std::shared_ptr<IMiniGamePlatform> platform;
    bool isSdkIniting = false;  // set once the platform is ready
};

// Main thread.
PlatformState& State() {
    static PlatformState state;
    return state;
}

std::shared_ptr<Core::IRegisterNetwork> Network() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
}

}  // namespace

void CoreBridgeImpl::SetPlatform(std::shared_ptr<IMiniGamePlatform> platform) {
    // Both fields are replaced together, so readiness cannot carry over from the previous
    // platform.
    State() = PlatformState{std::move(platform), false};
}

void CoreBridgeImpl::Initialize() {
    auto& state = State();
    // A null platform and one that answers false end in the same log line and leave the flag as it
    // was.
    if (state.platform && state.platform->Initialize()) {
        state.isSdkIniting = true;
        return;
    }
    Logger::Error(kUnsupported);
}

void CoreBridgeImpl::Login(Core::ResultCallable<InnerAccessTokenPtr> callable) {
    auto& state = State();
    if (!state.isSdkIniting) {
        Logger::Error(kUnsupported);
        Core::AnswerFailure(callable, Core::ServiceError(-1, "当前环境不支持小游戏平台登录"));
        return;
    }
    state.platform->Login(std::move(callable));
}

void CoreBridgeImpl::ExecuteZeltoLoginFromServer(const std::string&,
                                                 Core::ResultCallable<InnerAccessTokenPtr> callable) {
    Logger::Info("发起 ZeltoAccount 服务器登录请求");
    Core::AnswerFailure(callable, Core::ServiceError(-1, "当前平台不支持小游戏平台登录"));
}

void CoreBridgeImpl::RefreshInnerToken(const InnerAccessToken& token,
                                       Core::ResultCallable<InnerAccessTokenPtr> callable) {
    Logger::Info("发起 ZeltoAccount 服务器刷新 Token 请求");
    Account::SendAccountRequest<InnerAccessTokenPtr>(
        Network(), std::make_shared<PostRefreshTokenRequest>(token), std::move(callable));
}

void CoreBridgeImpl::VerifyLimit(const InnerAccessToken& token,
                                 Core::ResultCallable<LoginInfoModelPtr> callable) {
    Logger::Info("发起小游戏平台账号限制验证请求");
    // The account's status travels in the model's StatusCode, so a delivered answer is not yet a
    // successful login; InnerAccount::OnLimitStatus decides that.
    Account::SendAccountRequest<LoginInfoModelPtr>(
        Network(), std::make_shared<PostVerifyLimitRequest>(token), std::move(callable));
}

void CoreBridgeImpl::RevokeFreezeTime(Core::ResultCallable<Core::ZeltoVoid> callable) {
    Logger::Info("发起小游戏平台撤销冷静期请求");
    Account::SendAccountRequest<Core::ZeltoVoid>(
        Network(), std::make_shared<PostRevokeFreezeTimeRequest>(), std::move(callable));
}

}  // namespace Quorvel::Sdk::MiniGame
