#include "sdk/core/ZeltoResponse.h"

#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Logging.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/TransportCommon.h"

namespace Quorvel::Sdk::Core {
namespace {

constexpr const char* kTraceIdHeader = "Trace-Id";

// The trace id of the headers text: its "Trace-Id" member, the name in any
// letter case as header names are (HTTP/2 sends them in lower case); the
// exact spelling first, else the first in the text. Empty when it has none.
// Throws when the text is not a JSON object.
std::string TraceIdOf(const std::string& headersText) {
    const auto headers = platform::ParseJson<platform::OrderedJson>(headersText);
    if (!headers.is_object())
        throw std::invalid_argument("the response headers are not a JSON object");
    auto it = headers.find(kTraceIdHeader);
    for (auto m = headers.begin(); it == headers.end() && m != headers.end(); ++m) {
        if (platform::EqualsIgnoreCaseAscii(m.key(), kTraceIdHeader))
            it = m;
    }
    if (it == headers.end())
        return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ServiceError ZeltoResponse::ToError() const {
    if (StatusCode == 401)
        return ServiceError(401, BodyRaw);
    try {
        ServiceError error = transport::DecodeErrorBody(StatusCode, BodyRaw);
        if (!Headers.empty())
            error.SetTraceID(TraceIdOf(Headers));
        return error;
    } catch (...) {
        Logger::Error(platform::Format("ZeltoResponse - 错误数据解析失败 [statusCode = {0}]: {1}",
                                       StatusCode, NetworkErrorText(std::current_exception())));
        return ServiceError(transport::FailureCode(StatusCode), BodyRaw);
    }
}

void from_json(const platform::Json& j, ZeltoResponse& response) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("a response is a JSON object, not ") +
                                    j.type_name());
    ReadMember(j, "statusCode", response.StatusCode);
    ReadMember(j, "headers", response.Headers);
    ReadMember(j, "body", response.BodyRaw);
}

}  // namespace Quorvel::Sdk::Core
