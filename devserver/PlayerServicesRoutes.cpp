// The player services' routes of the development backend: the privacy
// module's agreement version, the announcement list, the stop-service
// notice, and a stub help page that lists its parameter's members (the
// token masked; the encoded parameter is never printed).
#include <chrono>
#include <string>
#include <thread>

#include "devserver/DevServer.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/SecretMasking.h"

namespace devserver {
namespace {

// The replace handler writes U+FFFD for invalid UTF-8, where the default strict handler would
// throw. The status is left alone, so a failing route sets it itself.
void Answer(httplib::Response& res, const platform::OrderedJson& json) {
    res.set_content(json.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace),
                    "application/json");
}

platform::OrderedJson Announcements() {
    // Parsed afresh on each call, so a route may erase or overwrite members without changing later
    // answers. Both entries run for 604800 s (7 days), a-101 starting one day before a-100; the
    // pop-up window spans 86400 s, the first day of a-100.
    return platform::OrderedJson::parse(R"({
      "pop_up_begin_unix": 1767225600, "pop_up_end_unix": 1767312000,
      "list": [
        {"id": "a-100", "title": "新春活动开启", "content": "登录即可领取新春礼包。",
         "updated_unix": 1767000000, "begin_unix": 1767225600, "end_unix": 1767830400},
        {"id": "a-101", "title": "版本更新说明", "content": "修复了若干问题。",
         "updated_unix": 1767100000, "begin_unix": 1767139200, "end_unix": 1767744000}]})");
}

platform::OrderedJson Notice(bool emptyId) {
    // With an empty id the other members stay filled, so the notice differs from a normal one in
    // that member alone. Its effective window is 1767254400 - 1767240000 = 14400 s, or 4 hours.
    return platform::OrderedJson{{"id", emptyId ? "" : "m-7"},
                                 {"app_id", "demo-app"},
                                 {"title", "停服维护公告"},
                                 {"content", "服务器将于维护期间暂停服务。"},
                                 {"enabled", true},
                                 {"effective_start_unix", 1767240000},
                                 {"effective_end_unix", 1767254400},
                                 {"created_unix", 1767000000},
                                 {"updated_unix", 1767100000}};
}

}  // namespace

// The handlers capture `this` and read options_ when a request arrives, so the server object must
// outlive its routes.
void DevServer::AddPlayerServicesRoutes() {
    AddRoute("GET", "/v1/app/new_agreement", [this](const httplib::Request&, httplib::Response& res) {
        if (options_.agreementMode == "fail") {
            res.status = 500;
            Answer(res, {{"code", 500}, {"message", "agreement service failed"}});
            return;
        }
        // Blocks the handling thread for 40 seconds, then goes on to the normal answer: a client
        // with a shorter timeout gives up, a more patient one still gets valid data.
        if (options_.agreementMode == "hang")
            std::this_thread::sleep_for(std::chrono::seconds(40));
        const std::string pages = BaseUrl() + "/pages/agreement/";
        Answer(res, {{"version", options_.agreementVersion},
                     {"used_url", pages + "usage.html"},
                     {"secret_url", pages + "privacy.html"},
                     {"child_url", pages + "child.html"}});
    });
    AddRoute("GET", "/v1/app_announcement/list", [this](const httplib::Request&, httplib::Response& res) {
        auto body = Announcements();
        // Both modes keep the pop-up times: "no-list" drops the key, "broken-list" keeps it with a
        // string where an array belongs. Other modes send the full body.
        if (options_.announcementsMode == "no-list")
            body.erase("list");
        else if (options_.announcementsMode == "broken-list")
            body["list"] = "not a list";
        Answer(res, body);
    });
    AddRoute("GET", "/v1/app_maintenance_announcement", [this](const httplib::Request&, httplib::Response& res) {
        // A body of zero bytes labelled as JSON, which a client can't parse, unlike "empty-id",
        // where the JSON is well formed.
        if (options_.maintenanceMode == "empty") {
            res.set_content("", "application/json");
            return;
        }
        Answer(res, Notice(options_.maintenanceMode == "empty-id"));
    });
    // Not recorded as an API request: its query holds the encoded token.
    AddPlainRoute("GET", "/pages/index/index", [this](const httplib::Request& req, httplib::Response& res) {
        // Stays in place when the JSON doesn't parse, isn't an object, or a step below throws,
        // since `members` is assigned last.
        std::string members = "(no readable params)";
        try {
            if (auto parsed = platform::TryParseJson<platform::OrderedJson>(
                    platform::Base64Decode(req.get_param_value("params")));
                parsed && parsed->is_object()) {
                // Masks the top-level token by its name before the general masking goes over the
                // whole object.
                if (parsed->contains("token"))
                    (*parsed)["token"] = platform::SecretMasking::kMask;
                members = platform::SecretMasking::MaskJson(*parsed).dump();
            }
        } catch (const std::exception&) {
        }
        Print("GET /pages/index/index params " + members);
        res.set_content("<html><body><h1>Help</h1><pre>" + members + "</pre></body></html>", "text/html");
    });
}

}  // namespace devserver
