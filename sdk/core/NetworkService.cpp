#include "sdk/core/NetworkService.h"

#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "sdk/core/AndroidPlatformNetwork.h"
#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Core {

const std::shared_ptr<NetworkService>& NetworkService::Main() {
    static const auto* main =
        new std::shared_ptr<NetworkService>(new NetworkService());  // lives until the process ends
    return *main;
}

IPlatformNetwork& NetworkService::Core() {
    std::call_once(coreOnce_, [this] { core_ = std::make_shared<AndroidPlatformNetwork>(); });
    return *core_;
}

void NetworkService::Setup() {
    Core().Init();
    Logger::Info("网络模块初始化成功");
}

void NetworkService::SendErased(std::shared_ptr<ZeltoRequestBase> request,
                                ErasedResultCallable callable) {
    if (request && platform::Player::ShuttingDown()) {
        // On the way out: the answer could not be used, so nothing is sent
        // and the callable is not called.
        Logger::Info("Request not sent, the player is shutting down: " +
                     platform::ToUpperAscii(request->Method()) + " /" + request->Version() +
                     request->Path());
        return;
    }
    Core().Send(std::move(request), std::move(callable));
}

}  // namespace Quorvel::Sdk::Core
