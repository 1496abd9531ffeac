#pragma once
// The Android side's answer to one HTTP exchange: {"statusCode", "headers"
// (a string holding the JSON text of the response headers), "body"}. Other
// members are ignored; a missing one keeps its default.
#include <cstdint>
#include <string>

#include "platform/base/Json.h"
#include "sdk/core/Results.h"

namespace Quorvel::Sdk::Core {

struct ZeltoResponse {
    std::int64_t StatusCode = 0;  // "statusCode"
    std::string Headers;          // "headers"
    std::string BodyRaw;          // "body"

    // 200 to 299.
    bool IsSuccess() const { return StatusCode >= 200 && StatusCode <= 299; }
    // The error of an answer that is not a success:
    //   401: (401, body).
    //   A JSON object body: its "code" (the HTTP status when it has none or
    //   0) and "message" (the raw body when it has none and no "code"
    //   either), with the trace id from the "Trace-Id" member of the headers
    //   text (the name in any letter case).
    //   Otherwise (no JSON object, headers that do not parse): (status
    //   narrowed to 32 bits, raw body) after a core Error line.
    //   A status of 0 (the answer had no "statusCode") stands as -1: a
    //   failure never carries 0.
    ServiceError ToError() const;
};

void from_json(const platform::Json& j, ZeltoResponse& response);

}  // namespace Quorvel::Sdk::Core
