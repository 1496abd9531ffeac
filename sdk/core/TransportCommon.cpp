/*
 * Does the work around one HTTP exchange that does not depend on how the bytes travel. Before
 * sending, it adds the fields a request's flags ask for, builds the query and the authorization
 * value, and makes masked text for the log. Afterwards it joins the answer's headers and turns the
 * body into a success or a ServiceError. A request may also be sent again after one token refresh.
 * Throughout, the callable must get a single answer, so decoding, logging and answering are kept
 * as separate steps.
 */
#include "sdk/core/TransportCommon.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "sdk/core/InternalLocalization.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/SecretMasking.h"

namespace Quorvel::Sdk::Core::transport {
namespace {

using platform::OrderedJson;

// Gives the text of one query value before escaping. Null, arrays and objects throw, so BuildQuery
// fails as a whole instead of leaving a parameter out.
std::string QueryText(const std::string& key, const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::value_t::string:
            return value.get_ref<const std::string&>();
        case OrderedJson::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case OrderedJson::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        // Kept apart from the signed case because a value above the int64 range would otherwise
        // come out negative.
        case OrderedJson::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case OrderedJson::value_t::number_float:
            return platform::FormatArg(value.get<double>());
        default:
            throw std::invalid_argument(platform::Format(
                "the query parameter \"{0}\" ({1}) has no text form", key, value.type_name()));
    }
}

template <class Map>
OrderedJson MapJson(const Map& map) {
    // The ordered object keeps the order in which the map is walked.
    OrderedJson out = OrderedJson::object();
    for (const auto& [name, value] : map) out[name] = value;
    return out;
}

// An indent of -1 gives a single line. Non-ASCII text stays readable, and invalid UTF-8 is
// replaced instead of throwing.
std::string Dump(const OrderedJson& json, int indent) {
    return json.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

// Callers answer the callable right after this, so an error while building the text must not get
// out either.
void LogError(const char* prefix, const std::exception_ptr& error) noexcept {
    try {
        Logger::Error(prefix + NetworkErrorText(error));
    } catch (...) {
        // The log sink failed; the answer still goes on.
    }
}

struct StatusName {
    long status;
    const char* name;
};

// Searched from the front, so the order does not matter for the result. A status that is not
// listed is shown as its number.
constexpr StatusName kStatusNames[] = {
    {100, "Continue"},
    {101, "SwitchingProtocols"},
    {102, "Processing"},
    {103, "EarlyHints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "NonAuthoritativeInformation"},
    {204, "NoContent"},
    {205, "ResetContent"},
    {206, "PartialContent"},
    {207, "MultiStatus"},
    {208, "AlreadyReported"},
    {226, "IMUsed"},
    {300, "MultipleChoices"},
    {301, "MovedPermanently"},
    {302, "Found"},
    {303, "SeeOther"},
    {304, "NotModified"},
    {305, "UseProxy"},
    {306, "Unused"},
    {307, "TemporaryRedirect"},
    {308, "PermanentRedirect"},
    {400, "BadRequest"},
    {401, "Unauthorized"},
    {402, "PaymentRequired"},
    {403, "Forbidden"},
    {404, "NotFound"},
    {405, "MethodNotAllowed"},
    {406, "NotAcceptable"},
    {407, "ProxyAuthenticationRequired"},
    {408, "RequestTimeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "LengthRequired"},
    {412, "PreconditionFailed"},
    {413, "RequestEntityTooLarge"},
    {414, "RequestUriTooLong"},
    {415, "UnsupportedMediaType"},
    {416, "RequestedRangeNotSatisfiable"},
    {417, "ExpectationFailed"},
    {421, "MisdirectedRequest"},
    {422, "UnprocessableEntity"},
    {423, "Locked"},
    {424, "FailedDependency"},
    {426, "UpgradeRequired"},
    {428, "PreconditionRequired"},
    {429, "TooManyRequests"},
    {431, "RequestHeaderFieldsTooLarge"},
    {451, "UnavailableForLegalReasons"},
    {500, "InternalServerError"},
    {501, "NotImplemented"},
    {502, "BadGateway"},
    {503, "ServiceUnavailable"},
    {504, "GatewayTimeout"},
    {505, "HttpVersionNotSupported"},
    {506, "VariantAlsoNegotiates"},
    {507, "InsufficientStorage"},
    {508, "LoopDetected"},
    {510, "NotExtended"},
    {511, "NetworkAuthenticationRequired"},
};

}  // namespace

// No parameters give an empty text, without the "?". A number 1 under "a" and true under "b" give
// "?a=1&b=True". Names and values are escaped, so an "&" inside a value cannot start a new pair.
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

// Values are kept unmasked here; log lines need LoggedText.
OrderedJson ToJson(const ZeltoParameters& parameters) {
    return MapJson(parameters);
}

OrderedJson ToJson(const ZeltoHeaders& headers) {
    return MapJson(headers);
}

// Masking works on the names in the map, so it has to come before the dump to text.
std::string LoggedText(const ZeltoParameters& parameters, int indent) {
    return Dump(MapJson(SecretMasking::MaskMap(parameters)), indent);
}

std::string LoggedText(const ZeltoHeaders& headers, int indent) {
    return Dump(MapJson(SecretMasking::MaskMap(headers)), indent);
}

ZeltoHeaders JoinHeaders(const platform::HeaderList& headers) {
    ZeltoHeaders out;
    for (const auto& [name, value] : headers) {
        // A header that arrives more than once becomes one entry: "a" and then "b" give "a, b", in
        // order of arrival.
        if (std::string* held = out.Find(name)) {
            *held += ", " + value;
        } else {
            out.Set(name, value);
        }
    }
    return out;
}

std::string LoggedPathAndQuery(const std::string& address) {
    const std::size_t scheme = address.find("://");
    // The search starts behind "://" so that its slashes are not taken for the path. Text without
    // a scheme is used from its start, and an address with no path is logged as "/".
    const std::size_t path = scheme == std::string::npos ? 0 : address.find('/', scheme + 3);
    return SecretMasking::MaskUrlQuery(path == std::string::npos ? "/" : address.substr(path));
}

std::string BaseUrlOf(const ZeltoRequestBase& request,
                      const IRegisterConfiguration* configuration) {
    // The request's own address wins over the configured one. The result can still be empty, when
    // the configuration is null or has no address for its target and environment.
    std::string baseUrl = request.BaseURL();
    if (baseUrl.empty() && configuration)
        baseUrl = configuration->ServiceApiBaseURL();
    return baseUrl;
}

std::string AcceptLanguage() {
    auto& localization = *InternalLocalization::Service();
    // Traditional Chinese is sent as "zh_TW" whatever its language code is; other languages send
    // their code.
    return localization.CurrentLanguage() == PlatformLanguage::ChineseTraditional
               ? "zh_TW"
               : localization.CurrentLanguageCode();
}

void AddFlagFields(const ZeltoRequestBase& request, const IRegisterConfiguration* configuration,
                   IRegisterNativePlatformInfo* platformInfo, ZeltoHeaders& headers,
                   ZeltoParameters& parameters) {
    // Checked before anything is added. The device check below comes after the first fields are
    // set, so after an exception the headers and parameters may be partly filled and should not be
    // used.
    if ((request.AppID() || request.Channel()) && !configuration)
        throw std::logic_error("the request's flags need the configuration module");
    if (request.AppID()) {
        // Read once, so the header and the parameter carry the same value.
        const std::string appId = configuration->AppID();
        headers.Set("app_id", appId);
        parameters.Set("app_id", appId);
    }
    if (request.Channel())
        parameters.Set("channel", configuration->Channel());
    if (request.DeviceInfo()) {
        if (!platformInfo)
            throw std::logic_error("device facts need the native platform information module");
        parameters.Set("device_id", platformInfo->DeivceUniqueIdentifier());
        parameters.Set("device_name", platformInfo->DeviceModel());
    }
}

// No value means the request wants no token or there is no account service. With a service that
// holds no token, the result is "Bearer " with nothing behind it. The token is read at the time of
// the call, so a request sent again after a refresh must call this again.
std::optional<std::string> BearerAuthorization(const ZeltoRequestBase& request,
                                               const IRegisterAccountService* account) {
    if (!request.HasToken() || !account)
        return std::nullopt;
    const auto token = account->InnerToken();
    return "Bearer " + (token ? token->Value() : std::string());
}

void AnswerSuccessBody(const ErasedResultCallable& callable, const std::string& body) {
    // Declared outside the try so that only decoding is guarded. Calling it inside would let an
    // error from the answer lead to a second one.
    std::function<void()> answer;
    try {
        answer = callable.DecodeSuccess(body);
    } catch (...) {
        const std::string message = NetworkErrorText(std::current_exception());
        Logger::Network("服务器数据解析失败：" + message);
        callable.Fail(ServiceError(-1, message));
        return;
    }
    answer();  // errors of the caller's actions are logged there, not answered again
}

// Keeps a failure from carrying code 0: 404 stays 404, while 0 and 4294967296, which narrows to 0,
// both give -1.
int FailureCode(std::int64_t status) {
    const int code = static_cast<int>(status);  // narrowed to 32 bits
    return code != 0 ? code : -1;
}

// Throws when the body is not an object or a member has the wrong type, so the caller needs its
// own answer for that case.
ServiceError DecodeErrorBody(std::int64_t status, const std::string& body) {
    const auto json = platform::ParseJson(body);
    if (!json.is_object())
        throw std::invalid_argument(std::string("the error body is not a JSON object but ") +
                                    json.type_name());
    // A member that is null is treated like a missing one.
    const auto code = json.find("code");
    const auto message = json.find("message");
    const bool hasMessage = message != json.end() && !message->is_null();
    // A code must fit 32 bits exactly (the integer rule): cut down, a larger
    // number could read 0, success; 7.9 is no code either.
    const int bodyCode = code == json.end() || code->is_null() ? 0 : code->get<int>();
    // With status 503, {"code":0,"message":"busy"} gives (503, "busy"), and {"code":0} gives 503
    // with the whole body as its message.
    if (bodyCode == 0) {
        // Code 0 would read as success: the HTTP status stands in for it.
        return ServiceError(FailureCode(status), hasMessage ? message->get<std::string>() : body);
    }
    // A body with its own code keeps it whatever the status is, and a missing message stays empty
    // here.
    return ServiceError(bodyCode, hasMessage ? message->get<std::string>() : "");
}

bool RefreshTokenThenResend(IRegisterAccountService* account, ZeltoRequestBase& request,
                            const ErasedResultCallable& callable, std::function<void()> resend) {
    // False means nothing was started and the caller still has to answer. True means the answer is
    // handled from here on, and the caller must not give one.
    if (!account || !request.HasToken() || !request.NotRefreshedToken())
        return false;
    // Cleared before the refresh starts, so if the resent request comes back here it gets false.
    // That limits a request to one refresh and prevents an endless loop.
    request.SetNotRefreshedToken(false);
    // The caller's callable is answered once, whatever the account service does.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ResultCallable<> refresh(
        [callable, answered, resend = std::move(resend)] {
            // exchange returns the earlier value, so only the first outcome sees false and goes
            // on. The flag is shared and atomic because the refresh may end after this function
            // has returned, or on another thread.
            if (answered->exchange(true))
                return;
            try {
                // When this returns normally, the answer is left to the resent request. The
                // callable is failed here only if the resend itself throws.
                resend();
            } catch (...) {
                const auto error = std::current_exception();
                LogError("重新发起请求失败：", error);
                callable.Fail(ServiceError(-1, NetworkErrorText(error)));
            }
        },
        [callable, answered](const ServiceError& error) {
            if (!answered->exchange(true))
                callable.Fail(error);
        });
    // The service may throw after it has already called back. The error is then logged, and the
    // flag stops a second answer.
    try {
        account->RefreshInnerToken(refresh);
    } catch (...) {
        const auto error = std::current_exception();
        LogError("刷新令牌失败：", error);
        if (!answered->exchange(true))
            callable.Fail(ServiceError(-1, NetworkErrorText(error)));
    }
    return true;
}

std::string HttpStatusName(long status) {
    const auto* it = std::find_if(std::begin(kStatusNames), std::end(kStatusNames),
                                  [status](const StatusName& s) { return s.status == status; });
    // 404 gives "NotFound", and an unlisted 418 gives "418".
    return it != std::end(kStatusNames) ? it->name : std::to_string(status);
}

}  // namespace Quorvel::Sdk::Core::transport
