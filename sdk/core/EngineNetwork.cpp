/*
 * Sends requests with the engine's web request, in a coroutine bound to the scene object. Send
 * goes through StartRoutine, which spawns SendRequest; that builds and sends the request, waits
 * for it and passes the finished one to OnFinished, which decodes the body or maps the failure to
 * an error code. Some failures start the routine once more with retry false, so this repeat
 * happens at most once per Send. A 401 goes through the token refresh and back into Send. Awake
 * fetches the modules on which the requests rely.
 */
#include "sdk/core/EngineNetwork.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Awaitables.h"
#include "sdk/core/CallerThreadContext.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/SecretMasking.h"
#include "sdk/core/TransportCommon.h"

namespace Quorvel::Sdk::Core {
namespace {

using platform::WebRequest;
using platform::WebRequestResult;

// The error texts of a time-out: the engine's "Request timeout", and the
// text this engine's web request gives ("Timeout was reached").
bool IsTimeoutText(const std::string& error) {
    // The text is what tells a time-out from other connection errors, since both arrive as the
    // result ConnectionError.
    return error.find("Request timeout") != std::string::npos ||
           error.find("Timeout was reached") != std::string::npos;
}

bool IsHttpAddress(const std::string& address) {
    const std::string lower = platform::ToLowerAscii(address);
    return platform::StartsWith(lower, "http://") || platform::StartsWith(lower, "https://");
}

// Turns an exception raised before the wait into the answer -1, so the caller hears of it through
// the callable and not as a throw.
void FailToStart(const ErasedResultCallable& callable, const std::exception_ptr& error) noexcept {
    const std::string message = NetworkErrorText(error);
    try {
        Logger::Error("发送请求失败: " + message);
    } catch (...) {
        // The log sink failed; the answer still goes on.
    }
    callable.Fail(ServiceError(-1, message));
}

}  // namespace

// The shared pointer to this serves as a sign of life: it goes with the component, after which the
// weak copies held by pending refreshes no longer lock.
EngineNetwork::EngineNetwork() : self_(std::make_shared<EngineNetwork*>(this)) {}

EngineNetwork::~EngineNetwork() = default;

void EngineNetwork::Awake() {
    PlatformInfo = ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
        ServiceIdentifier::NativePlatformInfo);
    // A configuration already present means that Init has run, so it is not repeated here.
    if (!Configuration)
        Init();
}

void EngineNetwork::Init() {
    auto& registry = ModuleRegister::Service();
    Configuration = registry.Get<IRegisterConfiguration>(ServiceIdentifier::Configuration);
    AuthorizationService = registry.Get<IRegisterAccountService>(ServiceIdentifier::AccountService);
}

// Whole seconds for the web request, rounded down: 2500 ms gives 2. 300 ms is raised to 1 so that
// a short limit does not turn into 0, the result kept for zero or negative input. The cap of 86400
// also keeps the cast to int in range.
int EngineNetwork::TimeoutSeconds(std::chrono::milliseconds timeOut) {
    if (timeOut <= std::chrono::milliseconds{0})
        return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeOut).count();
    return seconds < 1 ? 1 : static_cast<int>(std::min<long long>(seconds, 86400));
}

void EngineNetwork::Send(std::shared_ptr<ZeltoRequestBase> request, ErasedResultCallable callable) {
    if (!request)
        throw std::invalid_argument("EngineNetwork::Send needs a request");
    // Read in a statement of its own because the next call moves request away, and the order in
    // which arguments are evaluated is not fixed.
    const bool retry = request->RetryFromNetworkError();
    StartRoutine(std::move(request), std::move(callable), retry);
}

void EngineNetwork::StartRoutine(std::shared_ptr<ZeltoRequestBase> request,
                                 ErasedResultCallable callable, bool retry) {
    try {
        if (Owner().IsDestroyed())
            throw std::logic_error("the network's scene object is destroyed");
        // callable is copied, not moved, because the catch block below still needs it to answer.
        platform::Spawn(SendRequest(std::move(request), callable, retry));
    } catch (...) {
        FailToStart(callable, std::current_exception());
    }
}

