/*
 * Connects the Java side of the user center to the shared C++ implementation. Calls come in
 * through the proxy under the names registered in the constructor; those with a callback id go on
 * to the common implementation together with a callable that carries the outcome back. The answer
 * returns through AndroidCallbackManager, which calls onSuccess or onFailure on the Java object
 * with the same id, so the caller can match it to its request.
 */
#include "sdk/account/usercenter/AndroidUserCenterHandlerImpl.h"

#include "platform/base/Format.h"
#include "platform/base/Json.h"
#include "sdk/account/usercenter/UserCenterLogger.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::UserCenter {

AndroidCallbackManager::AndroidCallbackManager(const std::string& className) : _Manager(className) {}

// The data crosses as JSON text, not as the raw string. Encoding and the Java call share one try
// block, so a failure in either is logged with the callback id and does not reach the code that
// reported the result.
void AndroidCallbackManager::InvokeSuccess(const std::string& callbackId, const std::string& data) {
    try {
        _Manager.Call("onSuccess", callbackId, platform::Json(data).dump());
    } catch (...) {
        Logger::Error(platform::Format("回调失败 callbackId = {0}, 解析错误 - {1}", callbackId,
                                       Core::ExceptionMessage(std::current_exception())));
    }
}

void AndroidCallbackManager::InvokeError(const std::string& callbackId, const Core::ServiceError& error) {
    try {
        // Unlike a success, an error crosses as separate code and message arguments, without JSON
        // encoding.
        _Manager.Call("onFailure", callbackId, error.Code(), error.Message());
    } catch (...) {
        Logger::Error(platform::Format("回调失败 callbackId = {0}, 解析错误 - {1}", callbackId,
                                       Core::ExceptionMessage(std::current_exception())));
    }
}

AndroidUserCenterHandlerImpl::AndroidUserCenterHandlerImpl()
    : AndroidProxy(kInterfaceName),
      _CallbackManager(std::make_shared<AndroidCallbackManager>(kNotifyManagerClass)),
      _CommonImpl(std::make_unique<CommonUserCenterHandlerImpl>()) {
    // These strings are the method names the Java interface calls by, so a rename has to be made
    // on both sides. The handlers hold a plain `this` and must not be called after this object is
    // gone.
    On("GetUrl", [this] { return GetUrl(); });
    On("GetCurrentTokenValue", [this] { return GetCurrentTokenValue(); });
    On("GetWebConfig", [this] { return GetWebConfig(); });
    On("SwitchAccount", [this](const std::string& callbackId, const std::string& id) { SwitchAccount(callbackId, id); });
    // Takes no callback id, so this call has nothing to report an outcome under; the same holds
    // for DeleteLoginRecord, Logout and AccountDidDeregister.
    On("SwitchOtherAccount", [this] { SwitchOtherAccount(); });
    On("DeleteLoginRecord", [this](const std::string& id) { DeleteLoginRecord(id); });
    On("Logout", [this] { Logout(); });
    On("BindProviderAccount", [this](const std::string& callbackId, const std::string& providerName) {
        BindProviderAccount(callbackId, providerName);
    });
    On("UpdateUserProfile", [this](const std::string& callbackId) { UpdateUserProfile(callbackId); });
    On("UnBind", [this](const std::string& callbackId, const std::string& providerId) { UnBind(callbackId, providerId); });
    On("AccountDidDeregister", [this] { AccountDidDeregister(); });
}

NativeResultCallable AndroidUserCenterHandlerImpl::ToNotifyManager() {
    NativeResultCallable callable;
    // The lambdas share ownership of the manager instead of capturing `this`, so an answer that
    // comes after this handler is destroyed still has a manager to go through.
    auto manager = _CallbackManager;
    callable.OnSuccessAction = [manager](const std::string& callbackId) {
        // A success brings no data of its own, so the id is sent twice: id "7" arrives as the
        // callback id and again, JSON encoded, as the data.
        manager->InvokeSuccess(callbackId, callbackId);
    };
    callable.OnErrorAction = [manager](const std::string& callbackId, const Core::ServiceError& error) {
        manager->InvokeError(callbackId, error);
    };
    return callable;
}

void AndroidUserCenterHandlerImpl::SwitchAccount(const std::string& callbackId, const std::string& id) {
    // The callable is a local passed by address, good only until this method returns; an answer
    // given later needs a copy taken during the call. The three methods below follow the same
    // rule.
    const auto callable = ToNotifyManager();
    _CommonImpl->SwitchAccount(callbackId, id, &callable);
}

void AndroidUserCenterHandlerImpl::BindProviderAccount(const std::string& callbackId,
                                                       const std::string& providerName) {
    const auto callable = ToNotifyManager();
    _CommonImpl->BindProviderAccount(callbackId, providerName, &callable);
}

void AndroidUserCenterHandlerImpl::UpdateUserProfile(const std::string& callbackId) {
    const auto callable = ToNotifyManager();
    _CommonImpl->UpdateUserProfile(callbackId, &callable);
}

void AndroidUserCenterHandlerImpl::UnBind(const std::string& callbackId, const std::string& providerId) {
    const auto callable = ToNotifyManager();
    _CommonImpl->UnBind(callbackId, providerId, &callable);
}

}  // namespace Quorvel::Sdk::UserCenter
