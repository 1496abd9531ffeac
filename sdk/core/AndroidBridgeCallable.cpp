/*
 * Non-template helpers behind the callback object: they keep exceptions of actions and logging
 * inside, and recognise failures caused by the player's shutdown.
 */
#include "sdk/core/AndroidBridgeCallable.h"

#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Core::detail {

void RunLogged(const char* prefix, const std::function<void()>& action) noexcept {
    try {
        action();
    } catch (...) {
        LogActionError(prefix, std::current_exception());
    }
}

void InfoLogged(const std::string& line) noexcept {
    try {
        Logger::Info(line);
    } catch (...) {
        // The log sink failed; the answer still goes on.
    }
}

bool EndedByShutdown(int code) noexcept {
    // Both conditions count: code -8 while the player is still running stays an ordinary failure
    // and reaches the actions.
    return code == kAndroidShutDownCode && platform::Player::ShuttingDown();
}

}  // namespace Quorvel::Sdk::Core::detail
