/*
 * Describes the account requests around a session: tokens, codes, profile, limits and account
 * deletion. Each constructor hands the HTTP method, API version, path and flags to AccountRequest.
 * Values reach a request in one of two ways: BuildParameters makes them from the members, or, for
 * the token refresh, the constructor hands them to KeepParameters. Requests with neither define
 * only their shape, and nothing is sent from here.
 */
#include "sdk/account/SessionRequests.h"

#include "sdk/core/CryptoHelper.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
namespace {

using detail::kAppID;
using detail::kDeviceInfo;
using detail::kHasToken;
using detail::kNoFlags;
using detail::MakeParameters;
using detail::RequestShape;

// The enumerators' numbers go into the request as they are, so renumbering CodeAction or
// CodeCategory changes what the server receives.
int Number(CodeAction action) {
    return static_cast<int>(action);
}
int Number(CodeCategory category) {
    return static_cast<int>(category);
}

// Shared by the three refresh constructors, which differ only in their parameters. No token flag
// is set: the credential is the "refresh_token" value that each of them adds.
RequestShape RefreshShape() {
    return RequestShape{"post", "v1", "/account/refresh_token", kNoFlags};
}

}  // namespace

DeleteAccountRequest::DeleteAccountRequest(std::string code, CodeCategory codeCategory)
    : AccountRequest(RequestShape{"DELETE", "v1", "/pc/permanently_delete", kAppID | kHasToken}),
      Code(std::move(code)),
      Category(codeCategory) {}
std::shared_ptr<Core::ZeltoParameters> DeleteAccountRequest::BuildParameters() const {
    return MakeParameters({{"chk_code", Code}, {"code_category", Number(Category)}});
}

GetAccountAgreementRequest::GetAccountAgreementRequest()
    : AccountRequest(RequestShape{"GET", "v1", "/app/account_agreement_info", kAppID}) {}

GetUserProfileRequest::GetUserProfileRequest()
    : AccountRequest(RequestShape{"GET", "v1", "/native/profile", kHasToken}) {}

// This is the one request here with version "v3"; the others use "v1".
GetWeChatScanTicketRequest::GetWeChatScanTicketRequest()
    : AccountRequest(RequestShape{"GET", "v3", "/account/wechat_scan_ticket", kAppID}) {}

// The new password is hashed in the constructor and only the hash is kept as a member. Callers
// must pass the plain text, since an already hashed value would be hashed again.
PostRetrievePasswordRequest::PostRetrievePasswordRequest(std::string account,
                                                         const std::string& newPwd,
                                                         std::string code,
                                                         CodeCategory codeCategory)
    : AccountRequest(RequestShape{"POST", "v1", "/account/change_password", kAppID}),
      Account(std::move(account)),
      Password(Core::CryptoHelper::ComputeMD5Hash(newPwd, false)),
      Code(std::move(code)),
      Category(codeCategory) {}
std::shared_ptr<Core::ZeltoParameters> PostRetrievePasswordRequest::BuildParameters() const {
    return MakeParameters({{"account", Account},
                           {"chk_code", Code},
                           {"code_category", Number(Category)},
                           {"password", Password}});
}

// This form relies on the kHasToken flag for its authorisation and leaves Token null, so Headers()
// adds nothing.
PostVerifyLimitRequest::PostVerifyLimitRequest(bool quickFlag)
    : AccountRequest(RequestShape{"POST", "v1", "/native/verify_limits", kAppID | kHasToken}),
      QuickFlag(quickFlag) {}
// This form is for a token the caller supplies. kHasToken is left out, and Headers() writes the
// Authorization entry from that token instead. "quick_login" is sent as false.
PostVerifyLimitRequest::PostVerifyLimitRequest(InnerTokenPtr token)
    : AccountRequest(RequestShape{"POST", "v1", "/native/verify_limits", kAppID}),
      QuickFlag(false),
      Token(std::move(token)) {}
std::shared_ptr<Core::ZeltoHeaders> PostVerifyLimitRequest::Headers() {
    auto headers = std::make_shared<Core::ZeltoHeaders>();
    // A null Token gives an empty header set, not a null pointer. That is the normal case for the
    // form with the quick flag.
    if (Token)
        headers->Set("Authorization", "Bearer " + Token->Value());
    return headers;
}
std::shared_ptr<Core::ZeltoParameters> PostVerifyLimitRequest::BuildParameters() const {
    return MakeParameters({{"quick_login", QuickFlag}});
}

