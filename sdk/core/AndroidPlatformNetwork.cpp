#include "sdk/core/AndroidPlatformNetwork.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "sdk/core/AndroidBridgeCallable.h"
#include "sdk/core/InternalLocalization.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/SecretMasking.h"

namespace Quorvel::Sdk::Core {
namespace {

using platform::OrderedJson;

bool CarriesQuery(const std::string& upperMethod) {
    return upperMethod == "GET" || upperMethod == "DELETE";
}

// The plain text form of a query value: texts as they are, numbers in
// decimal, booleans "True"/"False". Null, objects and arrays have none.
std::string QueryText(const std::string& key, const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::value_t::string:
            return value.get_ref<const std::string&>();
        case OrderedJson::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case OrderedJson::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case OrderedJson::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case OrderedJson::value_t::number_float:
            return platform::FormatArg(value.get<double>());
        default:
            throw std::invalid_argument(platform::Format(
                "the query parameter \"{0}\" ({1}) has no text form", key, value.type_name()));
    }
}

// "?k=v&k=v" in the map's order, RFC 3986 escaped; empty without parameters.
std::string BuildQuery(const ZeltoParameters& parameters) {
    std::string query;
    for (const auto& [key, value] : parameters) {
        query += query.empty() ? '?' : '&';
        query += platform::EscapeDataString(key);
        query += '=';
        query += platform::EscapeDataString(QueryText(key, value));
    }
    return query;
}

OrderedJson ToJson(const ZeltoParameters& parameters) {
    OrderedJson body = OrderedJson::object();
    for (const auto& [key, value] : parameters) body[key] = value;
    return body;
}

OrderedJson ToJson(const ZeltoHeaders& headers) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [name, value] : headers) out[name] = value;
    return out;
}

// The headers of the request line: "Authorization" left out, every other
// secret value masked.
std::string LoggedHeaders(const ZeltoHeaders& headers) {
    ZeltoHeaders shown = SecretMasking::MaskMap(headers);
    shown.Remove("Authorization");
    return ToJson(shown).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

void LogError(const char* prefix, const std::exception_ptr& error) noexcept {
    try {
        Logger::Error(std::string(prefix) + NetworkErrorText(error));
    } catch (...) {
        // The log sink failed; the answer still goes on.
    }
}

}  // namespace

AndroidPlatformNetwork::AndroidPlatformNetwork() : NetworkService(kHttpManager4EngineClass) {}

void AndroidPlatformNetwork::Init() {
    auto& registry = ModuleRegister::Service();
    Configuration = registry.Get<IRegisterConfiguration>(ServiceIdentifier::Configuration);
    PlatformInfo = registry.Get<IRegisterNativePlatformInfo>(ServiceIdentifier::NativePlatformInfo);
    AccountService = registry.Get<IRegisterAccountService>(ServiceIdentifier::AccountService);
    if (!Configuration)
        throw std::logic_error("the network module needs the configuration module");

    auto& localization = *InternalLocalization::Service();
    GlobalHeaders.Set("Content-Type", "application/json");
    GlobalHeaders.Set("device_category", "android");
    GlobalHeaders.Set("mainland", Configuration->SdkServiceTarget() == ServiceTarget::Mainland
                                      ? "true"
                                      : "false");
    GlobalHeaders.Set("Accept-Language",
                      localization.CurrentLanguage() == PlatformLanguage::ChineseTraditional
                          ? "zh_TW"
                          : localization.CurrentLanguageCode());
    initialized_ = true;
}

