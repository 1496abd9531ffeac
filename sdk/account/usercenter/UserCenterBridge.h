#pragma once
// The user centre's bridges (other classes than the account module's of
// the same names): NativeBridge holds the process's one bridge, always the
// AndroidBridge, made on first use; DefaultBridge (for platforms without
// the page) only toasts, and nothing selects it here. Main thread.
#include <memory>

#include "platform/android/AndroidObject.h"
#include "sdk/account/usercenter/AndroidUserCenterHandlerImpl.h"
#include "sdk/account/usercenter/UserCenterObserver.h"

namespace Quorvel::Sdk::Account {
class ToastUI;
}

namespace Quorvel::Sdk::UserCenter {

class INativeBridgeService {
public:
    virtual ~INativeBridgeService() = default;
    virtual void OpenUserCenter(UserCenterObserverPtr observer) = 0;
};

class NativeBridge {
public:
    static INativeBridgeService& Instance();
};

// Before the SDK's set-up only an error line; otherwise the observer goes
// to the common handler and the wrapper opens the page with the proxy.
// The wrapper, the proxy, the notify manager and the handler are made on
// the first opening that passes and live for the process.
class AndroidBridge final : public INativeBridgeService {
public:
    static constexpr const char* kWrapperClass = "com.quorvel.sdk.enginewrapper.ZeltoSdkWrapper4engine";

    void OpenUserCenter(UserCenterObserverPtr observer) override;
    // Null before the first opening.
    AndroidUserCenterHandlerImpl* Handler() const { return _AndroidUserCenterHandlerImpl.get(); }

private:
    std::unique_ptr<platform::android::AndroidObject> _AndroidObject;
    std::shared_ptr<AndroidUserCenterHandlerImpl> _AndroidUserCenterHandlerImpl;
};

class DefaultBridge final : public INativeBridgeService {
public:
    DefaultBridge();
    explicit DefaultBridge(std::shared_ptr<Account::ToastUI> toast) : toast_(std::move(toast)) {}
    void OpenUserCenter(UserCenterObserverPtr observer) override;

private:
    std::shared_ptr<Account::ToastUI> toast_;
};

}  // namespace Quorvel::Sdk::UserCenter
