/*
 * Sends SDK requests through an HTTP client and turns what comes back into a success or a
 * ServiceError on the callable. Init must run first, since it looks up the modules from which
 * messages are built. Send leads to SendRequest, which checks the network, builds the message and
 * starts it; the completion goes through the captured thread context to OnCompleted, which answers
 * transport failures and leaves real responses to OnResponse. From there a request may go round
 * again, through Resend with the retry flag off or through Send after a token refresh.
 */
#include "sdk/core/NativeCoreNetwork.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "sdk/core/CallerThreadContext.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/SecretMasking.h"
#include "sdk/core/TransportCommon.h"

namespace Quorvel::Sdk::Core {
namespace {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;

constexpr const char* kBearerPrefix = "Bearer ";

// The comparison is case-sensitive, so the method must be upper-cased first, as
// CreateRequestMessage does.
bool CarriesQuery(const std::string& upperMethod) {
    return upperMethod == "GET" || upperMethod == "DELETE";
}

// A value of an "Authorization" header without its "Bearer " scheme.
std::string WithoutBearer(std::string value) {
    // The search resumes where the prefix was cut, so repeated prefixes go too: "Bearer Bearer
    // abc" becomes "abc". The match is case-sensitive, and "bearer abc" stays as it is.
    for (std::size_t at = value.find(kBearerPrefix); at != std::string::npos;
         at = value.find(kBearerPrefix, at)) {
        value.erase(at, std::char_traits<char>::length(kBearerPrefix));
    }
    return value;
}

void LogError(const char* prefix, const std::exception_ptr& error) noexcept {
    try {
        Logger::Error(prefix + NetworkErrorText(error));
    } catch (...) {
        // The log sink failed; the answer still goes on.
    }
}

}  // namespace

NativeCoreNetwork::NativeCoreNetwork()
    : PlatformInfo(ModuleRegister::Service().Get<IRegisterNativePlatformInfo>(
          ServiceIdentifier::NativePlatformInfo)) {
    Client.SetTimeout(kClientTimeout);
}

void NativeCoreNetwork::Init() {
    auto& registry = ModuleRegister::Service();
    Configuration = registry.Get<IRegisterConfiguration>(ServiceIdentifier::Configuration);
    // Unlike the two modules checked below, a missing account module is accepted; the pointer
    // stays null and is handed on as null.
    AccountService = registry.Get<IRegisterAccountService>(ServiceIdentifier::AccountService);
    if (!PlatformInfo)  // registered after this transport was made
        PlatformInfo =
            registry.Get<IRegisterNativePlatformInfo>(ServiceIdentifier::NativePlatformInfo);
    if (!Configuration)
        throw std::logic_error("the network module needs the configuration module");
    if (!PlatformInfo)
        throw std::logic_error("the network module needs the native platform information module");
    // Both default headers are fixed here from the values of this moment; a later change of the
    // service target does not reach them.
    Client.SetDefaultHeader("mainland", Configuration->SdkServiceTarget() == ServiceTarget::Mainland
                                            ? "true"
                                            : "false");
    Client.SetDefaultHeader("device_category", PlatformInfo->CodeName());
    // Set last, so that an Init that threw leaves SendRequest refusing to work.
    initialized_ = true;
}

void NativeCoreNetwork::Send(std::shared_ptr<ZeltoRequestBase> request,
                             ErasedResultCallable callable) {
    if (!request)
        throw std::invalid_argument("NativeCoreNetwork::Send needs a request");
    // Read in a statement of its own because the next call moves the request away, and the order
    // in which arguments are evaluated is not specified.
    const bool retry = request->RetryFromNetworkError();
    SendRequest(std::move(request), std::move(callable), retry);
}

// Without a current Player there are no facts to consult, and the network counts as available.
bool NativeCoreNetwork::NetworkAvailable() const {
    // The engine's facts are set on the main thread before requests are sent.
    return !platform::Player::HasCurrent() || platform::Player::Current().Facts().reachability !=
                                                  platform::InternetReachability::NotReachable;
}

void NativeCoreNetwork::SendRequest(std::shared_ptr<ZeltoRequestBase> request,
                                    ErasedResultCallable callable, bool retry) {
    if (!request)
        throw std::invalid_argument("NativeCoreNetwork::SendRequest needs a request");
    if (!initialized_)
        throw std::logic_error("the network module is not set up");
    // The callable is answered on the calling thread before SendRequest returns, so a caller must
    // be ready for an answer during its own call.
    if (!NetworkAvailable()) {
        callable.Fail(ServiceError(-1000, "Connection error"));
        return;
    }
    HttpRequest message = CreateRequestMessage(*request);
    const auto timeout = request->TimeOut();
    // With the client at 15 s, a request asking for 15 s gets no limit of its own, while one
    // asking for 5 s gets 5000 ms.
    if (timeout != Client.Timeout()) {
        // At least 1 ms: 0 would mean the client's own limit alone.
        message.timeout = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(timeout),
                                   std::chrono::milliseconds{1});
    }
    // Captured here because the completion may arrive on another thread, where the caller's
    // context is no longer known. The address is copied before the message is moved away, and self
    // keeps this transport alive until the answer.
    const CallerThreadContext context = CallerThreadContext::Capture();
    std::string address = message.url;
    Client.SendAsync(
        std::move(message), [self = shared_from_this(), request, callable, retry, context,
                             address = std::move(address)](HttpResponse response) mutable {
            context.Run([self, request, callable, retry, address,
                         response = std::move(response)]() mutable {
                self->OnCompleted(request, callable, retry, address, std::move(response));
            });
        });
}

