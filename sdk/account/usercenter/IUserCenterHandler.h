#pragma once
// The operations the user-centre page calls (all arguments are texts), and
// the result callable of those that answer under a callback id. Main
// thread (the Android side calls the proxy there).
#include <functional>
#include <optional>
#include <string>

#include "sdk/core/Results.h"

namespace Quorvel::Sdk::UserCenter {

struct NativeResultCallable {
    std::function<void(const std::string& callbackId)> OnSuccessAction;
    std::function<void(const std::string& callbackId, const Core::ServiceError& error)> OnErrorAction;
    // Nothing sets or calls it.
    std::function<void(const std::string& callbackId, const std::string& data)> OnSuccessActionWithData;
};

class IUserCenterHandler {
public:
    virtual ~IUserCenterHandler() = default;
    virtual std::string GetUrl() = 0;
    // None without a token, or for a page address that may not have it.
    virtual std::optional<std::string> GetCurrentTokenValue() = 0;
    virtual std::string GetWebConfig() = 0;
    virtual void SwitchAccount(const std::string& callbackId, const std::string& id) = 0;
    virtual void SwitchOtherAccount() = 0;
    virtual void DeleteLoginRecord(const std::string& id) = 0;
    virtual void Logout() = 0;
    virtual void BindProviderAccount(const std::string& callbackId, const std::string& providerName) = 0;
    virtual void UpdateUserProfile(const std::string& callbackId) = 0;
    virtual void UnBind(const std::string& callbackId, const std::string& providerId) = 0;
    virtual void AccountDidDeregister() = 0;
};

}  // namespace Quorvel::Sdk::UserCenter
