#pragma once
// The network module ("quorvel.sdk.internal.network", level 900): carries
// the SDK modules' requests to the API gateway through its transport, an
// AndroidPlatformNetwork made on first use.
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/IPlatformNetwork.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class NetworkService final : public IRegisterNetwork {
public:
    // The single instance, created on first use; the core start-up hook
    // registers it.
    static const std::shared_ptr<NetworkService>& Main();

    std::string Identifier() const override { return ServiceIdentifier::Network; }
    int Level() const override { return ModuleLevel::Network; }
    // Makes the transport, calls its Init, logs "网络模块初始化成功".
    void Setup() override;
    // Hands both to the transport and returns at once. While the player
    // shuts down (platform::Player::ShuttingDown) nothing is sent: one Info
    // line "Request not sent, the player is shutting down: <METHOD> <path>",
    // and the callable is not called.
    void SendErased(std::shared_ptr<ZeltoRequestBase> request,
                    ErasedResultCallable callable) override;

private:
    NetworkService() = default;
    IPlatformNetwork& Core();

    std::once_flag coreOnce_;  // the transport is made once, by the first thread that asks
    std::shared_ptr<IPlatformNetwork> core_;
};

}  // namespace Quorvel::Sdk::Core
