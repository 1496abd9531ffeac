#pragma once
// Small answers and body readers shared by the backend's gateway routes.
#include <optional>
#include <string>

#include <httplib.h>

#include "platform/base/Json.h"

namespace devserver {

// An error answer {"code", "message"} with the HTTP status.
inline void Fail(httplib::Response& res, int status, int code, const std::string& message) {
    res.status = status;
    res.set_content(platform::OrderedJson{{"code", code}, {"message", message}}.dump(),
                    "application/json");
}

// A JSON answer (invalid UTF-8 replaced).
inline void Answer(httplib::Response& res, const platform::OrderedJson& json) {
    res.set_content(json.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace),
                    "application/json");
}

// The text member `name` of the JSON body; nothing when missing or no text.
inline std::optional<std::string> BodyMemberText(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find(name);
    if (it == body->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The integer member `name` of the JSON body; nothing when missing or no integer.
inline std::optional<int> BodyMemberInt(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find(name);
    if (it == body->end() || !it->is_number_integer())
        return std::nullopt;
    try {
        return platform::JsonInteger<int>(*it);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace devserver
