/*
 * Runs the sign-in flows: from the login pages, automatic, from the game's API, and the account
 * switch. A login flow raises OnLoginStart, gets a provider authorization or sends credentials,
 * hands the resulting inner token to the observer, and then asks the server whether the account
 * may enter. That last answer leads to success, a limit page, a cooldown wait or a failure. Page
 * flows can stay open after an error so that the player may try again, while API flows report the
 * failure and complete. Initialize must run first, as it finds the services used for sending.
 */
#include "sdk/account/LoginService.h"

#include <charconv>
#include <exception>
#include <utility>

#include "platform/base/Format.h"
#include "sdk/account/AccountAgreementManager.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountSend.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/InnerAnalysis.h"
#include "sdk/account/Logger.h"
#include "sdk/account/MoblieCarrierHelper.h"
#include "sdk/account/RegisterModuleImpl.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

constexpr float kToastSeconds = 1.0f;
constexpr const char* kCarrierUnavailable = "当前一键登录不可用，请使用其他登录方式";
constexpr const char* kSendCodePage = "验证码登录";
constexpr const char* kSendCodeButton = "发送验证码";

// Raises an observer event; an unset one is skipped.
template <class Event, class... Args>
void Raise(const Event& event, Args&&... args) {
    // Calling an empty std::function throws std::bad_function_call, so the test lets a manager set
    // just the events it needs.
    if (event)
        event(std::forward<Args>(args)...);
}

// A 2xx without the object the step needs.
AccountSdkError MissingAnswer() {
    return AccountSdkError(-1, "服务端返回数据为空");
}