HttpRequest NativeCoreNetwork::CreateRequestMessage(ZeltoRequestBase& request) const {
    HttpRequest message;
    message.method = platform::ToUpperAscii(request.Method());
    const std::string baseUrl = transport::BaseUrlOf(request, Configuration.get());
    // The flag fields and the query or body need an object to work on, so a request without
    // parameters gets an empty set.
    std::shared_ptr<ZeltoParameters> parameters = request.Parameters();
    if (!parameters)
        parameters = std::make_shared<ZeltoParameters>();

    ZeltoHeaders headers;
    std::string acceptLanguage = transport::AcceptLanguage();
    // Has to run before the query or body is built, since it is handed the parameters from which
    // they are made.
    transport::AddFlagFields(request, Configuration.get(), PlatformInfo.get(), headers,
                             *parameters);
    std::optional<std::string> authorization =
        transport::BearerAuthorization(request, AccountService.get());

    std::optional<std::string> contentType;
    std::string body;
    if (CarriesQuery(message.method)) {
        // The path must bring its own leading slash: version "v1" and path "/user" give
        // "<base>/v1/user", followed by the query.
        message.url = platform::Format("{0}/{1}{2}{3}", baseUrl, request.Version(), request.Path(),
                                       transport::BuildQuery(*parameters));
    } else {
        // Serialized once: the signature handler receives the very string that is sent, so
        // anything that changes the body has to come before this line.
        body = transport::ToJson(*parameters).dump();
        if (request.Signature()) {
            for (const auto& [name, value] : request.SignatureHandler(body))
                headers.Set(name, value);
        }
        contentType = "application/json";
        message.url = baseUrl + "/" + request.Version() + request.Path();
        if (Logger::Enable()) {
            Logger::Network("处理请求 " + transport::LoggedPathAndQuery(message.url) +
                            " 参数 ↓ \n" + SecretMasking::MaskJsonText(body));
        }
        message.body = body;
    }

    // The request's own headers come after the signature headers, and three names are treated
    // apart. Authorization replaces the account's token, and both "abc" and "Bearer abc" end as
    // "Bearer abc". Accept-Language is appended, so "en" and "fr" give "en, fr". Content-Type
    // counts only when there is a body.
    if (const std::shared_ptr<ZeltoHeaders> own = request.Headers()) {
        for (const auto& [name, value] : *own) {
            if (platform::EqualsIgnoreCaseAscii(name, "Authorization")) {
                authorization = kBearerPrefix + WithoutBearer(value);
            } else if (platform::EqualsIgnoreCaseAscii(name, "Accept-Language")) {
                acceptLanguage += ", " + value;
            } else if (platform::EqualsIgnoreCaseAscii(name, "Content-Type")) {
                if (contentType)  // only a body has a content type
                    contentType = value;
            } else {
                headers.Set(name, value);
            }
        }
    }

    ZeltoHeaders own;
    own.Set("Accept-Language", acceptLanguage);
    for (const auto& [name, value] : headers) own.Set(name, value);
    if (authorization)
        own.Set("Authorization", *authorization);
    if (contentType)
        own.Set("Content-Type", *contentType);
    // The client sends its default headers first.
    ZeltoHeaders sent;
    // This merged set serves the log line below. The message itself carries only the request's
    // headers, because the client adds its defaults on sending.
    for (const auto& [name, value] : Client.DefaultHeaders()) sent.Set(name, value);
    for (const auto& [name, value] : own) {
        sent.Set(name, value);
        message.headers.emplace_back(name, value);
    }

    if (Logger::Enable()) {
        Logger::Network(platform::Format("发起请求: {0} -> {1} | Headers -> {2}", message.method,
                                         SecretMasking::MaskUrlQuery(message.url),
                                         transport::LoggedText(sent)));
    }
    return message;
}

