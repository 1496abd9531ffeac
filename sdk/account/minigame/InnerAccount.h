#pragma once
// The mini-game client's module: the same identifier and level as the
// account module ("quorvel.sdk.internal.account.service", 110), so a
// mini-game variant registers it instead (nothing here does). It keeps the
// SDK server's token the platform login gave, sealed in the SDK storage
// under InnerTokenStorageKey, checks the account's limits, refreshes the
// token for the transport's 401 rule and hands the game a revoke object
// in a deletion's cooling-off period.
//
// Decisions: every Login is answered once; a 401 on the limit check
// forgets the token and restarts the platform login, at most once per
// Login (the next 401 forgets it again and fails with AccountError 401); RefreshInnerToken without a token fails at once
// with 401 and sends nothing. Main thread (answers arrive there).
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "sdk/account/minigame/MiniGameCallables.h"
#include "sdk/account/minigame/MiniGameModels.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::MiniGame {

class InnerAccount final : public Core::IRegisterAccountService {
public:
    static constexpr const char* InnerTokenStorageKey = "ZeltoSdk_MiniGame_InnerToken";

    std::string Identifier() const override { return Core::ServiceIdentifier::AccountService; }
    int Level() const override { return Core::ModuleLevel::AccountService; }
    // The bridge's set-up, then the stored token (a plain one is sealed again).
    void Setup() override;

    Core::Event<>& OnLoginEvent() override { return onLogin_; }
    Core::Event<>& OnLogoutEvent() override { return onLogout_; }
    std::shared_ptr<const Core::IModelInnerToken> InnerToken() const override { return _innerToken; }
    std::shared_ptr<const Core::IModelProfile> Profile() const override { return _userProfile; }
    void RefreshInnerToken(Core::ResultCallable<> callable) override;
    // _extraData itself; nothing fills it.
    std::shared_ptr<platform::Json> ExtraData() const override { return _extraData; }

    void Login(const LoginCallable& callable);
    // Token and profile forgotten, the stored token deleted, the event.
    void Logout();
    // The same without the event.
    void InnerLogout();

private:
    // `restarts`: how many more times a 401 may restart the platform login.
    void Login(const LoginCallable& callable, int restarts);
    void VerifyLimitInnerToken(const LoginCallable& callable, int restarts);
    void OnLimitStatus(const LoginInfoModel& model, const LoginCallable& callable, int restarts);
    void SetToken(std::shared_ptr<InnerAccessToken> token);
    void Forget();
    std::shared_ptr<Core::IRegisterDataStorage> Storage() const;

    std::shared_ptr<InnerAccessToken> _innerToken;  // null: none
    UserProfilePtr _userProfile;                    // the last successful limit check's
    const std::shared_ptr<platform::Json> _extraData =
        std::make_shared<platform::Json>(platform::Json::object());
    Core::Event<> onLogin_;
    Core::Event<> onLogout_;
};

}  // namespace Quorvel::Sdk::MiniGame
