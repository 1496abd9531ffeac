/*
 * Turns the JSON object an authorisation returned into account requests. Login finds a table row
 * by the option's class, collects the row's keys and sends the request the row makes. Binding
 * sends the bind request first, then either hands back the existing token or exchanges it through
 * RefreshInnerToken. Preconditions are checked before sending, and a failed one answers the
 * callable at once with code -1. The object and the network pointer are const, so the steps share
 * no changing state.
 */
#include "sdk/account/ProviderAuthorize.h"

#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/base/Format.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

// A required text of the provider object; nothing when missing or not text.
std::optional<std::string> TextOf(const platform::Json& info, const char* key) {
    if (!info.is_object())
        return std::nullopt;
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string())
        return std::nullopt;
    // An empty text counts as present, so a key holding "" passes the login's check for missing
    // fields.
    return it->get<std::string>();
}

std::string Nick(const platform::Json& info) {
    // A missing nickname becomes "". Login passes that on to the request, while RefreshInnerToken
    // takes it to mean that no name is sent.
    return TextOf(info, "nickName").value_or("");
}

using LoginRequestPtr = std::shared_ptr<Core::ZeltoRequestAbstract<LoginResultPtr>>;

// One row of the login table: the option class, the keys it needs, whether
// the nickname follows, and the request made of the values.
struct LoginRow {
    // A reference is enough, since type_info objects live until the program ends.
    const std::type_info& option;
    // The order matters: values[i] is the text found under keys[i].
    std::vector<const char*> keys;
    bool nick;
    std::function<LoginRequestPtr(const std::vector<std::string>& values, const std::string& nick)>
        make;
};

// Each make function reads its values by position, so a row's keys and its indexes must change
// together. For the guest row v[0] is "guest_id" and v[1] is "channel". The indexes are in range
// because RequestLogin calls make only after each key of the row was found.
const std::vector<LoginRow>& LoginTable() {
    using V = const std::vector<std::string>&;
    using N = const std::string&;
    static const std::vector<LoginRow> table = {
        {typeid(OptionGuestLogin), {"guest_id", "channel"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithUniqueIDRequest>(v[0], v[1]); }},
        {typeid(OptionGoogleLogin), {"idToken", "email"}, true,
         [](V v, N nick) { return std::make_shared<PostLoginWithGoogleRequest>(v[0], v[1], nick); }},
        {typeid(OptionFacebookLogin), {"accessToken"}, true,
         [](V v, N nick) { return std::make_shared<PostLoginWithFacebookRequest>(v[0], nick); }},
        {typeid(OptionAppleLogin), {"user", "authCode", "idToken"}, true,
         [](V v, N nick) {
             return std::make_shared<PostLoginWithAppleRequest>(v[0], v[1], v[2], nick);
         }},
        {typeid(OptionTwitterLogin), {"userId"}, true,
         [](V v, N nick) { return std::make_shared<PostLoginWithTwitterRequest>(v[0], nick); }},
        {typeid(OptionWeChatLogin), {"code"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithWeChatRequest>(v[0]); }},
        {typeid(OptionQQLogin), {"accessToken"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithQQRequest>(v[0]); }},
        {typeid(OptionTapTapLogin), {"kid", "mac_key"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithTapTapRequest>(v[0], v[1]); }},
        {typeid(OptionDouyinLogin), {"code"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithDouyinRequest>(v[0]); }},
        {typeid(OptionMoblieCarrierLogin), {"token"}, false,
         [](V v, N) { return std::make_shared<PostLoginWithMoblieCarrierRequest>(v[0]); }},
    };
    return table;
}

template <class T>
void FailWith(const ResultCallable<T>& callable, int code, const std::string& message) {
    const auto error = std::make_shared<AccountSdkError>(code, message);
    Core::AnswerFailure(callable, *error);
}

}  // namespace

// Construction succeeds without a network module; the three request methods test the pointer
// themselves before they send.
ProviderAuthorize::ProviderAuthorize(platform::Json info)
    : InfoJsonObject(std::move(info)),
      Network(Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
          Core::ServiceIdentifier::Network)) {}