void NativeCoreNetwork::OnCompleted(const std::shared_ptr<ZeltoRequestBase>& request,
                                    const ErasedResultCallable& callable, bool retry,
                                    const std::string& address, HttpResponse response) {
    // Failures without a response are answered at once, whatever the retry flag says; only
    // OnResponse acts on it. A cancelled request is reported in the same way as a time-out.
    switch (response.error) {
        case HttpError::None:
            OnResponse(request, callable, retry, address, response);
            return;
        case HttpError::TimedOut:
        case HttpError::Cancelled:
            callable.Fail(ServiceError(-1001, "Request timeout"));
            return;
        default:
            callable.Fail(ServiceError(-1, response.errorMessage.empty() ? "network unknown error"
                                                                         : response.errorMessage));
            return;
    }
}

void NativeCoreNetwork::OnResponse(const std::shared_ptr<ZeltoRequestBase>& request,
                                   const ErasedResultCallable& callable, bool retry,
                                   const std::string& address, const HttpResponse& response) {
    // Logs, decoders and error texts below all use this cleaned copy rather than the raw bytes.
    const std::string body = platform::SanitizeUtf8(response.body);
    const long status = response.statusCode;
    if (Logger::Enable()) {
        Logger::Network(
            platform::Format("Response: {0} | {1} - {2}", transport::LoggedPathAndQuery(address),
                             transport::HttpStatusName(status), SecretMasking::MaskJsonText(body)));
        Logger::Network("ResponseHeaders: " +
                        transport::LoggedText(transport::JoinHeaders(response.headers)));
    }
    const std::string traceId = response.Header("Trace-Id").value_or("");

    if (status >= 200 && status <= 299) {
        transport::AnswerSuccessBody(callable, body);
        return;
    }
    if (status == 401) {
        // A true result leaves the answer to the refresh; on false nobody else will answer, so the
        // callable fails here. The resend goes through Send, which reads the retry flag from the
        // request anew: after a 503, a resend and then a 401, the refreshed request may be resent
        // for network reasons once more.
        const bool refreshing = transport::RefreshTokenThenResend(
            AccountService.get(), *request, callable,
            [self = shared_from_this(), request, callable] { self->Send(request, callable); });
        if (!refreshing)
            callable.Fail(ServiceError(401, "Unauthorized"));
        return;
    }
    if (status == 408) {
        if (retry) {
            Resend(request, callable);
        } else {
            callable.Fail(ServiceError(-1001, "Request timeout"));
        }
        return;
    }
    // A 500 is not resent even with retry on. The trace id is set after the try block, so both the
    // decoded error and the -1003 fallback carry it.
    if (status == 500) {
        ServiceError error;
        try {
            error = transport::DecodeErrorBody(status, body);
        } catch (...) {
            error = ServiceError(
                -1003, platform::Format("{0} - {1}", transport::HttpStatusName(status), body));
        }
        error.SetTraceID(traceId);
        callable.Fail(error);
        return;
    }
    // Reached by what the checks above let through, so a 404 is resent just like a 503. Resend
    // turns the flag off, and a second such status falls through to the error below.
    if (retry) {
        Resend(request, callable);
        return;
    }
    ServiceError error;
    try {
        // Here the trace id is set inside the try block, so only a decoded error carries it. If
        // decoding throws, the answer is -1003 with the body as its text.
        error = transport::DecodeErrorBody(status, body);
        error.SetTraceID(traceId);
    } catch (...) {
        error = ServiceError(-1003, body);
    }
    callable.Fail(error);
}

void NativeCoreNetwork::Resend(const std::shared_ptr<ZeltoRequestBase>& request,
                               const ErasedResultCallable& callable) {
    try {
        // This runs in a completion, where the original caller can no longer catch anything; an
        // exception while building the message therefore has to become a failure, or the callable
        // would get no answer.
        SendRequest(request, callable, false);
    } catch (...) {
        const auto error = std::current_exception();
        LogError("NativeCoreNetwork - 重新发起请求失败：", error);
        callable.Fail(ServiceError(-1, NetworkErrorText(error)));
    }
}

}  // namespace Quorvel::Sdk::Core
