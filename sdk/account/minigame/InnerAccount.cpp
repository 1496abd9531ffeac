/*
 * Runs a login as a chain: take the inner token from memory or the platform, check the account's
 * limits with it, then give the game an access token, a failure or a revoke object. Setup goes
 * first so that a stored token can spare the platform login. SetToken and Forget keep the token in
 * memory and in storage in step. The answer handlers capture this, so the module has to outlive
 * the requests it sends.
 */
#include "sdk/account/minigame/InnerAccount.h"

#include "platform/base/Format.h"
#include "sdk/account/SealedTokenStore.h"
#include "sdk/account/minigame/CoreBridgeImpl.h"
#include "sdk/account/minigame/MiniGameLogger.h"
#include "sdk/core/JsonCodec.h"

namespace Quorvel::Sdk::MiniGame {
namespace {

// A limit check's 401 may restart the platform login once per Login.
constexpr int kLoginRestarts = 1;

std::string ErrorText(const Core::ServiceError& error) {
    return platform::Format("{0} {1}", error.Code(), error.Message());
}

}  // namespace

std::shared_ptr<Core::IRegisterDataStorage> InnerAccount::Storage() const {
    // Callers test the result for null; without a storage module the token lives in memory only.
    return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
        Core::ServiceIdentifier::DataStorage);
}

void InnerAccount::Setup() {
    // A platform that is not ready is only logged, so the stored token is still read and can serve
    // the limit check and the refresh.
    CoreBridgeImpl::Initialize();
    if (const auto storage = Storage()) {
        const auto stored = Account::ReadStoredToken(*storage, InnerTokenStorageKey);
        if (stored.kind == Account::StoredToken::Kind::Sealed ||
            stored.kind == Account::StoredToken::Kind::Plain) {
            try {
                // Conversion comes first: a record that fails to convert throws before _innerToken
                // is touched.
                auto token = std::make_shared<InnerAccessToken>(stored.object.get<InnerAccessToken>());
                if (stored.kind == Account::StoredToken::Kind::Plain)
                    SetToken(token);  // sealed from now on
                // A sealed token needs this assignment; for a plain one SetToken has already set
                // the same object.
                _innerToken = std::move(token);
            } catch (const std::exception&) {
                Logger::Warning("读取小游戏令牌失败：存储的令牌格式不正确");
            }
        } else if (stored.kind == Account::StoredToken::Kind::Unopened) {
            Logger::Warning("读取小游戏令牌失败：存储的令牌无法解密");
        }
    }
    Logger::Info("小游戏平台-账号模块初始化成功");
}

void InnerAccount::SetToken(std::shared_ptr<InnerAccessToken> token) {
    // The token must not be null, since it is dereferenced for encoding below. QuickFlag is not
    // encoded, so it is lost across a restart.
    _innerToken = std::move(token);
    if (const auto storage = Storage())
        Account::WriteStoredToken(*storage, InnerTokenStorageKey, Core::EncodeJson(*_innerToken));
}

void InnerAccount::Forget() {
    _innerToken.reset();
    _userProfile.reset();
    if (const auto storage = Storage())
        storage->DeleteKey(InnerTokenStorageKey);
}

void InnerAccount::Login(const LoginCallable& callable) {
    // A public Login starts with the full allowance; the 401 handler passes on a smaller one.
    Login(callable, kLoginRestarts);
}

void InnerAccount::Login(const LoginCallable& callable, int restarts) {
    if (_innerToken) {
        Logger::Info("小游戏平台已有登录态，直接验证账号限制逻辑");
        // Set before the check because the request is built from this token.
        _innerToken->QuickFlag = true;
        VerifyLimitInnerToken(callable, restarts);
        return;
    }
    Logger::Info("小游戏平台无登录态，发起小游戏平台登录流程");
    CoreBridgeImpl::Login(Core::ResultCallable<InnerAccessTokenPtr>(
        [this, callable, restarts](const InnerAccessTokenPtr& token) {
            // An empty token counts as a failure; if stored, it would send the next Login straight
            // to the limit check with nothing usable.
            if (!token || token->TokenValue.empty()) {
                const Core::ServiceError empty(-1, "服务端返回数据为空");
                Logger::Error("小游戏平台登录失败, error: " + ErrorText(empty));
                callable.InvokeFailure(AccountErrorExtensions::ToAccountError(empty));
                return;
            }
            Logger::Info("小游戏平台登录成功");
            // The answer points to a const token, so a copy is needed to set QuickFlag here and in
            // later logins.
            auto fresh = std::make_shared<InnerAccessToken>(*token);
            fresh->QuickFlag = false;
            // Has to come before the check, which reads _innerToken.
            SetToken(std::move(fresh));
            VerifyLimitInnerToken(callable, restarts);
        },
        [callable](const Core::ServiceError& error) {
            Logger::Error("小游戏平台登录失败, error: " + ErrorText(error));
            // A platform failure ends the login whatever its code; only a 401 from the limit check
            // restarts it.
            callable.InvokeFailure(AccountErrorExtensions::ToAccountError(error));
        }));
}