std::string AndroidPlatformNetwork::ConvertToRequest(ZeltoRequestBase& request) const {
    std::string baseUrl = request.BaseURL();
    if (baseUrl.empty())
        baseUrl = Configuration->ServiceApiBaseURL();
    const std::string address = baseUrl + "/" + request.Version() + request.Path();
    const std::string method = platform::ToUpperAscii(request.Method());

    OrderedJson envelope = OrderedJson::object();
    envelope["url"] = address;
    envelope["method"] = method;
    envelope["timeout"] = std::chrono::duration<double>(request.TimeOut()).count();

    std::shared_ptr<ZeltoHeaders> headers = request.Headers();
    if (!headers)
        headers = std::make_shared<ZeltoHeaders>();
    for (const auto& [name, value] : GlobalHeaders) headers->Set(name, value);
    if (request.HasToken() && AccountService) {
        const auto token = AccountService->InnerToken();
        headers->Set("Authorization", "Bearer " + (token ? token->Value() : std::string()));
    }

    std::shared_ptr<ZeltoParameters> parameters = request.Parameters();
    if (!parameters)
        parameters = std::make_shared<ZeltoParameters>();
    if (request.AppID()) {
        const std::string appId = Configuration->AppID();
        headers->Set("app_id", appId);
        parameters->Set("app_id", appId);
    }
    if (request.Channel())
        parameters->Set("channel", Configuration->Channel());
    if (request.DeviceInfo()) {
        if (!PlatformInfo)
            throw std::logic_error("device facts need the native platform information module");
        parameters->Set("device_id", PlatformInfo->DeivceUniqueIdentifier());
        parameters->Set("device_name", PlatformInfo->DeviceModel());
    }

    if (CarriesQuery(method)) {
        envelope["url"] = address + BuildQuery(*parameters);
    } else {
        // Dumped once: the same text is signed and sent.
        const std::string body = ToJson(*parameters).dump();
        envelope["body"] = body;
        if (request.Signature()) {
            for (const auto& [name, value] : request.SignatureHandler(body))
                headers->Set(name, value);
        }
    }
    envelope["headers"] = ToJson(*headers);

    if (Logger::Enable()) {
        Logger::Network(platform::Format(
            "发起请求: {0} -> {1} | Headers -> {2}", method,
            SecretMasking::MaskUrlQuery(envelope["url"].get_ref<const std::string&>()),
            LoggedHeaders(*headers)));
    }
    return envelope.dump();
}

void AndroidPlatformNetwork::Send(std::shared_ptr<ZeltoRequestBase> request,
                                  ErasedResultCallable callable) {
    if (!request)
        throw std::invalid_argument("AndroidPlatformNetwork::Send needs a request");
    if (!initialized_)
        throw std::logic_error("the network module is not set up");
    auto bridge = std::make_shared<AndroidBridgeCallable<ZeltoResponse>>();
    bridge->OnSuccessCallable = [self = shared_from_this(), request,
                                 callable](const ZeltoResponse& response) {
        self->OnResponse(request, callable, response);
    };
    bridge->OnFailureCallable = [callable](const ServiceError& error) { callable.Fail(error); };
    const std::string envelope = ConvertToRequest(*request);
    NetworkService.Call("SendRequest", envelope, bridge);
}

void AndroidPlatformNetwork::OnResponse(const std::shared_ptr<ZeltoRequestBase>& request,
                                        const ErasedResultCallable& callable,
                                        const ZeltoResponse& response) {
    if (response.IsSuccess()) {
        std::function<void()> answer;
        try {
            answer = callable.DecodeSuccess(response.BodyRaw);
        } catch (...) {
            const std::string message = NetworkErrorText(std::current_exception());
            Logger::Network("服务器数据解析失败：" + message);
            callable.Fail(ServiceError(-1, message));
            return;
        }
        answer();  // errors of the caller's actions are logged there, not answered again
        return;
    }
    if (response.StatusCode == 401) {
        if (AccountService && request->HasToken() && request->NotRefreshedToken()) {
            request->SetNotRefreshedToken(false);
            RefreshAndResend(request, callable);
        } else {
            callable.Fail(ServiceError(401, "Unauthorized"));
        }
        return;
    }
    callable.Fail(response.ToError());
}

void AndroidPlatformNetwork::RefreshAndResend(const std::shared_ptr<ZeltoRequestBase>& request,
                                              const ErasedResultCallable& callable) {
    // The caller's callable is answered once, whatever the account service does.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ResultCallable<> refresh(
        [self = shared_from_this(), request, callable, answered] {
            if (answered->exchange(true))
                return;
            try {
                self->Send(request, callable);
            } catch (...) {
                const auto error = std::current_exception();
                LogError("AndroidPlatformNetwork - 重新发起请求失败：", error);
                callable.Fail(ServiceError(-1, NetworkErrorText(error)));
            }
        },
        [callable, answered](const ServiceError& error) {
            if (!answered->exchange(true))
                callable.Fail(error);
        });
    try {
        AccountService->RefreshInnerToken(refresh);
    } catch (...) {
        const auto error = std::current_exception();
        LogError("AndroidPlatformNetwork - 刷新令牌失败：", error);
        if (!answered->exchange(true))
            callable.Fail(ServiceError(-1, NetworkErrorText(error)));
    }
}

}  // namespace Quorvel::Sdk::Core
