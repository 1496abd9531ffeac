#pragma once
// The Android side's view of the user centre: the proxy of
// "com.quorvel.sdk.core.interfaces.IEngineUserCenter" whose eleven methods
// the page calls by name, and the notify manager
// ("com.quorvel.sdk.core.engine.UserCenterNotifyManager") that hears the
// results of the operations with a callback id: onSuccess(callbackId, the
// JSON text of the callback id) or onFailure(callbackId, code, message).
// Main thread (the Android side calls the proxy there).
#include <memory>
#include <optional>
#include <string>

#include "platform/android/AndroidInvocable.h"
#include "platform/android/AndroidObject.h"
#include "sdk/account/usercenter/CommonUserCenterHandlerImpl.h"
#include "sdk/account/usercenter/IUserCenterHandler.h"

namespace Quorvel::Sdk::UserCenter {

class AndroidCallbackManager {
public:
    // Makes the Android-side object of the class (AndroidException when it cannot).
    explicit AndroidCallbackManager(const std::string& className);

    // onSuccess(callbackId, data as JSON: a text becomes a JSON string
    // literal); an error is logged, never raised.
    void InvokeSuccess(const std::string& callbackId, const std::string& data);
    void InvokeError(const std::string& callbackId, const Core::ServiceError& error);

    const platform::android::AndroidObject _Manager;
};

class AndroidUserCenterHandlerImpl final : public platform::android::AndroidProxy,
                                           public IUserCenterHandler {
public:
    static constexpr const char* kInterfaceName = "com.quorvel.sdk.core.interfaces.IEngineUserCenter";
    static constexpr const char* kNotifyManagerClass = "com.quorvel.sdk.core.engine.UserCenterNotifyManager";

    AndroidUserCenterHandlerImpl();

    std::string GetUrl() override { return _CommonImpl->GetUrl(); }
    std::optional<std::string> GetCurrentTokenValue() override { return _CommonImpl->GetCurrentTokenValue(); }
    std::string GetWebConfig() override { return _CommonImpl->GetWebConfig(); }
    void SwitchAccount(const std::string& callbackId, const std::string& id) override;
    void SwitchOtherAccount() override { _CommonImpl->SwitchOtherAccount(); }
    void DeleteLoginRecord(const std::string& id) override { _CommonImpl->DeleteLoginRecord(id); }
    void Logout() override { _CommonImpl->Logout(); }
    void BindProviderAccount(const std::string& callbackId, const std::string& providerName) override;
    void UpdateUserProfile(const std::string& callbackId) override;
    void UnBind(const std::string& callbackId, const std::string& providerId) override;
    void AccountDidDeregister() override { _CommonImpl->AccountDidDeregister(); }

    CommonUserCenterHandlerImpl& Common() { return *_CommonImpl; }

private:
    // Results under a callback id go to the notify manager.
    NativeResultCallable ToNotifyManager();

    const std::shared_ptr<AndroidCallbackManager> _CallbackManager;
    const std::unique_ptr<CommonUserCenterHandlerImpl> _CommonImpl;
};

}  // namespace Quorvel::Sdk::UserCenter
