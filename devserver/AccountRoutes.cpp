// The account gateway's routes of the development backend, on its account
// model: provider and guest logins, binds to the bearer's account, the token
// refresh with a login category, the WeChat scan ticket, the agreement
// addresses and their three pages. Answers are JSON; failures
// {"code", "message"} with an HTTP error status. Nothing outside is
// contacted: a provider's identity is the value the SDK sent.
#include <optional>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace devserver {
namespace {

void Fail(httplib::Response& res, int status, int code, const std::string& message) {
    res.status = status;
    res.set_content(platform::OrderedJson{{"code", code}, {"message", message}}.dump(),
                    "application/json");
}

void Answer(httplib::Response& res, const platform::OrderedJson& json) {
    res.set_content(json.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace),
                    "application/json");
}

// The text member `name` of the JSON body; nothing when missing or no text.
std::optional<std::string> BodyText(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find(name);
    if (it == body->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<int> BodyInt(const httplib::Request& req, const char* name) {
    const auto body = platform::TryParseJson(req.body);
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find(name);
    if (it == body->end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

platform::OrderedJson LoginAnswer(const DevTokenPair& pair, bool made) {
    return platform::OrderedJson{{"access_token", pair.accessToken},
                                 {"refresh_token", pair.refreshToken},
                                 {"expires_in", pair.expiresIn},
                                 {"is_register", made},
                                 {"bind_account", false}};
}

// A provider's login or bind route: the body member that identifies the
// provider's user and the login category of the provider.
struct ProviderRoute {
    const char* name;  // the route's suffix and the identity's prefix
    const char* version;
    const char* member;
    int category;
};

const std::vector<ProviderRoute>& ProviderRoutes() {
    static const std::vector<ProviderRoute> routes = {
        {"facebook", "v2", "input_token", 1},  {"twitter", "v2", "user_id", 2},
        {"google_play", "v2", "id_token", 3},  {"apple_id", "v2", "identity_token", 4},
        {"wechat", "v2", "code", 7},           {"qq", "v2", "access_token", 8},
        {"taptap", "v2", "kid", 10},           {"douyin", "v2", "code", 14},
        {"one_tap", "v3", "access_token", 13},
    };
    return routes;
}

std::string AgreementPage(const std::string& title) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><h1>" + title +
           "</h1><p>Development backend page.</p></body></html>";
}

}  // namespace

void DevServer::SetAgreementInfo(platform::OrderedJson info) {
    std::lock_guard lock(mutex_);
    agreementInfo_ = std::move(info);
}

void DevServer::AddAccountRoutes() {
    // The user of the request's bearer token, or nothing.
    auto bearerUser = [this](const httplib::Request& req) -> std::optional<std::string> {
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        if (header.rfind(prefix, 0) != 0)
            return std::nullopt;
        return accounts_.UserOfAccessToken(header.substr(prefix.size()));
    };

    AddRoute("POST", "/v2/account/login_by_guest",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto guestId = BodyText(req, "guest_id");
                 if (!guestId || guestId->empty())
                     return Fail(res, 400, 400, "guest_id missing");
                 for (int left = guestFailures_.load(); left > 0;) {
                     if (guestFailures_.compare_exchange_weak(left, left - 1))
                         return Fail(res, 400, 32005, "guest id is invalid");
                 }
                 bool made = false;
                 const std::string user = accounts_.UserOfProvider("guest:" + *guestId, 5, made);
                 Answer(res, LoginAnswer(accounts_.IssueTokens(user, 5), made));
             });

    for (const ProviderRoute& route : ProviderRoutes()) {
        const std::string provider = route.name;
        AddRoute("POST", std::string("/") + route.version + "/account/login_by_" + provider,
                 [this, route, provider](const httplib::Request& req, httplib::Response& res) {
                     const auto value = BodyText(req, route.member);
                     if (!value || value->empty())
                         return Fail(res, 400, 400, std::string(route.member) + " missing");
                     bool made = false;
                     const std::string user =
                         accounts_.UserOfProvider(provider + ":" + *value, route.category, made);
                     Answer(res, LoginAnswer(accounts_.IssueTokens(user, route.category), made));
                 });
        if (provider == "one_tap")
            continue;  // no bind route
        AddRoute("POST", "/v2/account/bind_" + provider,
                 [this, route, provider, bearerUser](const httplib::Request& req,
                                                     httplib::Response& res) {
                     const auto user = bearerUser(req);
                     if (!user)
                         return Fail(res, 401, 401, "unauthorized");
                     const auto value = BodyText(req, route.member);
                     if (!value || value->empty())
                         return Fail(res, 400, 400, std::string(route.member) + " missing");
                     accounts_.LinkProvider(provider + ":" + *value, *user);
                     Answer(res, platform::OrderedJson::object());
                 });
    }

    AddRoute("POST", "/v1/account/refresh_token",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto refresh = BodyText(req, "refresh_token");
                 const auto pair =
                     refresh ? accounts_.Refresh(*refresh, BodyInt(req, "login_category"))
                             : std::nullopt;
                 if (!pair)
                     return Fail(res, 401, 401, "refresh token unknown or used");
                 Answer(res, platform::OrderedJson{{"access_token", pair->accessToken},
                                                   {"refresh_token", pair->refreshToken},
                                                   {"expires_in", pair->expiresIn}});
             });

    AddRoute("GET", "/v3/account/wechat_scan_ticket",
             [](const httplib::Request&, httplib::Response& res) {
                 Answer(res, platform::OrderedJson{
                                 {"ticket", platform::ToHex(platform::RandomBytes(16))}});
             });

    AddRoute("GET", "/v1/app/account_agreement_info",
             [this](const httplib::Request&, httplib::Response& res) {
                 platform::OrderedJson info;
                 {
                     std::lock_guard lock(mutex_);
                     info = agreementInfo_;
                 }
                 if (info.is_null()) {
                     const std::string base = BaseUrl() + "/agreement/";
                     info = platform::OrderedJson{{"login_version", 1},
                                                  {"used_url", base + "user_agreement.html?v=1"},
                                                  {"secret_url", base + "privacy_policy.html?v=1"},
                                                  {"child_url", base + "child_privacy.html?v=1"}};
                 }
                 Answer(res, info);
             });
    for (const auto& [file, title] : std::vector<std::pair<std::string, std::string>>{
             {"user_agreement.html", "User agreement"},
             {"privacy_policy.html", "Privacy policy"},
             {"child_privacy.html", "Children's privacy policy"}}) {
        AddPlainRoute("GET", "/agreement/" + file,
                      [title = title](const httplib::Request&, httplib::Response& res) {
                          res.set_content(AgreementPage(title), "text/html; charset=utf-8");
                      });
    }
}

}  // namespace devserver
