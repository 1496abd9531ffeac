#pragma once
// The direct transport: carries requests over the general HTTP client inside
// the process, without the Android side. The client has a 15 s time-out and
// the default headers "mainland" and "device_category"; a request whose
// TimeOut differs from 15 s is also limited by it (the shorter applies).
// Outcomes:
//   no network before sending     -> (-1000, "Connection error"), at once
//   time-out                      -> (-1001, "Request timeout")
//   no response, another reason   -> (-1, the client's message)
//   2xx                           -> the decoded body (none for an empty body)
//   401                           -> one token refresh and resend, else
//                                    (401, "Unauthorized")
//   408                           -> one resend with RetryFromNetworkError,
//                                    else (-1001, "Request timeout")
//   500                           -> the body's error, or (-1003,
//                                    "InternalServerError - <body>"), with the
//                                    "Trace-Id" header
//   any other status              -> one resend with RetryFromNetworkError,
//                                    else the body's error with the trace id,
//                                    or (-1003, <body>)
// A request is resent at most once for network reasons; the 401 refresh is
// counted apart.
//
// Threads: Init once, before any send; after it the fields are only read.
// Send from any thread. Continuations run on the calling thread's context
// (CallerThreadContext): on the main thread when Send was called there,
// otherwise on the client's network thread. Make it with std::make_shared.
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "sdk/core/IPlatformNetwork.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class NativeCoreNetwork final : public IPlatformNetwork,
                                public std::enable_shared_from_this<NativeCoreNetwork> {
public:
    static constexpr std::chrono::milliseconds kClientTimeout{15000};

    // Creates the client and finds the device-information module.
    NativeCoreNetwork();

    // Finds the configuration and account modules and sets the client's
    // default headers. Throws std::logic_error without a configuration or
    // device-information module.
    void Init() override;
    // SendRequest with the request's RetryFromNetworkError.
    void Send(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable) override;
    // Throws std::logic_error before Init; errors building the message
    // reach the caller (the callable is then not called).
    void SendRequest(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable,
                     bool retry);
    // The wire request: method, address, headers after the client's default
    // ones, and for methods other than GET and DELETE the JSON body.
    platform::HttpRequest CreateRequestMessage(ZeltoRequestBase& request) const;

    // The client (settings, requests in flight).
    platform::HttpClient& HttpClient() { return Client; }

private:
    bool NetworkAvailable() const;
    void OnCompleted(const std::shared_ptr<ZeltoRequestBase>& request,
                     const ErasedResultCallable& callable, bool retry, const std::string& address,
                     platform::HttpResponse response);
    void OnResponse(const std::shared_ptr<ZeltoRequestBase>& request,
                    const ErasedResultCallable& callable, bool retry, const std::string& address,
                    const platform::HttpResponse& response);
    // The network resend (retry false); an error building it is answered.
    void Resend(const std::shared_ptr<ZeltoRequestBase>& request,
                const ErasedResultCallable& callable);

    platform::HttpClient Client;
    std::shared_ptr<IRegisterNativePlatformInfo> PlatformInfo;
    std::shared_ptr<IRegisterConfiguration> Configuration;
    std::shared_ptr<IRegisterAccountService> AccountService;  // null: no account module
    bool initialized_ = false;
};

}  // namespace Quorvel::Sdk::Core
