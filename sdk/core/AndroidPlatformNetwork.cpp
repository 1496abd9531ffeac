/*
 * Sends requests through the Android side's HTTP service. Init must come first, since it fetches
 * the modules and fixes the global headers; Send then builds the envelope and hands it over with a
 * callback object whose success action leads to OnResponse. There a success status is decoded, a
 * 401 may refresh the token and go through Send again, and other statuses become errors. Failures
 * reported by the Android side itself go straight to the callable.
 */
#include "sdk/core/AndroidPlatformNetwork.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/base/JsonText.h"
#include "platform/base/Text.h"
#include "sdk/core/AndroidBridgeCallable.h"
#include "sdk/core/Logging.h"
#include "sdk/core/SecretMasking.h"
#include "sdk/core/TransportCommon.h"

namespace Quorvel::Sdk::Core {
namespace {

// Expects the method already in upper case, as ConvertToRequest passes it; for these two the
// parameters go into the URL and no body is written.
bool CarriesQuery(const std::string& upperMethod) {
    return upperMethod == "GET" || upperMethod == "DELETE";
}

// The headers of the request line: "Authorization" left out, every other
// secret value masked.
std::string LoggedHeaders(ZeltoHeaders headers) {
    // Works on the by-value copy, so the header object being sent keeps its Authorization.
    headers.Remove("Authorization");
    return transport::LoggedText(headers);
}

}  // namespace

AndroidPlatformNetwork::AndroidPlatformNetwork() : NetworkService(kHttpManager4EngineClass) {}

void AndroidPlatformNetwork::Init() {
    auto& registry = ModuleRegister::Service();
    Configuration = registry.Get<IRegisterConfiguration>(ServiceIdentifier::Configuration);
    PlatformInfo = registry.Get<IRegisterNativePlatformInfo>(ServiceIdentifier::NativePlatformInfo);
    AccountService = registry.Get<IRegisterAccountService>(ServiceIdentifier::AccountService);
    // The configuration is checked because it is dereferenced just below; the account service may
    // be absent.
    if (!Configuration)
        throw std::logic_error("the network module needs the configuration module");

    GlobalHeaders.Set("Content-Type", "application/json");
    GlobalHeaders.Set("device_category", "android");
    GlobalHeaders.Set("mainland", Configuration->SdkServiceTarget() == ServiceTarget::Mainland
                                      ? "true"
                                      : "false");
    GlobalHeaders.Set("Accept-Language", transport::AcceptLanguage());
    // Set last, so an Init that throws leaves Send refusing requests.
    initialized_ = true;
}

std::string AndroidPlatformNetwork::ConvertToRequest(ZeltoRequestBase& request) const {
    const std::string address = transport::BaseUrlOf(request, Configuration.get()) + "/" +
                                request.Version() + request.Path();
    const std::string method = platform::ToUpperAscii(request.Method());

    std::shared_ptr<ZeltoHeaders> headers = request.Headers();
    if (!headers)
        headers = std::make_shared<ZeltoHeaders>();
    // The global headers are set after the request's own, the reverse of EngineNetwork, which
    // starts with its defaults.
    for (const auto& [name, value] : GlobalHeaders) headers->Set(name, value);
    if (auto authorization = transport::BearerAuthorization(request, AccountService.get()))
        headers->Set("Authorization", std::move(*authorization));

    std::shared_ptr<ZeltoParameters> parameters = request.Parameters();
    if (!parameters)
        parameters = std::make_shared<ZeltoParameters>();
    // Has to run before the query or body is built, since both are made from the parameters handed
    // in here.
    transport::AddFlagFields(request, Configuration.get(), PlatformInfo.get(), *headers,
                             *parameters);

    std::string url = address;
    std::optional<std::string> body;
    if (CarriesQuery(method)) {
        url += transport::BuildQuery(*parameters);
    } else {
        // Dumped once: the same text is signed and sent.
        body = transport::ToJson(*parameters).dump();
        // The signature covers the exact body text; requests that carry a query skip this step,
        // whatever Signature() returns.
        if (request.Signature()) {
            for (const auto& [name, value] : request.SignatureHandler(*body))
                headers->Set(name, value);
        }
    }

    // The envelope {"url", "method", "timeout", "body" (not for a query),
    // "headers"}, written as its JSON object would dump it.
    std::string envelope = "{\"url\":";
    platform::AppendJsonString(envelope, url);
    envelope += ",\"method\":";
    platform::AppendJsonString(envelope, method);
    envelope += ",\"timeout\":";
    // The time-out travels in seconds with a fraction: 1500 ms is written as 1.5.
    envelope +=
        platform::OrderedJson(std::chrono::duration<double>(request.TimeOut()).count()).dump();
    if (body) {
        envelope += ",\"body\":";
        platform::AppendJsonString(envelope, *body);
    }
    envelope += ",\"headers\":{";
    bool first = true;
    for (const auto& [name, value] : *headers) {
        if (!first)
            envelope += ',';
        first = false;
        platform::AppendJsonString(envelope, name);
        envelope += ':';
        platform::AppendJsonString(envelope, value);
    }
    envelope += "}}";

    if (Logger::Enable()) {
        Logger::Network(platform::Format("发起请求: {0} -> {1} | Headers -> {2}", method,
                                         SecretMasking::MaskUrlQuery(url),
                                         LoggedHeaders(*headers)));
    }
    return envelope;
}

void AndroidPlatformNetwork::Send(std::shared_ptr<ZeltoRequestBase> request,
                                  ErasedResultCallable callable) {
    if (!request)
        throw std::invalid_argument("AndroidPlatformNetwork::Send needs a request");
    if (!initialized_)
        throw std::logic_error("the network module is not set up");
    auto bridge = std::make_shared<AndroidBridgeCallable<ZeltoResponse>>();
    // Holding self keeps this object alive until the answer arrives, and request and callable stay
    // at hand for a resend after a 401.
    bridge->OnSuccessCallable = [self = shared_from_this(), request,
                                 callable](const ZeltoResponse& response) {
        self->OnResponse(request, callable, response);
    };
    bridge->OnFailureCallable = [callable](const ServiceError& error) { callable.Fail(error); };
    // An exception raised while converting leaves Send and reaches its caller; the callable is not
    // answered in that case.
    const std::string envelope = ConvertToRequest(*request);
    NetworkService.Call("SendRequest", envelope, bridge);
}

void AndroidPlatformNetwork::OnResponse(const std::shared_ptr<ZeltoRequestBase>& request,
                                        const ErasedResultCallable& callable,
                                        const ZeltoResponse& response) {
    if (response.IsSuccess()) {
        transport::AnswerSuccessBody(callable, response.BodyRaw);
        return;
    }
    if (response.StatusCode == 401) {
        // The resend goes through Send, so the envelope is built anew and the Authorization header
        // is asked for again. The callable is answered here only when no refresh was started.
        const bool refreshing = transport::RefreshTokenThenResend(
            AccountService.get(), *request, callable,
            [self = shared_from_this(), request, callable] { self->Send(request, callable); });
        if (!refreshing)
            callable.Fail(ServiceError(401, "Unauthorized"));
        return;
    }
    callable.Fail(response.ToError());
}

}  // namespace Quorvel::Sdk::Core