void InnerAccount::VerifyLimitInnerToken(const LoginCallable& callable, int restarts) {
    if (!_innerToken) {
        // A logout while the game held the revoke object.
        callable.InvokeFailure(std::make_shared<const AccountError>(
            AccountError::InnerTokenHasExpiredCode, "登录令牌已过期"));
        return;
    }
    CoreBridgeImpl::VerifyLimit(*_innerToken, Core::ResultCallable<LoginInfoModelPtr>(
        [this, callable, restarts](const LoginInfoModelPtr& model) {
            if (!model) {
                const Core::ServiceError empty(-1, "服务端返回数据为空");
                Logger::Error("小游戏平台登录验证账号限制失败, error: " + ErrorText(empty));
                callable.InvokeFailure(AccountErrorExtensions::ToAccountError(empty));
                return;
            }
            OnLimitStatus(*model, callable, restarts);
        },
        [this, callable, restarts](const Core::ServiceError& error) {
            if (error.Code() == AccountError::InnerTokenHasExpiredCode) {
                Logger::Warning("内部授权令牌已过期，尝试重新登录完整流程");
                // Forgetting comes before the restart: with the token still set, Login would check
                // the same expired token again.
                Forget();
                // On the first 401 restarts is 1, so Login runs again with 0 and goes to the
                // platform. A second 401 finds 0 and falls through to the failure below, which
                // stops the loop.
                if (restarts > 0) {
                    Login(callable, restarts - 1);
                    return;
                }
            }
            Logger::Error("小游戏平台登录验证账号限制失败, error: " + ErrorText(error));
            callable.InvokeFailure(AccountErrorExtensions::ToAccountError(error));
        }));
}

void InnerAccount::OnLimitStatus(const LoginInfoModel& model, const LoginCallable& callable,
                                 int restarts) {
    switch (model.StatusLimit()) {
        case VerifyLimitType::Success:
            Logger::Info("账号登录成功");
            // Kept before the game's action and the login event run, so both can already read
            // Profile(). The game receives a separate object with the same values.
            _userProfile = model.Profile();
            callable.InvokeSuccess(model.OAuth2Token(), model.Profile());
            onLogin_.Raise();
            return;
        case VerifyLimitType::InFreezeTimeLimited:
            Logger::Error("该账号处在注销冷静期, 转交外部处理");
            // The helper gets a copy of the callable and the remaining restarts, so a revoke
            // continues this login rather than starting one with a new allowance. No failure is
            // reported here; the login stays open until the game uses the helper.
            callable.InvokeFreezeTime(std::make_shared<RevokeFreezeTimeHelper>(
                model.StatusMessage, callable,
                [this, restarts](const LoginCallable& c) { VerifyLimitInnerToken(c, restarts); }));
            return;
        case VerifyLimitType::IPAllowLimited:
            Logger::Error("账号登录失败，当前 IP 被限制登录");
            break;
        case VerifyLimitType::InBanned:
            Logger::Error("账号登录失败，该账号已被封停");
            break;
        // Takes Failed, WhitelistLimited and codes StatusLimit does not know.
        default:
            Logger::Error("账号登录失败，账号被限制登录");
            break;
    }
    // Uses the raw code, not the enum: an unknown 3000 is handled as Failed above, yet the game
    // still receives 3000.
    callable.InvokeFailure(std::make_shared<const AccountError>(model.StatusCode, model.StatusMessage));
}

void InnerAccount::RefreshInnerToken(Core::ResultCallable<> callable) {
    if (!_innerToken) {
        Core::AnswerFailure(callable, *AccountErrorExtensions::ToAccountError(Core::ServiceError(
                                          AccountError::InnerTokenHasExpiredCode, "登录令牌已过期")));
        return;
    }
    CoreBridgeImpl::RefreshInnerToken(*_innerToken, Core::ResultCallable<InnerAccessTokenPtr>(
        [this, callable](const InnerAccessTokenPtr& token) {
            if (!token || token->TokenValue.empty()) {
                const Core::ServiceError empty(-1, "服务端返回数据为空");
                Logger::Error("小游戏平台刷新 Token 失败, error: " + ErrorText(empty));
                Core::AnswerFailure(callable, *AccountErrorExtensions::ToAccountError(empty));
                return;
            }
            Logger::Info("小游戏平台刷新 Token 成功");
            // Stored before the answer, so a success handler that reads InnerToken() gets the new
            // token.
            SetToken(std::make_shared<InnerAccessToken>(*token));
            Core::AnswerSuccess(callable);
            onLogin_.Raise();
        },
        [callable](const Core::ServiceError& error) {
            // A failed refresh leaves the old token in memory and storage, even on a 401.
            Logger::Error("小游戏平台刷新 Token 失败, error: " + ErrorText(error));
            Core::AnswerFailure(callable, *AccountErrorExtensions::ToAccountError(error));
        }));
}

void InnerAccount::Logout() {
    // The token is gone before the event, so listeners see a signed-out module.
    InnerLogout();
    onLogout_.Raise();
}

void InnerAccount::InnerLogout() {
    Forget();
}

}  // namespace Quorvel::Sdk::MiniGame