// The parameters are taken by value: the coroutine outlives the call that started it, so
// references to the caller's arguments would dangle after the first suspension.
platform::Task<void> EngineNetwork::SendRequest(std::shared_ptr<ZeltoRequestBase> request,
                                                ErasedResultCallable callable, bool retry) {
    std::unique_ptr<WebRequest> web;
    std::string address;
    try {
        web = CreateWebRequest(*request, address);
        web->SendWebRequest();
    } catch (...) {
        FailToStart(callable, std::current_exception());
        co_return;
    }
    // Destroying the object ends the wait (and the routine) at once.
    WebRequest* const pending = web.get();
    // The coroutine frame owns web, so the raw pointer stays valid for as long as the wait polls
    // it.
    co_await platform::WaitForOperation([pending] { return pending->IsDone(); }, DestroyToken());
    OnFinished(request, callable, retry, address, *web);
}

// Builds the whole request but does not send it. address is filled for the caller, with the query
// included for GET, and serves the later log lines. Exceptions from here are turned into an answer
// by SendRequest.
std::unique_ptr<WebRequest> EngineNetwork::CreateWebRequest(ZeltoRequestBase& request,
                                                            std::string& address) const {
    if (!PlatformInfo)
        throw std::logic_error("the network needs the native platform information module");
    // No slash is put between version and path, so one of them has to bring it.
    address = transport::BaseUrlOf(request, Configuration.get()) + "/" + request.Version() +
              request.Path();
    const std::string method = platform::ToUpperAscii(request.Method());

    ZeltoHeaders headers;
    headers.Set("device_category", PlatformInfo->CodeName());
    headers.Set("mainland",
                Configuration && Configuration->SdkServiceTarget() == ServiceTarget::Mainland
                    ? "true"
                    : "false");
    headers.Set("Accept-Language", transport::AcceptLanguage());
    headers.Set("Content-Type", "application/json");
    // Applied after the defaults and before the flag fields, the authorization and the signature
    // headers.
    if (const std::shared_ptr<ZeltoHeaders> own = request.Headers()) {
        for (const auto& [name, value] : *own) headers.Set(name, value);
    }
    std::shared_ptr<ZeltoParameters> parameters = request.Parameters();
    if (!parameters)
        parameters = std::make_shared<ZeltoParameters>();
    transport::AddFlagFields(request, Configuration.get(), PlatformInfo.get(), headers,
                             *parameters);
    if (auto authorization = transport::BearerAuthorization(request, AuthorizationService.get()))
        headers.Set("Authorization", *authorization);

    std::optional<std::string> body;
    // Only GET carries its parameters in the address here; DELETE gets a JSON body, unlike in the
    // Android transport.
    if (method == "GET") {
        address += transport::BuildQuery(*parameters);
    } else {
        body = transport::ToJson(*parameters).dump();
        // Signs the same text that is uploaded below; changing or dumping the body again after
        // this point would part it from its signature.
        if (request.Signature()) {
            for (const auto& [name, value] : request.SignatureHandler(*body))
                headers.Set(name, value);
        }
        if (Logger::Enable())
            Logger::Network("请求参数 ↓ \n" + transport::LoggedText(*parameters, 2));
    }
    if (Logger::Enable())
        Logger::Network(method + " 请求 url = " + SecretMasking::MaskUrlQuery(address));
    // The engine reads local files for other addresses; API requests are HTTP only.
    if (!IsHttpAddress(address))
        throw std::invalid_argument("not an http or https address: " +
                                    SecretMasking::MaskUrlQuery(address));

    auto web = std::make_unique<WebRequest>(address, method);
    for (const auto& [name, value] : headers) web->SetRequestHeader(name, value);
    if (body)
        web->SetUploadBody(std::move(*body));
    web->SetTimeoutSeconds(TimeoutSeconds(request.TimeOut()));
    return web;
}

void EngineNetwork::OnFinished(const std::shared_ptr<ZeltoRequestBase>& request,
                               const ErasedResultCallable& callable, bool retry,
                               const std::string& address, const WebRequest& web) {
    // Prepared once, so that logging and decoding below work on the same text.
    const std::string body = platform::SanitizeUtf8(web.DownloadedBytes());
    if (Logger::Enable()) {
        Logger::Network(transport::LoggedPathAndQuery(address) + " 响应头 -> " +
                        transport::LoggedText(transport::JoinHeaders(web.ResponseHeaders()), 2));
    }
    switch (web.Result()) {
        case WebRequestResult::Success:
            if (Logger::Enable())
                Logger::Network("请求成功：" + SecretMasking::MaskJsonText(body));
            transport::AnswerSuccessBody(callable, body);
            return;
        case WebRequestResult::ConnectionError:
            OnConnectionError(request, callable, retry, address, web);
            return;
        case WebRequestResult::ProtocolError:
            OnProtocolError(request, callable, body, web);
            return;
        // Answered at once with -1002, whether or not retry is set.
        case WebRequestResult::DataProcessingError:
            Logger::Network("请求失败：服务端响应数据内容不正确" + web.Error());
            callable.Fail(ServiceError(-1002, web.Error()));
            return;
        // Not expected after the wait; it leaves the switch and shares the handling of unknown
        // results below.
        case WebRequestResult::InProgress:
            break;
    }
    const char* result = platform::ToString(web.Result());
    // The repeat is started with false, so a second result of this kind ends in the answer -1.
    if (retry) {
        Logger::Network(platform::Format("请求失败: {0} 结果, 指定重新发起请求..", result));
        StartRoutine(request, callable, false);
    } else {
        callable.Fail(ServiceError(-1, platform::Format("未知响应结果 - {0}", result)));
    }
}

