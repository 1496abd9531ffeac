#pragma once
// The Android transport: turns a request into the JSON envelope
//   {"url", "method", "timeout", "body" (not for GET/DELETE), "headers"}
// hands it to the Android side's HTTP service and maps the answer
// {"statusCode", "headers", "body"} to the decoded result, one token
// refresh and resend on 401, or a ServiceError.
//
// Threads: Init runs once on the main thread (from Setup); after it the
// fields are only read. Send runs on the caller's thread; answers run on
// the thread on which the Android side calls back (the Linux side: the main
// thread).
#include <memory>
#include <string>

#include "platform/android/AndroidObject.h"
#include "sdk/core/IPlatformNetwork.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoResponse.h"

namespace Quorvel::Sdk::Core {

inline constexpr const char* kHttpManager4EngineClass =
    "com.quorvel.sdk.bridge.base.engine.HttpManager4Engine";

class AndroidPlatformNetwork final : public IPlatformNetwork,
                                     public std::enable_shared_from_this<AndroidPlatformNetwork> {
public:
    // Creates the Android-side HTTP service object.
    AndroidPlatformNetwork();

    // Finds the configuration, device-information and account modules and
    // computes the global headers (Content-Type, device_category, mainland,
    // Accept-Language) once.
    void Init() override;
    // Throws std::logic_error before Init.
    void Send(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable) override;

private:
    std::string ConvertToRequest(ZeltoRequestBase& request) const;
    void OnResponse(const std::shared_ptr<ZeltoRequestBase>& request,
                    const ErasedResultCallable& callable, const ZeltoResponse& response);

    platform::android::AndroidObject NetworkService;
    ZeltoHeaders GlobalHeaders;
    std::shared_ptr<IRegisterConfiguration> Configuration;
    std::shared_ptr<IRegisterNativePlatformInfo> PlatformInfo;
    std::shared_ptr<IRegisterAccountService> AccountService;  // null: no account module
    bool initialized_ = false;
};

}  // namespace Quorvel::Sdk::Core
