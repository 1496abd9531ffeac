/*
 * Opens the user-centre page through the Android wrapper, building the Android objects on demand
 * and reusing them for later openings. The fallback bridge only shows a toast.
 */
#include "sdk/account/usercenter/UserCenterBridge.h"

#include "sdk/account/ui/ToastUI.h"
#include "sdk/account/usercenter/UserCenterLogger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::UserCenter {

INativeBridgeService& NativeBridge::Instance() {
    static AndroidBridge bridge;
    return bridge;
}

void AndroidBridge::OpenUserCenter(UserCenterObserverPtr observer) {
    if (!Core::ModuleRegister::Service().SetupDone()) {
        Logger::Error("SDK 尚未初始化完成，请检查");
        return;
    }
    try {
        // The handler is assigned last, so if either construction throws it stays null and the
        // next opening builds both again; a non-null handler therefore implies a non-null wrapper.
        if (!_AndroidUserCenterHandlerImpl) {
            _AndroidObject = std::make_unique<platform::android::AndroidObject>(kWrapperClass);
            _AndroidUserCenterHandlerImpl = std::make_shared<AndroidUserCenterHandlerImpl>();
        }
        // Set before the call, so that the page's open notification reaches this opening's
        // observer.
        _AndroidUserCenterHandlerImpl->Common().SetObserver(std::move(observer));
        _AndroidObject->Call("OpenUserCenter", _AndroidUserCenterHandlerImpl);
    } catch (const std::exception& e) {
        Logger::Error(std::string("Android 端个人中心处理模块异常，请检查: ") + e.what());
    }
}

DefaultBridge::DefaultBridge() : toast_(std::make_shared<Account::ToastUI>()) {}

void DefaultBridge::OpenUserCenter(UserCenterObserverPtr) {
    toast_->Show("当前平台暂不支持个人中心功能", 1.0f, Account::ToastStyle::Normal);
    Logger::Warning("OpenUserCenter not implemented in DefaultBridge");
}

}  // namespace Quorvel::Sdk::UserCenter
