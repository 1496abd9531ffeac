#pragma once
// The mini-game account client's public facade: login through the
// mini-program platform, logout, the debug-log switch. Login throws
// std::logic_error "[ZeltoMiniGameSdk] 未初始化核心包模块" until the SDK's
// set-up has run. Main thread.
#include <memory>

#include "sdk/account/minigame/InnerAccount.h"
#include "sdk/account/minigame/MiniGameCallables.h"

namespace Quorvel::Sdk::MiniGame {

class ZeltoMiniGameSdk {
public:
    ZeltoMiniGameSdk() = delete;

    static bool DebugLog();
    static void SetDebugLog(bool enable);

    static void Login(const LoginCallable& callable);
    static void Logout();

    // The client's module, made once; a mini-game variant registers it in
    // place of the account module.
    static const std::shared_ptr<InnerAccount>& Account();
};

}  // namespace Quorvel::Sdk::MiniGame
