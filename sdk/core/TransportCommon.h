#pragma once
// Pieces of the wire request and of the answer that the transports of the
// network module share: the query, the JSON forms of the maps, the fields of
// the request flags, the per-request language, the answer of a 2xx body,
// the error of an error body and the 401 token refresh.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/net/HttpClient.h"
#include "sdk/core/Services.h"
#include "sdk/core/ZeltoRequestAbstract.h"

namespace Quorvel::Sdk::Core::transport {

// "?k=v&k=v" in the map's order, RFC 3986 escaped; empty without
// parameters. Values in their plain text form: texts as they are, numbers
// in decimal, booleans "True"/"False". Throws std::invalid_argument for a
// value without one (null, object, array).
std::string BuildQuery(const ZeltoParameters& parameters);

platform::OrderedJson ToJson(const ZeltoParameters& parameters);
platform::OrderedJson ToJson(const ZeltoHeaders& headers);
// The JSON text of a map for a log line, secrets masked; `indent` < 0: compact.
std::string LoggedText(const ZeltoParameters& parameters, int indent = -1);
std::string LoggedText(const ZeltoHeaders& headers, int indent = -1);
// Received headers as a map: names as received, the values of a name that
// comes again joined with ", ".
ZeltoHeaders JoinHeaders(const platform::HeaderList& headers);

// The path and query of an absolute address ("http://h:1/v1/x?a=1" ->
// "/v1/x?a=1"), secret query values masked, for log lines.
std::string LoggedPathAndQuery(const std::string& address);

// The request's BaseURL, or the configuration's ServiceApiBaseURL when it is
// empty ("" without a configuration).
std::string BaseUrlOf(const ZeltoRequestBase& request, const IRegisterConfiguration* configuration);

// "zh_TW" for ChineseTraditional, otherwise the localization module's
// CurrentLanguageCode; read at each call.
std::string AcceptLanguage();

// The fields of the request's flags, in this order: header and parameter
// "app_id" (AppID), parameter "channel" (Channel), parameters "device_id" and
// "device_name" (DeviceInfo). Throws std::logic_error when a set flag needs a
// module that is missing.
void AddFlagFields(const ZeltoRequestBase& request, const IRegisterConfiguration* configuration,
                   IRegisterNativePlatformInfo* platformInfo, ZeltoHeaders& headers,
                   ZeltoParameters& parameters);

// "Bearer " + the inner token's value (nothing after the space while nobody
// is signed in) for a HasToken request when an account service is present;
// nullopt otherwise.
std::optional<std::string> BearerAuthorization(const ZeltoRequestBase& request,
                                               const IRegisterAccountService* account);

// A 2xx body: decoded into the callable's type and answered. A body that does
// not decode gives the network line "服务器数据解析失败：" + message and the
// failure (-1, message).
void AnswerSuccessBody(const ErasedResultCallable& callable, const std::string& body);

// The code of a failure from an HTTP status: the status narrowed to 32 bits,
// -1 for none (0). A failure never carries 0, which reads as success.
int FailureCode(std::int64_t status);

// The error of an error body: its "code" and "message" (a missing, null or 0
// code: FailureCode(status), with the body as message when the message is
// missing too; a missing message otherwise: ""). Throws when the body is not
// a JSON object, its "code" not an integer that fits 32 bits exactly or its
// "message" not a text.
ServiceError DecodeErrorBody(std::int64_t status, const std::string& body);

// The 401 rule. With an account service and a request whose HasToken and
// NotRefreshedToken hold: clears NotRefreshedToken, asks the account service
// for a new token, runs `resend` when it succeeds (an error `resend` raises
// is logged and answered as -1) and answers the refresh's error when it
// fails; returns true. Otherwise does nothing and returns false. The
// callable is answered once whatever the account service does.
bool RefreshTokenThenResend(IRegisterAccountService* account, ZeltoRequestBase& request,
                            const ErasedResultCallable& callable, std::function<void()> resend);

// The standard name of an HTTP status in PascalCase ("OK",
// "InternalServerError"), or its decimal number when it has none.
std::string HttpStatusName(long status);

}  // namespace Quorvel::Sdk::Core::transport