// The limit status as the analytics result: compact JSON in member order,
// without its token and personal members.
std::string StatusForAnalytics(const LoginLimitStatus& status) {
    // The ordered JSON type keeps the member order. Erasing by key does nothing when the key is
    // absent, so the list may name members that this status does not carry. A new personal member
    // of the status must be added here, or it goes into the analytics.
    platform::OrderedJson json = status;
    for (const char* member : {"oauth_access_token", "user_id", "display_name", "picture_url",
                               "private_info", "account", "correlated_name"})
        json.erase(member);
    // An indent of -1 gives one compact line. With the replace handler, invalid UTF-8 in a server
    // text becomes a replacement character; the default handler would throw and break the login
    // over a report.
    return json.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

bool IsGuestOption(const ILoginOptions& options) {
    // Tests the class, not the provider, which is Unknown for guests and for several other
    // options. OptionAutoGuestLogin (id 11) is a class of its own and gives false.
    return dynamic_cast<const OptionGuestLogin*>(&options) != nullptr;
}

// Checked before a login result is passed on, because the next steps dereference both the result
// and its token.
bool HasToken(const LoginResultPtr& result) {
    return result && result->Token() != nullptr;
}

// The one-click codes of a device that cannot use the carrier login.
bool IsCarrierRefusal(const std::string& code) {
    using Code = MoblieCarrierAuthResult::Code;
    return code == Code::UnknownMoblieCarrierInfo || code == Code::UnknownCarrierSimCard ||
           code == Code::NotEnableCarrierNetwork || code == Code::UnknownMoblieCarrier;
}

int ParseCode(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "42" gives 42, while "42x", an empty text
    // and an overflowing number give 0.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

void PostInnerLoginFailure() {
    Core::NotificationCenter::Default().Post(LoginService::NotificationInnerLoginFailureKey);
}

}  // namespace

// LoginUI receives a reference to a service that is still being constructed, so its constructor
// may store the reference but must not use the service yet.
LoginService::LoginService(LoginHistoryRecord& record)
    : UIView(std::make_shared<LoginUI>(*this)),
      UIToast(std::make_shared<ToastUI>()),
      UILoader(std::make_shared<Loader>()),
      HistoryRecord(record) {}

LoginService::~LoginService() = default;

// Registers for the ticket notification and looks up the services. The callback captures this, so
// the registration must not outlive the service.
void LoginService::Initialize() {
    Core::NotificationCenter::Default().AddObserver(
        observer_, NotificationRequestTicketKey,
        [this](const platform::Json& data) { scanTicket_.OnBeginRequestTicketHandler(data); });
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    localization_ =
        registry.Get<Core::IRegisterLocalization>(Core::ServiceIdentifier::Localization);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    AccountAgreementManager::Instance().Initialize();
}

// Replaces the pages, the toast or the loader one by one; a null argument keeps the current one,
// so these pointers stay usable without a test at each call.
void LoginService::ReplaceUi(std::shared_ptr<LoginUI> view, std::shared_ptr<ToastUI> toast,
                             std::shared_ptr<Loader> loader) {
    if (view)
        UIView = std::move(view);
    if (toast)
        UIToast = std::move(toast);
    if (loader)
        UILoader = std::move(loader);
}

// An injected bridge_ takes precedence over the shared NativeBridge. Flows must go through here
// rather than call the singleton, or the injected one is bypassed.
INativeBridgeService& LoginService::Bridge() {
    return bridge_ ? *bridge_ : NativeBridge::Instance();
}

// Without a configuration the answer is Mainland. That choice matters in two places: the
// phone-binding check of the API flow and the toasts after sending a code.
Core::ServiceTarget LoginService::Target() const {
    return configuration_ ? configuration_->SdkServiceTarget() : Core::ServiceTarget::Mainland;
}

// Without the localization service the key itself is shown, so a page or toast still has a text.
std::string LoginService::Localized(const std::string& key) const {
    return localization_ ? localization_->GetLocalizedString(key) : key;
}

template <class T>
void LoginService::SendRequest(std::shared_ptr<Core::ZeltoRequestAbstract<T>> request,
                               ResultCallable<T> callable) {
    SendAccountRequest(network_, std::move(request), std::move(callable));
}

namespace {
// A bridge call or request whose failure to start answers the callable.
template <class T, class Call>
void StartOrFail(const ResultCallable<T>& callable, Call&& call) {
    // Turns an exception thrown while starting the call into a failure answer with code -1 and the
    // exception's message. The flow then ends through its usual failure handler instead of
    // throwing into the page or the game.
    try {
        call();
    } catch (...) {
        Core::AnswerFailure(callable,
                            AccountSdkError(-1, Core::ExceptionMessage(std::current_exception())));
    }
}
}  // namespace

// ---- Entries ----

void LoginService::ExecuteFromUI(bool isRetry) {
    // A retry means an earlier session was refused; the toast tells the player why the login page
    // is back.
    if (isRetry)
        UIToast->ShowFail(Localized("account.message.account.expired"), kToastSeconds);
    Raise(Observer.OnLoginStart, LoginFlowType::UIFlow);
    UIView->Open();
}

// Goes straight to verification with quick set, because no login request is needed. The flow is
// marked automatic and starts with no guest id regenerated.
void LoginService::ExecuteAutoFromInner() {
    Raise(Observer.OnLoginStart, LoginFlowType::AutoTokenFlow);
    VerifyInnerTokenFlow(true, Flow{true, 0});
}

// Authorize first looks for a saved guest record, so a returning guest is verified with the stored
// token and the bridge is not asked.
void LoginService::ExecuteAutoFromGuest() {
    Raise(Observer.OnLoginStart, LoginFlowType::AutoGuestFlow);
    Authorize(std::make_shared<OptionGuestLogin>(), Flow{true, 0});
}

void LoginService::ExecuteSwitchFromInnerToken(InnerTokenPtr token) {
    Raise(Observer.OnLoginStart, LoginFlowType::SwitchFromInnerTokenFlow);
    VerifySwitchInnerTokenFlow(std::move(token), 0);
}

// api is dereferenced at once and must not be null. It is also passed along the flow, because a
// cooldown answer later looks for a revoke handler on the same object.
void LoginService::ExecuteApiFromPassword(std::shared_ptr<ApiLoginWithPassword> api) {
    Raise(Observer.OnLoginStart, LoginFlowType::ApiPasswordFlow);
    SendApiLogin(std::make_shared<PostLoginWithPasswordRequest>(api->Account, api->Password), api);
}

void LoginService::ExecuteApiFromCode(std::shared_ptr<ApiLoginWithCode> api) {
    Raise(Observer.OnLoginStart, LoginFlowType::ApiCodeFlow);
    SendApiLogin(std::make_shared<PostLoginWithCodeRequest>(api->Account, api->Code), api);
}

// A provider without an option, such as Email or Phone, becomes an OptionUnknownLogin and still
// goes to the bridge, which has to answer for it.
void LoginService::ExecuteApiFromProvider(std::shared_ptr<ApiLoginWithProvider> api) {
    Raise(Observer.OnLoginStart, LoginFlowType::ApiProviderFlow);
    AuthorizeFromAPI(LoginOptions::From(api->Provider), api, 0);
}

// Reported to the observer as ApiProviderFlow. There is no request object, so an account in its
// deletion cooldown cannot be offered a way to continue and the login fails. Unlike the page flow,
// this one does not look for a saved guest record.
void LoginService::ExecuteApiFromGuest() {
    Raise(Observer.OnLoginStart, LoginFlowType::ApiProviderFlow);
    AuthorizeFromAPI(std::make_shared<OptionGuestLogin>(), nullptr, 0);
}

// The token already exists, so the login request is skipped. It is handed to the observer first,
// because the verification request is built without it.
void LoginService::ExecuteApiFromInnerToken(std::shared_ptr<ApiLoginWithToken> api,
                                            InnerTokenPtr token) {
    Raise(Observer.OnLoginStart, LoginFlowType::ApiInnerTokenFlow);
    Raise(Observer.OnLoginInnerSuccess, token);
    VerifyApiInnerTokenFlow(std::move(api));
}

// ---- UI and automatic flows ----

bool LoginService::EndAutomaticFlow(const Flow& flow, const ServiceError& error) {
    // Ends a flow only if it is automatic and no login page is loaded; otherwise the player can
    // still choose another way on the page. For example, a failed automatic guest login with no
    // page raises OnLoginUserFailure and OnCompleted, while the same failure after a click raises
    // neither here.
    if (!flow.automatic || UIView->IsLoaded())
        return false;
    Raise(Observer.OnLoginUserFailure, false, error);
    Raise(Observer.OnCompleted);
    return true;
}

void LoginService::Authorize(LoginOptionsPtr options) {
    Authorize(std::move(options), Flow{});
}

void LoginService::Authorize(LoginOptionsPtr options, Flow flow) {
    LoginHistoryRecord::RecordView record;
    // A guest who signed in here before keeps the same account: the stored token is verified
    // directly, without a new authorization or login request.
    if (IsGuestOption(*options) && HistoryRecord.TryGetGuestLoginRecord(record)) {
        Raise(Observer.OnLoginInnerSuccess, record->Token);
        VerifyInnerTokenFlow(false, flow);
        return;
    }
    UILoader->ShowIndicator();
    auto onFailure = [this, options, flow](const ServiceError& error) {
        InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
        // Cancelling is the player's own choice, so there is no error toast and no
        // OnLoginInnerFailure. An automatic flow must still be closed, and it reports
        // LoginCancelled in place of the provider's code.
        if (*AccountSdkError::ProviderAuthCancelled() == AccountSdkError(error)) {
            Logger::Info("第三方登录授权被取消");
            EndAutomaticFlow(flow, *AccountSdkError::LoginCancelled());
            return;
        }
        // The carrier's own error texts are replaced by one fixed hint to use another login; other
        // options show the message they received.
        UIToast->ShowFail(options->GetProvider() == AccountProviders::MoblieCarrier
                              ? std::string(kCarrierUnavailable)
                              : error.Message(),
                          kToastSeconds);
        Logger::Warning(CodeAndMessage("授权失败 - {0}, {1}", error));
        Raise(Observer.OnLoginInnerFailure, *ServiceErrorExtension::ToAccountSdkError(error));
        EndAutomaticFlow(flow, error);
    };
    // The last callback hides the indicator shown above. A missing authorization object is treated
    // as a failure, since the next step calls RequestLogin on it.
    ResultCallable<ProviderAuthorizePtr> callable(
        [this, options, flow, onFailure](const ProviderAuthorizePtr& authorize) {
            if (!authorize)
                return onFailure(MissingAnswer());
            RequestProviderLogin(authorize, options, flow);
        },
        onFailure, [this] { UILoader->HideIndicator(); });
    StartOrFail(callable, [&] { Bridge().Authorize(*options, callable); });
}

// Second half of a provider login: the authorization object sends the login request itself.
// Success goes on to verification; a refused guest id starts again at Authorize.
void LoginService::RequestProviderLogin(ProviderAuthorizePtr authorize, LoginOptionsPtr options,
                                        Flow flow) {
    UILoader->ShowIndicator();
    Raise(Observer.OnLoginInnerBeginAction);
    auto onFailure = [this, options, flow](const ServiceError& error) {
        // The server no longer accepts this guest id, so a new one is made and the whole
        // authorization runs again. The count travels in Flow: it starts at 0 and grows by one per
        // retry, and once it reaches kMaxGuestRegenerations the error is handled like any other.
        // Without the count, a server that keeps refusing would cause an endless loop.
        if (*AccountSdkError::GuestInvalid() == AccountSdkError(error) &&
            flow.regenerations < kMaxGuestRegenerations) {
            Logger::Info("需要重新生成游客标识符");
            Bridge().RegenerateGuestId();
            Authorize(options, Flow{flow.automatic, flow.regenerations + 1});
            return;
        }
        UIToast->ShowFail(error.Message(), kToastSeconds);
        InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", error));
        Raise(Observer.OnLoginInnerFailure, *ServiceErrorExtension::ToAccountSdkError(error));
        EndAutomaticFlow(flow, error);
    };
    ResultCallable<LoginResultPtr> callable(
        [this, flow, onFailure](const LoginResultPtr& result) {
            if (!HasToken(result))
                return onFailure(MissingAnswer());
            VerifyServiceTarget(result, flow);
        },
        onFailure, [this] { UILoader->HideIndicator(); });
    StartOrFail(callable, [&] { authorize->RequestLogin(*options, callable); });
}

void LoginService::VerifyServiceTarget(const LoginResultPtr& result) {
    VerifyServiceTarget(result, Flow{});
}

// The region is only logged here and decides nothing. The order of the other two steps matters:
// the observer receives the token before the verification request, which is not given one.
void LoginService::VerifyServiceTarget(const LoginResultPtr& result, Flow flow) {
    Logger::Info("验证当前 SDK 的服务地区 - " + Core::ToString(Target()));
    Raise(Observer.OnLoginInnerSuccess, result->Token());
    VerifyInnerTokenFlow(false, flow);
}

void LoginService::VerifyInnerTokenFlow(bool quick) {
    VerifyInnerTokenFlow(quick, Flow{});
}

// Asks the server whether the signed-in account may enter, and acts on the answer. quick is set
// for a login with a stored token: it is passed to the request and turns off the button analytics,
// as no button was pressed.
void LoginService::VerifyInnerTokenFlow(bool quick, Flow flow) {
    UILoader->ShowIndicator();
    Raise(Observer.OnIntoVerifyInnerTokenFlow);
    // A failed request ends the flow even while a login page is open, unlike the earlier steps,
    // which leave that decision to EndAutomaticFlow.
    auto onFailure = [this, quick](const ServiceError& error) {
        if (!quick)
            InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
        const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", *converted));
        Raise(Observer.OnLoginUserFailure, false, *converted);
        Raise(Observer.OnCompleted);
    };
    auto onSuccess = [this, quick, flow, onFailure](const LoginLimitStatusPtr& status) {
        if (!status)
            return onFailure(MissingAnswer());
        // Reported before the status is examined, so a banned or cooling-down account also counts
        // as 200: the request itself succeeded.
        if (!quick)
            InnerAnalysis::ReportButtonClickResClear(200, StatusForAnalytics(*status));
        // Success closes the pages. The three limit cases open a page and raise nothing, so the
        // flow stays unfinished until the player acts: CloseUI cancels it and RevokeDeleteAccount
        // verifies again.
        switch (status->Status()) {
            case VerifyLimitType::Success:
                UIView->Close();
                LoginSuccessLastHandler(*status);
                return;
            case VerifyLimitType::AllowFailed:
                UIView->JumpTo(LoginUIPage::LoginLimitPage("当前账号已被限制登录，请联系客服处理"));
                return;
            case VerifyLimitType::AccountInCooldownFailed: {
                std::string content = status->RetMessage;
                // The server's text is preferred. Only when it is empty is the localized template
                // filled, with the account as {0}, the start date as {1} and the deadline as {2};
                // translations must keep that numbering.
                if (!content.empty()) {
                    Logger::Info("登录失败 - 账号处于冷静期，使用接口返回的文案:" + content);
                } else {
                    const auto profile = status->Profile();
                    content = platform::Format(Localized("message.account.delete.tips.afterlogin"),
                                               profile->Account, profile->StartDate(),
                                               profile->DeadlineDate());
                }
                UIView->JumpTo(LoginUIPage::CoolDownTipsPage(content));
                return;
            }
            case VerifyLimitType::AccountBannedFailed: {
                const auto profile = status->Profile();
                // An UnblockedAt of -1 marks a ban without an end and takes the "forever" text;
                // any other value takes the template that shows BanDate.
                const std::string content =
                    profile->UnblockedAt == -1
                        ? Localized("account.page.block.forever")
                        : platform::Format(Localized("account.page.block.hours"), profile->BanDate());
                UIView->JumpTo(LoginUIPage::LoginLimitPage(content));
                return;
            }
            // VerifyLimitType::Failed also lands here. The toast shows the raw status code, and
            // only an automatic flow without a page is completed; otherwise the page stays open
            // for another try.
            default:
                UIToast->ShowFail(platform::Format("[retCode:{0}] 登录失败，未知的处理类型结果",
                                                   status->StatusCode),
                                  kToastSeconds);
                PostInnerLoginFailure();
                EndAutomaticFlow(flow, *AccountSdkError::LoginApiFailed());
                return;
        }
    };
    SendRequest<LoginLimitStatusPtr>(
        std::make_shared<PostVerifyLimitRequest>(quick),
        ResultCallable<LoginLimitStatusPtr>(onSuccess, onFailure,
                                            [this] { UILoader->HideIndicator(); }));
}

// The common end of page, automatic and API logins. The tokens and the profile are delivered
// before OnCompleted, so a listener to the latter finds the result already reported.
void LoginService::LoginSuccessLastHandler(const LoginLimitStatus& status) {
    Raise(Observer.OnLoginUserSuccess, status.OAuth2Token(), status.Profile());
    Raise(Observer.OnCompleted);
}

// The continuation takes up the login again at VerifyServiceTarget, as a manual flow. Its result
// is dereferenced there, so whoever calls it must pass one that holds a token.
void LoginService::ForedBindPhone(const std::string& bindCode) {
    Raise(Observer.OnForedBindPhoneHandler, bindCode,
          std::function<void(const LoginResultPtr&)>(
              [this](const LoginResultPtr& result) { VerifyServiceTarget(result); }));
}

// ---- API flows ----

void LoginService::ApiFailure(const ServiceError& error) {
    // For failures before an inner token is accepted, so both the inner and the user failure are
    // raised. Once the token has been handed over, VerifyApiInnerTokenFlow raises only the user
    // failure.
    Raise(Observer.OnLoginInnerFailure, error);
    Raise(Observer.OnLoginUserFailure, true, error);
    Raise(Observer.OnCompleted);
}

// Sends an API login with an account. No indicator or toast is shown: the game gets the outcome
// through the observer. api is captured only to reach a possible cooldown step.
void LoginService::SendApiLogin(std::shared_ptr<detail::AccountRequest<LoginResultPtr>> request,
                                LoginApiClassPtr api) {
    auto onFailure = [this](const ServiceError& error) {
        const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", *converted));
        ApiFailure(*converted);
    };
    SendRequest<LoginResultPtr>(
        std::move(request),
        ResultCallable<LoginResultPtr>(
            [this, api, onFailure](const LoginResultPtr& result) {
                if (!HasToken(result))
                    return onFailure(MissingAnswer());
                VerifyApiServiceTarget(result, api);
            },
            onFailure));
}

void LoginService::AuthorizeFromAPI(LoginOptionsPtr options, LoginApiClassPtr api,
                                    int regenerations) {
    auto onFailure = [this](const ServiceError& error) {
        // The game waits for an answer and there is no page to return to, so a cancelled
        // authorization also completes the flow, as LoginCancelled.
        if (*AccountSdkError::ProviderAuthCancelled() == AccountSdkError(error)) {
            Logger::Info("API 第三方登录授权被取消");
            ApiFailure(*AccountSdkError::LoginCancelled());
            return;
        }
        Logger::Warning(CodeAndMessage("API 第三方授权失败 - {0}, {1}", error));
        ApiFailure(*ServiceErrorExtension::ToAccountSdkError(error));
    };
    ResultCallable<ProviderAuthorizePtr> callable(
        [this, options, api, regenerations, onFailure](const ProviderAuthorizePtr& authorize) {
            if (!authorize)
                return onFailure(MissingAnswer());
            RequestProviderLoginAPI(authorize, options, api, regenerations);
        },
        onFailure);
    StartOrFail(callable, [&] { Bridge().Authorize(*options, callable); });
}

void LoginService::RequestProviderLoginAPI(ProviderAuthorizePtr authorize, LoginOptionsPtr options,
                                           LoginApiClassPtr api, int regenerations) {
    auto onFailure = [this, options, regenerations](const ServiceError& error) {
        // The same bounded retry as in the page flow, with the count passed as an argument because
        // API flows have no Flow value.
        if (*AccountSdkError::GuestInvalid() == AccountSdkError(error) &&
            regenerations < kMaxGuestRegenerations) {
            Logger::Info("需要重新生成游客标识符");
            Bridge().RegenerateGuestId();
            // The repeated attempt carries no request object.
            AuthorizeFromAPI(options, nullptr, regenerations + 1);
            return;
        }
        UIToast->ShowFail(error.Message(), kToastSeconds);
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", error));
        ApiFailure(*ServiceErrorExtension::ToAccountSdkError(error));
    };
    ResultCallable<LoginResultPtr> callable(
        [this, api, onFailure](const LoginResultPtr& result) {
            if (!HasToken(result))
                return onFailure(MissingAnswer());
            VerifyApiServiceTarget(result, api);
        },
        onFailure);
    StartOrFail(callable, [&] { authorize->RequestLogin(*options, callable); });
}

void LoginService::VerifyApiServiceTarget(const LoginResultPtr& result, LoginApiClassPtr api) {
    Logger::Info("验证当前 SDK 的服务地区 - " + Core::ToString(Target()));
    // Stops before the token is handed over, so the observer never sees OnLoginInnerSuccess for an
    // account that still has to bind a phone. The test applies to Mainland only: with the Overseas
    // target, a result with IsNeedBind set goes on to verification.
    if (Target() == Core::ServiceTarget::Mainland && result->IsNeedBind) {
        Logger::Warning("当前账号需要绑定手机号, 但逻辑暂未实现");
        Raise(Observer.OnLoginUserFailure, true, *AccountSdkError::LoginApiFailed());
        Raise(Observer.OnCompleted);
        return;
    }
    Raise(Observer.OnLoginInnerSuccess, result->Token());
    VerifyApiInnerTokenFlow(std::move(api));
}

// The API counterpart of VerifyInnerTokenFlow: the same question to the server, but the answers
// become errors for the game instead of pages.
void LoginService::VerifyApiInnerTokenFlow(LoginApiClassPtr api) {
    Raise(Observer.OnIntoVerifyInnerTokenFlow);
    auto onFailure = [this](const ServiceError& error) {
        const auto converted = ServiceErrorExtension::ToAccountSdkError(error);
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", *converted));
        Raise(Observer.OnLoginUserFailure, true, *converted);
        Raise(Observer.OnCompleted);
    };
    SendRequest<LoginLimitStatusPtr>(
        std::make_shared<PostVerifyLimitRequest>(false),
        ResultCallable<LoginLimitStatusPtr>(
            [this, api, onFailure](const LoginLimitStatusPtr& status) {
                if (!status)
                    return onFailure(MissingAnswer());
                switch (status->Status()) {
                    case VerifyLimitType::Success:
                        LoginSuccessLastHandler(*status);
                        return;
                    // The one status that does not settle the login at once: the game may let the
                    // player decide.
                    case VerifyLimitType::AccountInCooldownFailed:
                        AccountCooldownHandler(api);
                        return;
                    case VerifyLimitType::Failed:
                        Raise(Observer.OnLoginUserFailure, true, *AccountSdkError::LoginApiFailed());
                        Raise(Observer.OnCompleted);
                        return;
                    // Covers the restricted and the banned account, for which the page flow opens
                    // a limit page; the game receives a single error for both.
                    default:
                        Raise(Observer.OnLoginUserFailure, true, *LoginApiError::LimitOrBlocked());
                        Raise(Observer.OnCompleted);
                        return;
                }
            },
            onFailure));
}

void LoginService::AccountCooldownHandler(LoginApiClassPtr api) {
    // The handler is optional. A null api, a request that does not implement the interface and one
    // with an unset action all come to the same end: the login fails as limited.
    const auto revoke = std::dynamic_pointer_cast<IRevokeDeleteAccount>(api);
    if (!revoke || !revoke->OnAccountCooldownInterrupt) {
        Logger::Warning("当前账号在注销冷静期内，但未实现 IRevokeDeleteAccount 接口，无法继续登录流程");
        Raise(Observer.OnLoginUserFailure, true, *LoginApiError::LimitOrBlocked());
        Raise(Observer.OnCompleted);
        return;
    }
    isInRevokeProgress_ = true;
    // Each wait gets its own number, which both delegates capture. If wait 1 is still open when
    // another login reaches this point, revokeWait_ becomes 2 and the delegates of wait 1 no
    // longer do anything.
    const std::uint64_t wait = ++revokeWait_;
    // Each acts only while this flow waits: a stale or second call does nothing.
    ContinueLoginDelegate onContinue = [this, api, wait] {
        if (!isInRevokeProgress_ || wait != revokeWait_)
            return;
        // A profile means that somebody has signed in meanwhile; verifying again would report a
        // second login on top of that session.
        if (accountService_ && accountService_->Profile()) {
            Logger::Warning("当前账号已经登录，无需继续登录流程");
            return;
        }
        // Cleared before the request, because a new cooldown answer opens a wait of its own and
        // sets the flag again; clearing it afterwards could close that wait. Continuing sends no
        // revoke request: it only verifies again, so an account still in cooldown comes back here.
        isInRevokeProgress_ = false;
        VerifyApiInnerTokenFlow(api);
    };
    BreakLoginDelegate onBreak = [this, wait] {
        if (!isInRevokeProgress_ || wait != revokeWait_)
            return;
        Logger::Warning("当前账号在注销冷静期内，用户选择中断登录流程");
        isInRevokeProgress_ = false;
        Raise(Observer.OnLoginUserFailure, true, *LoginApiError::LimitOrBlocked());
        Raise(Observer.OnCompleted);
    };
    try {
        // The game may call a delegate during this call or keep both for later, so the flag and
        // the number have to be set before it.
        revoke->OnAccountCooldownInterrupt(onContinue, onBreak);
    } catch (...) {
        // The game's handler: the flow keeps waiting for its delegates.
        Logger::Error("OnAccountCooldownInterrupt - Action error - " +
                      Core::ExceptionText(std::current_exception()));
    }
}

// ---- Account switch ----

void LoginService::VerifySwitchInnerTokenFlow(InnerTokenPtr token, int refreshes) {
    // Checks the target account with its own token, passed to the request. The observer gets that
    // token only with OnSwitchAccountSuccess, so a failed switch never announces it.
    Raise(Observer.OnIntoVerifyInnerTokenFlow);
    auto fail = [this](const ServiceError& error) {
        Raise(Observer.OnSwitchAccountFailure, error);
        Raise(Observer.OnCompleted);
    };
    SendRequest<LoginLimitStatusPtr>(
        std::make_shared<PostVerifyLimitRequest>(token),
        ResultCallable<LoginLimitStatusPtr>(
            [this, token, fail](const LoginLimitStatusPtr& status) {
                if (!status)
                    return fail(MissingAnswer());
                // Any status but Success fails the switch; no limit page is opened and no cooldown
                // wait is started.
                if (status->Status() == VerifyLimitType::Success) {
                    Raise(Observer.OnSwitchAccountSuccess, token, status->OAuth2Token(),
                          status->Profile());
                } else {
                    Raise(Observer.OnSwitchAccountFailure, *AccountSdkError::SwitchAccountFailed());
                }
                Raise(Observer.OnCompleted);
            },
            [this, token, refreshes, fail](const ServiceError& error) {
                // An expired token gets a refresh and another check. The counter starts at 0 and
                // grows with each refresh; at kMaxSwitchRefreshes the expiry is reported as the
                // failure.
                if (*AccountSdkError::InnerTokenExpired() == AccountSdkError(error) &&
                    refreshes < kMaxSwitchRefreshes) {
                    RefreshInnerTokenFromSwitch(token, refreshes);
                    return;
                }
                fail(*ServiceErrorExtension::ToAccountSdkError(error));
            }));
}

void LoginService::RefreshInnerTokenFromSwitch(InnerTokenPtr token, int refreshes) {
    Logger::Info("切换账号 - 需要刷新目标 InnerToken");
    auto onFailure = [this](const ServiceError& error) {
        Logger::Warning(CodeAndMessage("切换账号 - 刷新目标 InnerToken 失败: {0}, {1}", error));
        Raise(Observer.OnSwitchAccountFailure, error);
        Raise(Observer.OnCompleted);
    };
    SendRequest<InnerTokenPtr>(
        std::make_shared<PostRefreshInnerTokenRequest>(*token),
        ResultCallable<InnerTokenPtr>(
            [this, refreshes, onFailure](const InnerTokenPtr& fresh) {
                // A token object with an empty value is as useless as none, and verifying it would
                // only cost another request.
                if (!fresh || fresh->Value().empty())
                    return onFailure(MissingAnswer());
                Logger::Info("切换账号 - 刷新目标 InnerToken 成功");
                // Continues with the fresh token, which is also the one a successful switch
                // reports, and with the raised counter that keeps the two methods from calling
                // each other forever.
                VerifySwitchInnerTokenFlow(fresh, refreshes + 1);
            },
            onFailure));
}

// ---- The login pages' operations ----

void LoginService::PageChanged(const LoginUIPage& oldPage, const LoginUIPage& newPage) {
    Logger::Info("UI 跳转 " + ToString(oldPage.PageState) + " -> " + ToString(newPage.PageState));
}

// The shared path of password, code and register logins from the pages. A failure shows a toast
// and leaves the page open without OnCompleted, so the player can correct the input.
void LoginService::SendPageLogin(std::shared_ptr<detail::AccountRequest<LoginResultPtr>> request,
                                 const std::string& account, bool reportFailure) {
    UILoader->ShowIndicator();
    Raise(Observer.OnLoginInnerBeginAction);
    auto onFailure = [this, reportFailure](const ServiceError& error) {
        UIToast->ShowFail(error.Message(), kToastSeconds);
        if (reportFailure)
            InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
        Logger::Warning(CodeAndMessage("登录失败 - {0}, {1}", error));
        if (reportFailure)
            Raise(Observer.OnLoginInnerFailure, *ServiceErrorExtension::ToAccountSdkError(error));
    };
    SendRequest<LoginResultPtr>(
        std::move(request),
        ResultCallable<LoginResultPtr>(
            [this, account, onFailure](const LoginResultPtr& result) {
                if (!HasToken(result))
                    return onFailure(MissingAnswer());
                // Raised only when the answer holds a token, so a mistyped account is not reported
                // as one that signed in.
                Raise(Observer.OnLoginAccountFinishFromUI, account);
                VerifyServiceTarget(result, Flow{});
            },
            onFailure, [this] { UILoader->HideIndicator(); }));
}

void LoginService::LoginWithPassword(const std::string& account, const std::string& password) {
    SendPageLogin(std::make_shared<PostLoginWithPasswordRequest>(account, password), account, true);
}

void LoginService::LoginWithCode(const std::string& account, const std::string& code) {
    SendPageLogin(std::make_shared<PostLoginWithCodeRequest>(account, code), account, true);
}

void LoginService::RegisterAndLogin(const std::string& account, const std::string& password,
                                    const std::string& code) {
    // No analytics and no OnLoginInnerFailure for a failed register.
    SendPageLogin(std::make_shared<PostRegisterAccountRequest>(account, password, code), account,
                  false);
}

void LoginService::LoginWithProviderOptions(LoginOptionsPtr options, bool isUIClick) {
    // The carrier login depends on the SIM card and the network, so the device is checked first;
    // other options are authorized directly.
    if (options->GetProvider() != AccountProviders::MoblieCarrier) {
        Authorize(std::move(options));
        return;
    }
    CarrierPreCheck(std::move(options), isUIClick);
}

void LoginService::CarrierPreCheck(LoginOptionsPtr options, bool isUIClick) {
    UILoader->ShowIndicator();
    ResultCallable<MoblieCarrierAuthResult> callable(
        [this, options, isUIClick](const MoblieCarrierAuthResult& result) {
            // Only the codes that rule out this device stop here. Any other result goes on to
            // Authorize, which reports its own errors and handles the indicator; this callable has
            // no closing callback, so the remaining branches hide it themselves.
            if (!IsCarrierRefusal(result.ResultCode)) {
                Authorize(options);
                return;
            }
            Logger::Warning("<预取号>当前设备状态无法使用一键登录，不发起原生调用");
            UILoader->HideIndicator();
            // The first refusal shows no toast; from the second on the player is told to use
            // another login. CloseUI resets the flag, so the next opening begins silently again.
            if (notFirstCarrierAuth_)
                UIToast->ShowFail(kCarrierUnavailable, kToastSeconds);
            notFirstCarrierAuth_ = true;
            if (isUIClick)
                InnerAnalysis::ReportButtonClickResClear(ParseCode(result.ResultCode),
                                                         result.ResultMsg);
            Core::NotificationCenter::Default().Post(
                std::string(MoblieCarrierHelper::NotificationLoginPageClosedKey));
        },
        [this, isUIClick](const ServiceError& error) {
            if (isUIClick)
                InnerAnalysis::ReportButtonClickResClear(error.Code(), error.Message());
            UILoader->HideIndicator();
            UIToast->ShowFail(platform::Format("[{0}] {1}", error.Code(), error.Message()),
                              kToastSeconds);
            PostInnerLoginFailure();
        });
    StartOrFail(callable, [&] { Bridge().AccelerateLoginPage(callable); });
}

// Resetting does not sign in. On success the player is sent to the password page to log in with
// the new password; on failure the page stays as it is.
void LoginService::RetrievePassword(const std::string& account, const std::string& newPassword,
                                    const std::string& code, CodeCategory codeCategory) {
    UILoader->ShowIndicator();
    SendRequest<Core::ZeltoVoid>(
        std::make_shared<PostRetrievePasswordRequest>(account, newPassword, code, codeCategory),
        ResultCallable<Core::ZeltoVoid>(
            [this](const Core::ZeltoVoid&) {
                Logger::Info("密码重置成功");
                UIView->JumpTo(LoginUIPage::PwdLoginPage(""));
                UIToast->ShowSuccess("密码重置成功，请重新登录", kToastSeconds);
            },
            [this](const ServiceError& error) {
                UIToast->ShowFail(error.Message(), kToastSeconds);
                Logger::Warning(CodeAndMessage("密码重置失败 - {0}, {1}", error));
            },
            [this] { UILoader->HideIndicator(); }));
}

void LoginService::SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                                        CodeAction codeAction,
                                        std::function<void(SendCodeStatus)> smsAction) {
    // Wraps the page's callback, which may be empty. The page sees Sending at once and then
    // Finished or Failure once the request is answered, for example to drive a button's state.
    auto status = [smsAction](SendCodeStatus value) {
        if (smsAction)
            smsAction(value);
    };
    status(SendCodeStatus::Sending);
    // The analytics data names the category and the action only; the account the code is sent to
    // is left out.
    const std::string postData =
        platform::OrderedJson{{"code_category", static_cast<int>(codeCategory)},
                              {"code_action", static_cast<int>(codeAction)}}
            .dump();
    SendRequest<Core::ZeltoVoid>(
        std::make_shared<PostSendSmsCodeRequest>(account, codeAction, codeCategory),
        ResultCallable<Core::ZeltoVoid>(
            [this, postData, status](const Core::ZeltoVoid&) {
                InnerAnalysis::ReportButtonClickRes(kSendCodePage, kSendCodeButton, postData, 200,
                                                    "{}");
                // Overseas shows a toast for success; with the Mainland target the page's status
                // callback is the only sign. A failure is shown in both, as an error or as a
                // warning.
                if (Target() == Core::ServiceTarget::Overseas)
                    UIToast->ShowSuccess(Localized("account.message.code.send.succeeded"),
                                         kToastSeconds);
                status(SendCodeStatus::Finished);
            },
            [this, postData, status](const ServiceError& error) {
                InnerAnalysis::ReportButtonClickRes(kSendCodePage, kSendCodeButton, postData,
                                                    error.Code(), error.Message());
                const std::string text = Localized("account.message.code.send.failed");
                if (Target() == Core::ServiceTarget::Overseas)
                    UIToast->ShowFail(text, kToastSeconds);
                else
                    UIToast->ShowWarning(text, kToastSeconds);
                Logger::Warning(CodeAndMessage("验证码发送失败 - {0}, {1}", error));
                status(SendCodeStatus::Failure);
            }));
}

