// The account gateway's routes of the development backend, on its account
// model: provider and guest logins, the password and code logins, signup,
// the password reset, verification codes (one valid code, settable), the
// limit check with a status per account, the revocation of a deletion,
// binds to the bearer's account, the token refresh with a login category,
// the WeChat scan ticket, the agreement addresses and their three pages. Answers are JSON; failures
// {"code", "message"} with an HTTP error status. Nothing outside is
// contacted: a provider's identity is the value the SDK sent.
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/RouteHelpers.h"
#include "platform/base/Crypto.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace devserver {
namespace {

// The common answer of the login routes. "made" tells the client whether this login created the
// account: signup passes true, the password login false, and the provider and guest logins pass on
// what the store reported. "bind_account" is false throughout, so no login answered here asks for
// the forced phone binding.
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
    // The version segment of the login route; the bind routes are under /v2 whatever stands here.
    const char* version;
    // Read by both the login and the bind route. Its text becomes the part of the identity key
    // after the colon.
    const char* member;
    // Also forms the item id "bind-<category>" of the binding status, which the unbind route
    // matches against this table. It must therefore be unique in the table and differ from 6 and
    // 9, the items of the account's own e-mail and phone.
    int category;
};

const std::vector<ProviderRoute>& ProviderRoutes() {
    // Built once, on first use, and constant afterwards, so handlers on several threads can read
    // it without a lock. A new row brings a login route, a bind route and an item in the binding
    // status; "one_tap" is excepted by name from the last two.
    static const std::vector<ProviderRoute> routes = {
        {"facebook", "v2", "input_token", 1},  {"twitter", "v2", "user_id", 2},
        {"google_play", "v2", "id_token", 3},  {"apple_id", "v2", "identity_token", 4},
        {"wechat", "v2", "code", 7},           {"qq", "v2", "access_token", 8},
        {"taptap", "v2", "kid", 10},           {"douyin", "v2", "code", 14},
        {"one_tap", "v3", "access_token", 13},
    };
    return routes;
}

// The login category of an account text: e-mail 6, phone 9.
int CategoryOfAccount(const std::string& account) {
    // The '@' is the whole test, so any other text counts as a phone, even an empty one. Callers
    // that may hold an empty text have to check for that first, as the binding status does.
    return account.find('@') != std::string::npos ? 6 : 9;
}

// The title is inserted twice without escaping, so it has to be plain text free of markup
// characters.
std::string AgreementPage(const std::string& title) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><h1>" + title +
           "</h1><p>Development backend page.</p></body></html>";
}

}  // namespace

// A missing or empty code is refused before the comparison, so setting an empty verification code
// makes every check fail instead of letting empty input through. The check does not use the code
// up: the same one can pass verify_code and then the request that follows it.
bool DevServer::CodeValid(const std::optional<std::string>& code) const {
    std::lock_guard lock(mutex_);
    return code && !code->empty() && *code == verificationCode_;
}

void DevServer::SetVerificationCode(std::string code) {
    std::lock_guard lock(mutex_);
    verificationCode_ = std::move(code);
}

// Changes what verify_limits answers for one account. The store hands out a copy, so the change
// counts only once UpdateAccount has written it back; the result is false for an unknown user or
// when that update fails.
bool DevServer::SetLimitStatus(const std::string& userId, int retCode, std::string retMessage) {
    auto account = accounts_.FindById(userId);
    if (!account)
        return false;
    account->limitCode = retCode;
    account->limitMessage = std::move(retMessage);
    return accounts_.UpdateAccount(*account);
}

void DevServer::AddDemoAccounts() {
    for (const std::string& text : {options_.demoEmail, options_.demoPhone}) {
        // An empty option means no demo account of that kind. A text the store already holds is
        // skipped, so a repeated call adds no duplicate and leaves a changed password alone.
        if (text.empty() || accounts_.FindByAccount(text))
            continue;
        DevAccount account;
        account.account = text;
        account.displayName = "Demo";
        // The option holds the plain password, while clients send a digest at login, so the digest
        // is what has to be stored.
        account.passwordMd5 = AccountStore::PasswordDigest(options_.demoPassword);
        account.loginCategory = CategoryOfAccount(text);
        account.limitCode = options_.limitCode;
        accounts_.AddAccount(std::move(account));
    }
}

// A null value brings back the default answer, which the agreement route builds from the server's
// own address.
void DevServer::SetAgreementInfo(platform::OrderedJson info) {
    std::lock_guard lock(mutex_);
    agreementInfo_ = std::move(info);
}

