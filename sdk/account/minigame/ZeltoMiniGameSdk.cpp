/*
 * Forwards static calls to one shared InnerAccount and to the Logger's switch, holding back a
 * login until set-up is done.
 */
#include "sdk/account/minigame/ZeltoMiniGameSdk.h"

#include <stdexcept>

#include "sdk/account/minigame/MiniGameLogger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::MiniGame {

bool ZeltoMiniGameSdk::DebugLog() {
    return Logger::Enable();
}

void ZeltoMiniGameSdk::SetDebugLog(bool enable) {
    Logger::SetEnable(enable);
}

const std::shared_ptr<InnerAccount>& ZeltoMiniGameSdk::Account() {
    // Made on the first call and kept, so login and logout act on the same account state.
    static const auto account = std::make_shared<InnerAccount>();
    return account;
}

void ZeltoMiniGameSdk::Login(const LoginCallable& callable) {
    if (!Core::ModuleRegister::Service().SetupDone())
        throw std::logic_error("[ZeltoMiniGameSdk] 未初始化核心包模块");
    Account()->Login(callable);
}

// Unlike Login, this does not ask whether set-up is done.
void ZeltoMiniGameSdk::Logout() {
    Account()->Logout();
}

}  // namespace Quorvel::Sdk::MiniGame