void ProviderAuthorize::RequestLogin(const ILoginOptions& options,
                                     ResultCallable<LoginResultPtr> callable) const {
    Logger::Info(platform::Format("<登录> 收到 {0} 的授权结果，发起登录请求", options.Name()));
    const auto& table = LoginTable();
    // typeid of the reference gives the object's actual class, and the comparison is exact: a
    // class derived from a listed option does not match its row.
    const auto row = std::find_if(table.begin(), table.end(), [&](const LoginRow& r) {
        return r.option == typeid(options);
    });
    if (row == table.end()) {
        FailWith(callable, -1, "暂不支持的登录方式");
        return;
    }
    std::vector<std::string> values;
    for (const char* key : row->keys) {
        // The first missing key ends the login, and the message names the key but no value. With
        // only "kid" present, the TapTap row fails with "授权数据缺少字段：mac_key".
        auto value = TextOf(InfoJsonObject, key);
        if (!value) {
            FailWith(callable, -1, std::string("授权数据缺少字段：") + key);
            return;
        }
        values.push_back(std::move(*value));
    }
    if (!Network) {
        FailWith(callable, -1, "网络模块未集成");
        return;
    }
    // Rows with nick false get "" and ignore it. The callable goes straight to the transport, so a
    // failed login is not converted to an AccountSdkError here, unlike the bind and refresh
    // failures below.
    Network->Send<LoginResultPtr>(row->make(values, row->nick ? Nick(InfoJsonObject) : ""),
                                  std::move(callable));
}

void ProviderAuthorize::RequestBind(AccountProviders provider, InnerTokenPtr innerToken,
                                    ResultCallable<InnerTokenPtr> callable) const {
    Logger::Info(platform::Format("<绑定> 收到 {0} 的授权结果，发起绑定请求", ToString(provider)));
    if (!PostBindProviderRequest::InBindTable(provider)) {
        FailWith(callable, -1, "不支持的绑定方式");
        return;
    }
    if (!Network || !innerToken) {
        // When both are missing, the network message wins.
        FailWith(callable, -1, !Network ? "网络模块未集成" : "没有可绑定的账号");
        return;
    }
    // The answer may arrive after the caller has released this object, so the success action holds
    // a shared copy rather than `this`. The copy's constructor looks up the network module again.
    auto self = std::make_shared<ProviderAuthorize>(InfoJsonObject);
    Network->Send<Core::ZeltoVoid>(
        std::make_shared<PostBindProviderRequest>(provider, InfoJsonObject),
        ResultCallable<Core::ZeltoVoid>(
            [self, provider, innerToken, callable](const Core::ZeltoVoid&) {
                const auto category = LoginOptions::From(innerToken->Category());
                // A token whose login category is email or phone stays as it is after the binding,
                // and the caller gets the same pointer back. A token of another category is
                // exchanged for one of the newly bound provider: a guest token bound to Google is
                // refreshed with Google's login option.
                if (typeid(*category) == typeid(OptionEmailLogin) ||
                    typeid(*category) == typeid(OptionPhoneLogin)) {
                    Core::AnswerSuccess(callable, innerToken);
                    return;
                }
                self->RefreshInnerToken(innerToken, *LoginOptions::From(provider), callable);
            },
            [callable](const ServiceError& error) {
                // Only the bind request's own failure arrives here. When the later refresh fails,
                // the callable gets a failure although the binding has already succeeded.
                const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
                Core::AnswerFailure(callable, *converted);
            }));
}

void ProviderAuthorize::RefreshInnerToken(InnerTokenPtr innerToken, const ILoginOptions& options,
                                          ResultCallable<InnerTokenPtr> callable) const {
    Logger::Info("<绑定> 需要刷新 InnerToken");
    if (!Network || !innerToken) {
        FailWith(callable, -1, !Network ? "网络模块未集成" : "没有可刷新的令牌");
        return;
    }
    const std::string nick = Nick(InfoJsonObject);
    // The constructor without a name leaves "oauth_name" out altogether, so an empty nickname is
    // not sent as a value.
    auto request = nick.empty()
                       ? std::make_shared<PostRefreshInnerTokenRequest>(*innerToken, options)
                       : std::make_shared<PostRefreshInnerTokenRequest>(*innerToken, options, nick);
    Network->Send<InnerTokenPtr>(
        request, ResultCallable<InnerTokenPtr>(
                     [callable](const InnerTokenPtr& token) {
                         Logger::Info("<绑定> 刷新 InnerToken 成功");
                         // The new token is only handed over; nothing here stores it or changes
                         // the old one.
                         Core::AnswerSuccess(callable, token);
                     },
                     [callable](const ServiceError& error) {
                         Logger::Info(platform::Format("<绑定> 刷新 InnerToken 失败：{0} - {1}",
                                                       error.Code(), error.Message()));
                         const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
                         Core::AnswerFailure(callable, *converted);
                     }));
}

}  // namespace Quorvel::Sdk::Account