// Checks in a fixed order: the time-out text, then a status of 500 or more, then every other
// connection error. With retry true, a time-out starts the routine again with false; if that run
// times out too, the answer is -1001.
void EngineNetwork::OnConnectionError(const std::shared_ptr<ZeltoRequestBase>& request,
                                      const ErasedResultCallable& callable, bool retry,
                                      const std::string& address, const WebRequest& web) {
    const std::string error = web.Error();
    if (IsTimeoutText(error)) {
        if (retry) {
            Logger::Network("请求失败: 超时，尝试重试请求 - " +
                            SecretMasking::MaskUrlQuery(address));
            StartRoutine(request, callable, false);
        } else {
            Logger::Network("请求失败: 超时 " + error);
            callable.Fail(ServiceError(-1001, error));
        }
        return;
    }
    // A server status is answered without a repeat even when retry is set; status 503 gives code
    // -1003 and a message beginning with "503 - ".
    if (web.ResponseCode() >= 500) {
        callable.Fail(
            ServiceError(-1003, platform::Format("{0} - {1}", web.ResponseCode(), error)));
        return;
    }
    // What is left has neither a time-out text nor a server status; it is repeated once if allowed
    // and otherwise answered with -1000.
    if (retry) {
        Logger::Network("请求失败: 指定重新发起请求..");
        StartRoutine(request, callable, false);
    } else {
        Logger::Network("请求失败: 网络状态异常 " + error);
        callable.Fail(ServiceError(-1000, error));
    }
}

void EngineNetwork::OnProtocolError(const std::shared_ptr<ZeltoRequestBase>& request,
                                    const ErasedResultCallable& callable, const std::string& body,
                                    const WebRequest& web) {
    const long code = web.ResponseCode();
    const std::string error = web.Error();
    if (Logger::Enable()) {
        Logger::Network(platform::Format("请求失败: 服务端返回协议出错: {0}- {1} - {2}", code,
                                         error, SecretMasking::MaskJsonText(body)));
    }
    // Statuses other than 401 are answered right here and not repeated; the retry flag is not even
    // passed to this method.
    if (code != 401) {
        ServiceError failure;
        // If decoding the body throws, the callable still gets an answer: status 502 then gives
        // code -1003 with "502 - " and the error text.
        try {
            failure = transport::DecodeErrorBody(code, body);
            failure.SetTraceID(web.GetResponseHeader("Trace-Id"));
        } catch (...) {
            failure = ServiceError(-1003, platform::Format("{0} - {1}", code, error));
        }
        callable.Fail(failure);
        return;
    }
    Logger::Network(platform::Format(
        "请求失败 401:  HasToken={0}, NotRefreshedToken={1}, "
        "AuthorizationService={2}",
        request->HasToken(), request->NotRefreshedToken(), AuthorizationService != nullptr));
    // The refresh may answer later, on any thread: the resend runs on the
    // main thread, while this component is still there.
    const CallerThreadContext context = CallerThreadContext::Capture();
    const std::weak_ptr<EngineNetwork*> self = self_;
    const bool refreshing = transport::RefreshTokenThenResend(
        AuthorizationService.get(), *request, callable, [context, self, request, callable] {
            // The weak pointer is locked inside the action, not before handing it over, because a
            // posted action runs later and the component may be destroyed in between.
            context.Run([self, request, callable] {
                if (const auto alive = self.lock())
                    (*alive)->Send(request, callable);
            });
        });
    // No refresh was started, so nothing else will answer the callable; it is done here.
    if (!refreshing) {
        Logger::Network(platform::Format("请求失败:  code={0} - message={1}", code, error));
        callable.Fail(ServiceError(401, "Unauthorized"));
    }
}

}  // namespace Quorvel::Sdk::Core