PostConsumerServiceUrlRequest::PostConsumerServiceUrlRequest(std::string appName,
                                                             std::string nickname, std::string uid)
    : AccountRequest(RequestShape{"POST", "v1", "/native/token_2_work_order", kHasToken}),
      AppName(std::move(appName)),
      Nickname(std::move(nickname)),
      Uid(std::move(uid)) {}
// The three texts are passed on as given, with no check for empty ones.
std::shared_ptr<Core::ZeltoParameters> PostConsumerServiceUrlRequest::BuildParameters() const {
    return MakeParameters({{"app_name", AppName}, {"game_nickname", Nickname}, {"game_uid", Uid}});
}

// No values of its own: what the heartbeat carries comes from the device-info and token flags.
PostHeartbeatRequest::PostHeartbeatRequest()
    : AccountRequest(RequestShape{"POST", "v1", "/native/heartbeat", kDeviceInfo | kHasToken}) {}

// Renews a token without naming a login option: this form sends "client_id" and "grant_type",
// which the two forms below leave out.
PostRefreshInnerTokenRequest::PostRefreshInnerTokenRequest(const Core::IModelInnerToken& innerToken)
    : AccountRequest(RefreshShape()) {
    auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
    // Without a configuration module "client_id" is given as JSON null and the request is still
    // built. Both branches are wrapped in OrderedJson because the conditional needs one common
    // type.
    KeepParameters({{"client_id", configuration ? platform::OrderedJson(configuration->AppID())
                                                : platform::OrderedJson()},
                    {"grant_type", "refresh_token"},
                    {"refresh_token", innerToken.RefreshValue()}});
}
// Asks for a token of another login category, given by the option's Id(). ProviderAuthorize uses
// this form after a binding when the provider gave no nickname.
PostRefreshInnerTokenRequest::PostRefreshInnerTokenRequest(const Core::IModelInnerToken& inner,
                                                           const ILoginOptions& options)
    : AccountRequest(RefreshShape()) {
    KeepParameters({{"login_category", options.Id()}, {"refresh_token", inner.RefreshValue()}});
}
PostRefreshInnerTokenRequest::PostRefreshInnerTokenRequest(const Core::IModelInnerToken& inner,
                                                           const ILoginOptions& options,
                                                           const std::string& name)
    : AccountRequest(RefreshShape()) {
    // "oauth_name" is added even when `name` is empty, so the caller has to choose between this
    // form and the one above. RefreshInnerToken does so by testing the nickname.
    KeepParameters({{"login_category", options.Id()},
                    {"refresh_token", inner.RefreshValue()},
                    {"oauth_name", name}});
}

PostRevokeDeleteAccountRequest::PostRevokeDeleteAccountRequest()
    : AccountRequest(RequestShape{"POST", "v1", "/native/recall_delete", kAppID | kHasToken}) {}

// The code's purpose and its category travel as two separate numbers, "code_action" and
// "code_category".
PostSendSmsCodeRequest::PostSendSmsCodeRequest(std::string account, CodeAction codeAction,
                                               CodeCategory codeCategory)
    : AccountRequest(RequestShape{"POST", "v1", "/common/create_code", kAppID | kHasToken}),
      Account(std::move(account)),
      Action(codeAction),
      Category(codeCategory) {}
std::shared_ptr<Core::ZeltoParameters> PostSendSmsCodeRequest::BuildParameters() const {
    return MakeParameters({{"account", Account},
                           {"code_action", Number(Action)},
                           {"code_category", Number(Category)}});
}

// Takes the same account, action and category as PostSendSmsCodeRequest, plus the code to check.
PostVerifySmsCodeRequest::PostVerifySmsCodeRequest(std::string account, std::string code,
                                                   CodeAction codeAction, CodeCategory codeCategory)
    : AccountRequest(RequestShape{"POST", "v1", "/common/verify_code", kAppID | kHasToken}),
      Account(std::move(account)),
      Code(std::move(code)),
      Action(codeAction),
      Category(codeCategory) {}
std::shared_ptr<Core::ZeltoParameters> PostVerifySmsCodeRequest::BuildParameters() const {
    // The code goes out as "chk_code", the key that the account deletion and password requests use
    // too.
    return MakeParameters({{"account", Account},
                           {"chk_code", Code},
                           {"code_action", Number(Action)},
                           {"code_category", Number(Category)}});
}

}  // namespace Quorvel::Sdk::Account
