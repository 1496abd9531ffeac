/*
 * Serves guest login from a locally kept id and answers other authorisations with an error.
 * Initialize must come first, as it loads the id that Authorize hands out and RegenerateGuestId
 * replaces.
 */
#include "sdk/account/DefaultBridge.h"

#include <stdexcept>
#include <typeinfo>

#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

// Keeps guest ids apart by app and target: AppID 42 with a target printed as T gives
// "42-T_GuestId". Without a configuration the key is "-_GuestId".
std::string DefaultBridge::GuestIdKey() const {
    return platform::Format("{0}-{1}_GuestId", configuration_ ? configuration_->AppID() : "",
                            configuration_ ? Core::ToString(configuration_->SdkServiceTarget())
                                           : "");
}

void DefaultBridge::Initialize() {
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    dataStorage_ = registry.Get<Core::IRegisterDataStorage>(Core::ServiceIdentifier::DataStorage);
    platformInfo_ = registry.Get<Core::IRegisterNativePlatformInfo>(
        Core::ServiceIdentifier::NativePlatformInfo);
    // The device id is only the default for a missing entry and is not written to the storage
    // here. GuestIdKey reads configuration_, so that lookup has to come before this.
    const std::string deviceId = platformInfo_ ? platformInfo_->DeivceUniqueIdentifier() : "";
    guestId_ = dataStorage_ ? dataStorage_->Get<std::string>(GuestIdKey(), deviceId) : deviceId;
}

void DefaultBridge::Authorize(const ILoginOptions& options,
                              Core::ResultCallable<ProviderAuthorizePtr> callable) {
    // Compares the exact type, so a class derived from OptionGuestLogin is refused as well.
    if (typeid(options) != typeid(OptionGuestLogin)) {
        Core::AnswerFailure(callable, AccountSdkError(-1, "当前平台暂不支持此登录"));
        return;
    }
    Core::AnswerSuccess<ProviderAuthorizePtr>(
        callable, std::make_shared<ProviderAuthorize>(
                      platform::Json{{"guest_id", guestId_}, {"channel", "pc"}}));
}

void DefaultBridge::Authorize(AccountProviders, Core::ResultCallable<ProviderAuthorizePtr> callable) {
    Core::AnswerFailure(callable, AccountSdkError(-1, "当前平台暂不支持此账号提供商"));
}

// Without a storage the new id lasts only as long as this object, or until Initialize runs again.
void DefaultBridge::RegenerateGuestId() {
    guestId_ = platform::NewGuidN();
    if (dataStorage_)
        dataStorage_->Set(GuestIdKey(), guestId_);
}

void DefaultBridge::OpenConsumerService(const std::string&) {
    Logger::Error("当前平台不支持打开客服服务");
    throw std::logic_error("当前平台不支持打开客服服务");
}

void DefaultBridge::Toast(const std::string& message) {
    Logger::Info("Toast: " + message);
}

}  // namespace Quorvel::Sdk::Account
