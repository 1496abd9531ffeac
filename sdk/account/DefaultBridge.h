#pragma once
// The bridge for platforms without the Android side (complete, not selected
// on Android): the guest identity is a GUID kept in the SDK storage under
// "{AppID}-{Target}_GuestId" (the device id until regenerated), channel
// "pc"; nothing else of the phone is there.
#include <memory>
#include <string>

#include "sdk/account/NativeBridge.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class DefaultBridge final : public INativeBridgeService {
public:
    void Initialize() override;
    // The guest option: {"guest_id", "channel": "pc"}; others fail with
    // (-1, "当前平台暂不支持此登录").
    void Authorize(const ILoginOptions& options,
                   Core::ResultCallable<ProviderAuthorizePtr> callable) override;
    // Fails with (-1, "当前平台暂不支持此账号提供商").
    void Authorize(AccountProviders providers,
                   Core::ResultCallable<ProviderAuthorizePtr> callable) override;
    void RegenerateGuestId() override;
    // Error line "当前平台不支持打开客服服务", then throws std::logic_error.
    void OpenConsumerService(const std::string& url) override;
    // Info "Toast: <message>".
    void Toast(const std::string& message) override;

    const std::string& GuestId() const { return guestId_; }

private:
    std::string GuestIdKey() const;

    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterNativePlatformInfo> platformInfo_;
    std::shared_ptr<Core::IRegisterDataStorage> dataStorage_;
    std::string guestId_;
};

}  // namespace Quorvel::Sdk::Account
