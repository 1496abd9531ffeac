#pragma once
// The help and support page for the current user: the sign-in token, app
// id, device id, the game's user id and name, the app name and the channel
// as a Base64 JSON parameter of the page address, handed to the Android
// side's customer-service wrapper. Also the SDK module
// "SDK.ZeltoCustomerService" (level 1), which opens the page on
// "SDK.OpenContactUs.Message". Main thread.
//
// The token goes only to the configured site (both sites are settings),
// and only when that site is https or plain http to loopback; else "token"
// is "" and one warning names the site. Log lines end at "?params=".
#include <functional>
#include <memory>
#include <string>

#include "platform/android/AndroidObject.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Customer {

inline constexpr const char* kCustomerWrapperClass = "com.quorvel.sdk.customer.engine.ZeltoSdkCustomerWrapper4Engine";
inline constexpr const char* kOpenContactUsMessage = "SDK.OpenContactUs.Message";

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoCustomer ]"; }
};
class Logger {
public:
    static LogManager& Manager();
    static void Info(std::string_view m) { Manager().Info(m); }
    static void Warning(std::string_view m) { Manager().Warning(m); }
    static void Error(std::string_view m) { Manager().Error(m); }
};

// The help-page sites (https defaults). Any thread.
class CustomerServiceSettings {
public:
    static std::string ReleaseSite();
    static std::string InternalSite();
    // Throw std::invalid_argument for an address that is not http or https.
    static void SetReleaseSite(const std::string& url);
    static void SetInternalSite(const std::string& url);
    static void Reset();
};

class CustomerInfo {
public:
    CustomerInfo();
    CustomerInfo(std::string customerId, std::string customerName);
    std::string CustomerId;
    std::string CustomerName;
    std::string CustomerAppName;  // default: the engine's product name
    std::string ToString() const;
};

class CustomerError : public Core::ServiceError {
public:
    CustomerError(int code, std::string message) : ServiceError(code, std::move(message)) {}
    explicit CustomerError(const Core::ServiceError& error);
};
CustomerError ToCustomerError(const Core::ServiceError& error);

class CustomerCallable {
public:
    CustomerCallable() = default;
    CustomerCallable(std::function<void()> onSuccess, std::function<void(const CustomerError&)> onFailure)
        : OnOpenSuccess(std::move(onSuccess)), OnOpenFailure(std::move(onFailure)) {}
    std::function<void()> OnOpenSuccess;
    std::function<void(const CustomerError&)> OnOpenFailure;
    void InvokeOpenSuccess() const {
        if (OnOpenSuccess)
            OnOpenSuccess();
    }
    void InvokeOpenFailure(const CustomerError& error) const {
        if (OnOpenFailure)
            OnOpenFailure(error);
    }
};

class NativeHelper {
public:
    static NativeHelper& Instance();
    // Calls "OpenCustomerService" with the address; an Android-side error
    // (AndroidException) goes to the caller.
    void OpenCustomerUI(const std::string& url);

private:
    std::unique_ptr<platform::android::AndroidObject> CustomerService;  // made on first use
};

class InnerService {
public:
    static InnerService& Instance();
    bool IsRunning = false;
    void OpenWebUI(const CustomerInfo& info, const CustomerCallable& callable);
    // The page address for `info` (the parameter's Base64 after "?params=").
    static std::string BuildAddress(const CustomerInfo& info);
};

class RegisterService final : public Core::IZeltoModule {
public:
    std::string Identifier() const override { return "SDK.ZeltoCustomerService"; }
    int Level() const override { return Core::ModuleLevel::CustomerService; }
    // Observes "SDK.OpenContactUs.Message": opens the page for an empty id
    // and name, with a callable without actions.
    void Setup() override;

private:
    Core::NotificationObserver observer_;  // last: unsubscribes first
};

class ZeltoCustomerService {
public:
    static constexpr const char* Version = "2.6.3";
    // Throws std::logic_error "[ZeltoCustomerService] 请先调用核心模块初始化方法"
    // before the SDK's set-up is done.
    static InnerService& Manager();
    static void OpenUI(const std::string& gameUserId, const CustomerCallable& callable);
    static void OpenUI(const CustomerInfo& info, const CustomerCallable& callable);
};

// The work-order address request (nothing sends it).
struct CustomerResponse {
    std::string url;
};
void from_json(const platform::Json& j, CustomerResponse& r);
void to_json(platform::Json& j, const CustomerResponse& r);

class PostCustomerServiceUrlRequest final : public Core::ZeltoRequestAbstract<CustomerResponse> {
public:
    PostCustomerServiceUrlRequest(const CustomerInfo& info, std::string accountId)
        : AppName(info.CustomerAppName), Nickname(info.CustomerName), Uid(info.CustomerId),
          AccountId(std::move(accountId)) {}
    std::string AppName, Nickname, Uid, AccountId;
    std::string Method() const override { return "POST"; }
    std::string Path() const override { return "/native/token_2_work_order"; }
    bool HasToken() const override { return true; }
    std::shared_ptr<Core::ZeltoParameters> Parameters() override;
};

// The load-time hook: registers the module.
void RegisterCustomerServiceModules();

}  // namespace Quorvel::Sdk::Customer