// Resolves the session's user from the Authorization header. A missing header reads as empty text
// and fails the prefix test like any other scheme; for "Bearer abc" the store is asked about
// "abc". The prefix is matched with its exact case and single space.
std::optional<std::string> DevServer::BearerUser(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0)
        return std::nullopt;
    return accounts_.UserOfAccessToken(header.substr(prefix.size()));
}

int DevServer::HeartbeatCount(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    // Looked up with find so that asking about a user without heartbeats gives 0 and adds no
    // entry.
    const auto it = heartbeats_.find(userId);
    return it == heartbeats_.end() ? 0 : it->second;
}

void DevServer::AddAccountRoutes() {
    // The handlers run long after this method has returned, so they capture this lambda, and the
    // loop's route and provider, by value; a reference to a local would dangle.
    auto bearerUser = [this](const httplib::Request& req) { return BearerUser(req); };
    AddAccountOperationRoutes();

    AddRoute("POST", "/v2/account/login_by_guest",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto guestId = BodyMemberText(req, "guest_id");
                 // An empty id would put all clients that send none on the one identity "guest:",
                 // so it is refused like a missing one.
                 if (!guestId || guestId->empty())
                     return Fail(res, 400, 400, "guest_id missing");
                 // Uses up one of the requested guest failures. When another request changes the
                 // counter first, the exchange fails and reloads "left", and the loop tries again
                 // or ends at zero. With a counter of 1 and two requests at once, one gets 32005
                 // and the other logs in.
                 for (int left = guestFailures_.load(); left > 0;) {
                     if (guestFailures_.compare_exchange_weak(left, left - 1))
                         return Fail(res, 400, 32005, "guest id is invalid");
                 }
                 bool made = false;
                 // The "guest:" prefix keeps guest ids apart from provider identities, as no row
                 // of the table has that name. For the same reason a guest identity does not
                 // appear in the binding status. Category 5 is the guest login's.
                 const std::string user = accounts_.UserOfProvider("guest:" + *guestId, 5, made);
                 Answer(res, LoginAnswer(accounts_.IssueTokens(user, 5), made));
             });

    for (const ProviderRoute& route : ProviderRoutes()) {
        const std::string provider = route.name;
        // Gives for instance "/v2/account/login_by_facebook" and "/v3/account/login_by_one_tap".
        AddRoute("POST", std::string("/") + route.version + "/account/login_by_" + provider,
                 [this, route, provider](const httplib::Request& req, httplib::Response& res) {
                     const auto value = BodyMemberText(req, route.member);
                     if (!value || value->empty())
                         return Fail(res, 400, 400, std::string(route.member) + " missing");
                     bool made = false;
                     // The key is the provider's name, a colon and the sent value, such as
                     // "qq:abc". The value is taken as it comes, so a client that sends a
                     // different code or token for the same person presents a different identity.
                     const std::string user =
                         accounts_.UserOfProvider(provider + ":" + *value, route.category, made);
                     Answer(res, LoginAnswer(accounts_.IssueTokens(user, route.category), made));
                 });
        if (provider == "one_tap")
            continue;  // no bind route
        AddRoute("POST", "/v2/account/bind_" + provider,
                 [this, route, provider, bearerUser](const httplib::Request& req,
                                                     httplib::Response& res) {
                     // The session is checked before the body, so a request lacking both gets the
                     // 401.
                     const auto user = bearerUser(req);
                     if (!user)
                         return Fail(res, 401, 401, "unauthorized");
                     const auto value = BodyMemberText(req, route.member);
                     if (!value || value->empty())
                         return Fail(res, 400, 400, std::string(route.member) + " missing");
                     // The key has the same form as in the login route, so a later login with the
                     // same value looks up the identity linked here.
                     accounts_.LinkProvider(provider + ":" + *value, *user);
                     Answer(res, platform::OrderedJson::object());
                 });
    }

    AddRoute("POST", "/v1/account/refresh_token",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto refresh = BodyMemberText(req, "refresh_token");
                 // A missing token and one the store refuses both end as an empty pair and share
                 // the 401 below. The login category is optional and handed on as it was received,
                 // present or not.
                 const auto pair =
                     refresh ? accounts_.Refresh(*refresh, BodyMemberInt(req, "login_category"))
                             : std::nullopt;
                 if (!pair)
                     return Fail(res, 401, 401, "refresh token unknown or used");
                 Answer(res, platform::OrderedJson{{"access_token", pair->accessToken},
                                                   {"refresh_token", pair->refreshToken},
                                                   {"expires_in", pair->expiresIn}});
             });

    // The account text and password digest of a signup or reset whose code
    // is valid; else the failure is answered and nothing comes back.
    auto accountWithCode = [this](const httplib::Request& req, httplib::Response& res)
        -> std::optional<std::pair<std::string, std::string>> {
        const auto account = BodyMemberText(req, "account");
        const auto password = BodyMemberText(req, "password");
        // The members are checked before the code, so the answer 20002 tells the client that
        // account and password were both there.
        if (!account || account->empty() || !password || password->empty()) {
            Fail(res, 400, 400, "account or password missing");
            return std::nullopt;
        }
        if (!CodeValid(BodyMemberText(req, "chk_code"))) {
            Fail(res, 400, 20002, "验证码错误");
            return std::nullopt;
        }
        // The password is the digest as the client sent it; the callers store it without hashing
        // it again.
        return std::make_pair(*account, *password);
    };

    // Password, code and signup logins: the account text and the password
    // digest the SDK sends (lower-case hex MD5), the one valid code.
    AddRoute("POST", "/v1/account/login_by_password",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto account = BodyMemberText(req, "account");
                 const auto password = BodyMemberText(req, "password");
                 if (!account || account->empty() || !password)
                     return Fail(res, 400, 400, "account or password missing");
                 const auto held = accounts_.CheckPassword(*account, *password);
                 // One code covers whatever made the check fail, so the client cannot tell an
                 // unknown account from a wrong password here. The reset further down does answer
                 // 20004 for an unknown account.
                 if (!held)
                     return Fail(res, 400, 20001, "账号或密码错误");
                 Answer(res, LoginAnswer(accounts_.IssueTokens(held->userId), false));
             });
    AddRoute("POST", "/v1/account/login_by_chk_code",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto account = BodyMemberText(req, "account");
                 if (!account || account->empty())
                     return Fail(res, 400, 400, "account missing");
                 if (!CodeValid(BodyMemberText(req, "chk_code")))
                     return Fail(res, 400, 20002, "验证码错误");
                 bool made = false;
                 std::string user;
                 // The code login doubles as a signup. With a valid code, a known text logs in to
                 // its account with is_register false; an unknown one gets a fresh account,
                 // without a password, and is_register true.
                 if (const auto held = accounts_.FindByAccount(*account)) {
                     user = held->userId;
                 } else {
                     DevAccount fresh;
                     fresh.account = *account;
                     fresh.displayName = *account;
                     fresh.loginCategory = CategoryOfAccount(*account);
                     user = accounts_.AddAccount(std::move(fresh));
                     made = true;
                 }
                 Answer(res, LoginAnswer(accounts_.IssueTokens(user, CategoryOfAccount(*account)), made));
             });
    AddRoute("POST", "/v1/account/signup",
             [this, accountWithCode](const httplib::Request& req, httplib::Response& res) {
                 const auto input = accountWithCode(req, res);
                 if (!input)
                     return;
                 const auto& [account, password] = *input;
                 // A taken text ends the signup before anything is written, so the existing
                 // account keeps its password.
                 if (accounts_.FindByAccount(account))
                     return Fail(res, 400, 20003, "账号已存在");
                 DevAccount fresh;
                 fresh.account = account;
                 fresh.displayName = account;
                 // Already a digest, unlike the demo password. Hashing it here would store
                 // something other than what login_by_password later sends.
                 fresh.passwordMd5 = password;
                 fresh.loginCategory = CategoryOfAccount(account);
                 const std::string user = accounts_.AddAccount(std::move(fresh));
                 Answer(res, LoginAnswer(accounts_.IssueTokens(user), true));
             });
    AddRoute("POST", "/v1/account/change_password",
             [this, accountWithCode](const httplib::Request& req, httplib::Response& res) {
                 const auto input = accountWithCode(req, res);
                 if (!input)
                     return;
                 const auto& [account, password] = *input;
                 auto held = accounts_.FindByAccount(account);
                 if (!held)
                     return Fail(res, 400, 20004, "账号不存在");
                 // "held" is a copy of the account, so the new digest takes effect through the
                 // update below. The answer carries no tokens; the client logs in afterwards with
                 // the new password.
                 held->passwordMd5 = password;
                 accounts_.UpdateAccount(*held);
                 Answer(res, platform::OrderedJson::object());
             });
    // A code for an account text, or (no text) for the account bound to
    // the bearer's session (the deletion's code).
    AddRoute("POST", "/v1/common/create_code",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto account = BodyMemberText(req, "account");
                 if (!account)
                     return Fail(res, 400, 400, "account missing");
                 // Missing and empty differ here: without the member the request is malformed,
                 // while an empty text stands for the session's own account and so needs a valid
                 // bearer.
                 if (account->empty() && !BearerUser(req))
                     return Fail(res, 400, 400, "account missing and no session");
                 // Both members must be present as numbers, but their values are not looked at.
                 if (!BodyMemberInt(req, "code_action") || !BodyMemberInt(req, "code_category"))
                     return Fail(res, 400, 400, "code_action or code_category missing");
                 // The code is not sent anywhere: the valid code is the backend's setting.
                 Answer(res, platform::OrderedJson::object());
             });

    // The limit check, either form: the bearer decides the account (401 for
    // an unknown or expired token); the account's status is the answer.
    AddRoute("POST", "/v1/native/verify_limits",
             [this, bearerUser](const httplib::Request& req, httplib::Response& res) {
                 const auto user = bearerUser(req);
                 if (!user)
                     return Fail(res, 401, 401, "unauthorized");
                 const auto account = accounts_.FindById(*user);
                 // The token may be known while its account is not in the store; the client gets
                 // the same 401 as for a bad token.
                 if (!account)
                     return Fail(res, 401, 401, "unauthorized");
                 // 7 is the length of "Bearer ". bearerUser has already matched that prefix, so
                 // the header is long enough and substr cannot throw.
                 const std::string bearer = req.get_header_value("Authorization").substr(7);
                 // A limited account is still answered through the normal path: the client reads
                 // the limit from ret_code, not from an HTTP error.
                 platform::OrderedJson answer{{"ret_code", account->limitCode},
                                              {"ret_message", account->limitMessage},
                                              {"oauth_access_token", bearer},
                                              {"expires_in", AccountStore::kAccessTokenSeconds}};
                 auto profile = accounts_.ProfileJson(*user);
                 // Taken out before the merge, so the answer has no login category. The update
                 // overwrites members of the same name, so the profile's value would win over one
                 // set above.
                 profile.erase("login_category");
                 answer.update(profile);
                 Answer(res, answer);
             });
    // Revokes a pending deletion of the bearer's account.
    AddRoute("POST", "/v1/native/recall_delete",
             [this, bearerUser](const httplib::Request& req, httplib::Response& res) {
                 const auto user = bearerUser(req);
                 if (!user)
                     return Fail(res, 401, 401, "unauthorized");
                 auto account = accounts_.FindById(*user);
                 if (!account)
                     return Fail(res, 401, 401, "unauthorized");
                 // Undoes what permanently_delete set. An account without a pending deletion
                 // passes through as well and gets the same empty answer.
                 account->deleteFlag = false;
                 account->deadline = 0;
                 // Only the status that belongs to the deletion is lifted. An account that was
                 // given another status in the meantime, through SetLimitStatus for example, keeps
                 // it along with its message.
                 if (account->limitCode == 2002) {
                     account->limitCode = 1;
                     account->limitMessage.clear();
                 }
                 accounts_.UpdateAccount(*account);
                 Answer(res, platform::OrderedJson::object());
             });

    AddRoute("GET", "/v3/account/wechat_scan_ticket",
             [](const httplib::Request&, httplib::Response& res) {
                 // 16 random bytes make a ticket of 32 hex digits. The handler captures nothing
                 // and stores nothing, so each call gives a new ticket that the backend does not
                 // remember.
                 Answer(res, platform::OrderedJson{
                                 {"ticket", platform::ToHex(platform::RandomBytes(16))}});
             });

    AddRoute("GET", "/v1/app/account_agreement_info",
             [this](const httplib::Request&, httplib::Response& res) {
                 platform::OrderedJson info;
                 {
                     // The lock covers the copy alone; the defaults and the answer are built from
                     // the copy after it is released.
                     std::lock_guard lock(mutex_);
                     info = agreementInfo_;
                 }
                 // Null means that no info was set. The defaults are built per request from the
                 // address the server has at that moment, and their file names must match the
                 // pages registered below.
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
        // The title is copied into the handler under its own name: the list is a temporary that is
        // gone after the loop, and before C++20 a structured binding cannot be captured directly.
        AddPlainRoute("GET", "/agreement/" + file,
                      [title = title](const httplib::Request&, httplib::Response& res) {
                          res.set_content(AgreementPage(title), "text/html; charset=utf-8");
                      });
    }
}