// Withdraws the deletion and then verifies again, since the cooldown answer had left the login
// unfinished. If withdrawing fails, the page stays open and the flow is not completed.
void LoginService::RevokeDeleteAccount() {
    UILoader->ShowIndicator();
    SendRequest<Core::ZeltoVoid>(
        std::make_shared<PostRevokeDeleteAccountRequest>(),
        ResultCallable<Core::ZeltoVoid>(
            [this](const Core::ZeltoVoid&) {
                Logger::Info("撤销删除账号成功");
                VerifyInnerTokenFlow(false, Flow{});
            },
            [this](const ServiceError& error) {
                UIToast->ShowFail(error.Message(), kToastSeconds);
                Logger::Warning(CodeAndMessage("撤销删除账号失败 - {0}, {1}", error));
            },
            [this] { UILoader->HideIndicator(); }));
}

// The player's way out of an unfinished page flow. It raises the cancel event and OnCompleted but
// no failure event.
void LoginService::CloseUI() {
    UIView->Close();
    Raise(Observer.OnCancelledFromUI);
    Raise(Observer.OnCompleted);
    notFirstCarrierAuth_ = false;
}

void LoginService::SwitchOther() {
    UIView->JumpTo(LoginUIPage::SelectPage());
}

void LoginService::OpenTermsOfUse() {
    OpenAgreementPage(AgreementPage::TermsOfUse);
}

void LoginService::OpenPrivacyPolicy() {
    OpenAgreementPage(AgreementPage::PrivacyProtocol);
}

void LoginService::OpenContactUs() {
    // The answer comes through a callback; the toast appears only when the customer service page
    // could not be opened.
    CustomerService::OpenContactUs([this](bool opened) {
        if (!opened)
            UIToast->ShowFail("未接入客服服务，打开失败", kToastSeconds);
    });
}

std::vector<std::string> LoginService::GetAccounts() {
    return HistoryRecord.GetAccounts();
}

void LoginService::DeleteSelectedAccount(const std::string& account) {
    HistoryRecord.RemoveAccount(account);
}

void LoginService::TryOpenMiniGame(const IMiniGameConfig& config) {
    // Opening a mini game is a side action, so an exception from the bridge becomes a warning and
    // does not disturb the login page.
    try {
        Bridge().TryOpenMiniGame(config);
    } catch (...) {
        Logger::Warning("打开小程序失败 - " + Core::ExceptionMessage(std::current_exception()));
    }
}

}  // namespace Quorvel::Sdk::Account
