#pragma once
// The mini-game client's bridge to its platform and to the SDK's server.
// The server calls (limit check, token refresh, revoke) go through the
// network module found at every use. The platform login needs a
// mini-program platform (IMiniGamePlatform); this system has none, so
// Initialize only logs "当前平台不支持小游戏 SDK 功能" and Login fails at
// once with (-1, "当前环境不支持小游戏平台登录") instead of never answering.
// Main thread.
#include <memory>
#include <string>

#include "sdk/account/minigame/MiniGameModels.h"

namespace Quorvel::Sdk::MiniGame {

// A mini-program platform: readiness and its login, which answers the SDK
// server's token (or the failure). Tests give one.
class IMiniGamePlatform {
public:
    virtual ~IMiniGamePlatform() = default;
    // True when the platform is ready for logins.
    virtual bool Initialize() = 0;
    virtual void Login(Core::ResultCallable<InnerAccessTokenPtr> callable) = 0;
};

class CoreBridgeImpl {
public:
    CoreBridgeImpl() = delete;

    // The platform from now on (null: none, the default). Resets readiness.
    static void SetPlatform(std::shared_ptr<IMiniGamePlatform> platform);

    static void Initialize();
    static void Login(Core::ResultCallable<InnerAccessTokenPtr> callable);
    // Not reachable: fails with (-1, "当前平台不支持小游戏平台登录").
    static void ExecuteZeltoLoginFromServer(const std::string& code,
                                            Core::ResultCallable<InnerAccessTokenPtr> callable);
    static void RefreshInnerToken(const InnerAccessToken& token,
                                  Core::ResultCallable<InnerAccessTokenPtr> callable);
    static void VerifyLimit(const InnerAccessToken& token,
                            Core::ResultCallable<LoginInfoModelPtr> callable);
    static void RevokeFreezeTime(Core::ResultCallable<Core::ZeltoVoid> callable);
};

}  // namespace Quorvel::Sdk::MiniGame