// Adds the routes that work on an existing account. Most go through signedIn; verify_code needs
// just the code, and third_party_bind_account finds its account by the bind code instead of a
// bearer.
void DevServer::AddAccountOperationRoutes() {
    // The bearer's account, or a 401 answer.
    auto signedIn = [this](const httplib::Request& req,
                           httplib::Response& res) -> std::optional<DevAccount> {
        const auto user = BearerUser(req);
        // The result is a copy, so a handler that changes it has to call UpdateAccount. When it is
        // empty the 401 is already in the response, and the handler must return without answering
        // again.
        auto account = user ? accounts_.FindById(*user) : std::nullopt;
        if (!account)
            Fail(res, 401, 401, "unauthorized");
        return account;
    };

    AddRoute("GET", "/v1/native/profile",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 if (const auto account = signedIn(req, res))
                     Answer(res, accounts_.ProfileJson(account->userId));
             });
    AddRoute("POST", "/v1/common/verify_code",
             [this](const httplib::Request& req, httplib::Response& res) {
                 if (!BodyMemberInt(req, "code_action") || !BodyMemberInt(req, "code_category"))
                     return Fail(res, 400, 400, "code_action or code_category missing");
                 // A wrong code is 30001 on the routes of this method, while the login, signup and
                 // reset routes answer 20002 for it.
                 if (!CodeValid(BodyMemberText(req, "chk_code")))
                     return Fail(res, 400, 30001, "verification code is wrong");
                 Answer(res, platform::OrderedJson::object());
             });

    // The binding status: the account's own phone or e-mail, then one item
    // per provider of the bind routes. An item's id names the provider only.
    AddRoute("GET", "/v2/account/oauth",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 const auto account = signedIn(req, res);
                 if (!account)
                     return;
                 const auto links = accounts_.ProvidersOf(account->userId);
                 auto items = platform::OrderedJson::array();
                 // Without this test an account with no text, such as a fresh guest, would show a
                 // bound phone, because an empty text falls into category 9.
                 const bool hasText = !account->account.empty();
                 // The account holds a single text, so at most one of these two items is bound.
                 // With "a@b" item 9 is unbound, and item 6 is bound with "a@b" as its nickname.
                 for (int category : {9, 6}) {
                     const bool bound = hasText && CategoryOfAccount(account->account) == category;
                     items.push_back({{"id", "bind-" + std::to_string(category)},
                                      {"category", category},
                                      {"bind", bound},
                                      {"nickname", bound ? account->account : ""}});
                 }
                 for (const ProviderRoute& route : ProviderRoutes()) {
                     if (std::string(route.name) == "one_tap")
                         continue;
                     // The colon belongs to the prefix, so a provider whose name merely begins
                     // with another's cannot match it.
                     const std::string prefix = std::string(route.name) + ":";
                     bool bound = false;
                     // Several identities of one provider still make one item, bound as soon as
                     // one key matches.
                     for (const auto& key : links) bound = bound || key.rfind(prefix, 0) == 0;
                     items.push_back({{"id", "bind-" + std::to_string(route.category)},
                                      {"category", route.category},
                                      {"bind", bound},
                                      {"nickname", ""}});
                 }
                 Answer(res, platform::OrderedJson{{"oauth_items", items}});
             });
    // Binds a phone number or an e-mail address (with a password) to the
    // bearer's account; the code decides.
    AddRoute("POST", "/v1/account/bind_account",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 auto account = signedIn(req, res);
                 if (!account)
                     return;
                 const auto text = BodyMemberText(req, "new_account");
                 if (!text || text->empty())
                     return Fail(res, 400, 400, "new_account missing");
                 if (!CodeValid(BodyMemberText(req, "chk_code")))
                     return Fail(res, 400, 30001, "verification code is wrong");
                 const auto owner = accounts_.FindByAccount(*text);
                 // A text the account already holds passes, so a client can repeat the bind, for
                 // instance to set a password.
                 if (owner && owner->userId != account->userId)
                     return Fail(res, 400, 30002, "account is bound to another user");
                 // The password is optional: without the member the stored digest stays, and a
                 // sent one is kept as received.
                 if (const auto password = BodyMemberText(req, "password"))
                     account->passwordMd5 = *password;
                 account->account = *text;
                 // With a text of its own the account stops being a guest; the user id stays the
                 // same, and so do the linked identities.
                 account->guest = false;
                 accounts_.UpdateAccount(*account);
                 Answer(res, platform::OrderedJson::object());
             });
    AddRoute("POST", "/v2/account/unbind_oauth",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 const auto account = signedIn(req, res);
                 if (!account)
                     return;
                 const auto id = BodyMemberText(req, "id");
                 bool removed = false;
                 for (const ProviderRoute& route : ProviderRoutes()) {
                     // A missing id matches no row and ends in the 9004 below. So do "bind-6" and
                     // "bind-9", since the account's own e-mail and phone are not in the table and
                     // cannot be unbound here.
                     if (!id || *id != "bind-" + std::to_string(route.category))
                         continue;
                     const std::string prefix = std::string(route.name) + ":";
                     for (const auto& key : accounts_.ProvidersOf(account->userId))
                         if (key.rfind(prefix, 0) == 0)
                             removed = accounts_.UnlinkProvider(key, account->userId) || removed;
                 }
                 if (!removed)
                     return Fail(res, 400, 9004, "no such binding");
                 Answer(res, platform::OrderedJson::object());
             });
    // The forced phone binding of a login whose answer asked for one: the
    // phone becomes the account's of the bind code's user.
    AddRoute("POST", "/v2/account/third_party_bind_account",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const auto phone = BodyMemberText(req, "account");
                 const auto bindCode = BodyMemberText(req, "bind_account_code");
                 if (!phone || phone->empty() || !bindCode || bindCode->empty())
                     return Fail(res, 400, 400, "account or bind_account_code missing");
                 if (!CodeValid(BodyMemberText(req, "chk_code")))
                     return Fail(res, 400, 30001, "verification code is wrong");
                 // The bind code is taken as the user id itself, which is why this route needs no
                 // bearer.
                 auto account = accounts_.FindById(*bindCode);
                 if (!account)
                     return Fail(res, 400, 400, "bind_account_code is unknown");
                 account->account = *phone;
                 account->guest = false;
                 accounts_.UpdateAccount(*account);
                 // The text is a phone by the route's definition, so the category is fixed at 9
                 // and not derived from the text. The account existed before, hence is_register
                 // false.
                 Answer(res, LoginAnswer(accounts_.IssueTokens(account->userId, 9), false));
             });

    // Requests the deletion of the bearer's account: 16 days of cooling-off,
    // during which the limit check answers 2002.
    AddRoute("DELETE", "/v1/pc/permanently_delete",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 auto account = signedIn(req, res);
                 if (!account)
                     return;
                 // The parameter has to be there, but its value is not used.
                 if (!req.has_param("code_category"))
                     return Fail(res, 400, 400, "code_category missing");
                 // A missing parameter reads as empty text, which CodeValid refuses, so it gets
                 // the same 30001 as a wrong code.
                 if (!CodeValid(req.get_param_value("chk_code")))
                     return Fail(res, 400, 30001, "verification code is wrong");
                 // Unix time in seconds: 16 * 24 * 3600 adds 1382400 to the present time.
                 const std::int64_t deadline =
                     static_cast<std::int64_t>(std::time(nullptr)) + 16 * 24 * 3600;
                 // Nothing is removed here; the account is only marked. Flag, deadline and status
                 // 2002 belong together, because recall_delete clears the first two and resets the
                 // status only if it is still 2002.
                 account->deleteFlag = true;
                 account->deadline = deadline;
                 account->limitCode = 2002;
                 account->limitMessage = "account is in the deletion cooling-off period";
                 accounts_.UpdateAccount(*account);
                 Answer(res, platform::OrderedJson{{"deadline", deadline}});
             });

    AddRoute("POST", "/v1/native/heartbeat",
             [this, signedIn](const httplib::Request& req, httplib::Response& res) {
                 const auto account = signedIn(req, res);
                 if (!account)
                     return;
                 int count = 0;
                 {
                     std::lock_guard lock(mutex_);
                     // A user's first heartbeat creates the entry at 0 and makes it 1. The new
                     // value is copied out under the lock, so the note below names this request's
                     // own count even when another heartbeat follows at once.
                     count = ++heartbeats_[account->userId];
                 }
                 NoteRoute("heartbeat " + std::to_string(count) + " of " + account->userId);
                 Answer(res, platform::OrderedJson::object());
             });
}

}  // namespace devserver
