#pragma once
// The engine transport: a scene component that carries requests over the
// engine's web request, one routine a send, polled once per frame on the
// main thread. Whoever selects it attaches it to a scene object; a routine
// ends (and its web request is released, the callable left unanswered) when
// that object is destroyed.
// Outcomes, by the web request's result:
//   Success              -> the decoded body (none for an empty body)
//   ConnectionError      -> a time-out: one resend with RetryFromNetworkError,
//                           else (-1001, error text); response code >= 500:
//                           (-1003, "<code> - <error text>"); otherwise one
//                           resend with RetryFromNetworkError, else (-1000,
//                           error text)
//   ProtocolError        -> 401: one token refresh and resend, else (401,
//                           "Unauthorized"); another code: the body's error
//                           with the "Trace-Id" header, or (-1003, "<code> -
//                           <error text>")
//   DataProcessingError  -> (-1002, error text)
//   no final result      -> one resend with RetryFromNetworkError, else
//                           (-1, "未知响应结果 - <result name>")
//   the routine cannot start (no http or https address, a bad header, a
//   destroyed object) -> core Error "发送请求失败: <message>", (-1, message)
// A request is resent at most once for network reasons; the 401 refresh is
// counted apart. Only "GET" (upper-cased method) carries the parameters in
// the query; every other method, DELETE included, sends them as JSON body.
//
// Threads: main thread only.
#include <memory>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/net/WebRequest.h"
#include "sdk/core/IPlatformNetwork.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class EngineNetwork final : public platform::Component, public IPlatformNetwork {
public:
    EngineNetwork();
    ~EngineNetwork() override;

    // The creation step: finds the device-information module, and runs
    // Init when the configuration is not known yet.
    void Awake() override;
    // Finds the configuration and account modules.
    void Init() override;
    // Starts the routine SendRequest with the request's RetryFromNetworkError.
    void Send(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable) override;

    // The web request's whole-second time-out of a request's TimeOut: the
    // fraction is dropped, but a time-out under one second waits one second
    // (0 would mean no limit).
    static int TimeoutSeconds(std::chrono::milliseconds timeOut);

private:
    // Starts a routine; a failure to start is answered (-1).
    void StartRoutine(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable,
                      bool retry);
    platform::Task<void> SendRequest(std::shared_ptr<ZeltoRequestBase> request,
                                     ErasedResultCallable callable, bool retry);
    // The first part: the web request, ready to send; `address` gets the
    // absolute address.
    std::unique_ptr<platform::WebRequest> CreateWebRequest(ZeltoRequestBase& request,
                                                           std::string& address) const;
    // The second part, once the web request is done.
    void OnFinished(const std::shared_ptr<ZeltoRequestBase>& request,
                    const ErasedResultCallable& callable, bool retry, const std::string& address,
                    const platform::WebRequest& web);
    void OnConnectionError(const std::shared_ptr<ZeltoRequestBase>& request,
                           const ErasedResultCallable& callable, bool retry,
                           const std::string& address, const platform::WebRequest& web);
    void OnProtocolError(const std::shared_ptr<ZeltoRequestBase>& request,
                         const ErasedResultCallable& callable, const std::string& body,
                         const platform::WebRequest& web);

    std::shared_ptr<IRegisterConfiguration> Configuration;
    std::shared_ptr<IRegisterNativePlatformInfo> PlatformInfo;
    std::shared_ptr<IRegisterAccountService> AuthorizationService;  // null: no account module
    // Lets a token refresh that answers later find out whether this
    // component is still there.
    std::shared_ptr<EngineNetwork*> self_;
};

}  // namespace Quorvel::Sdk::Core
