/*
 * Carries out the binding actions as account requests and reports their steps and outcomes through
 * the delegates of Observer or a caller's callable. A direct bind sends the bind request and then
 * refreshes the inner token, while a bind from a page hands back the token it was given. A
 * provider bind first gets an authorisation from the bridge, and that result sends the bind. The
 * forced phone binding spans several calls joined by _BindCode, set when its window opens and
 * cleared on success. Initialize supplies the network and configuration the requests use.
 * Callbacks capture this, so the service must outlive its pending requests.
 */
#include "sdk/account/BindService.h"

#include "sdk/account/AccountManager.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountSend.h"
#include "sdk/account/Logger.h"
#include "sdk/account/LogoutService.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

// Shared by the failure toasts of forced binding, page binding and code sending.
constexpr float kToastSeconds = 1.0f;

// Delegates of Observer may be unset; the check turns an empty one into a no-op, so callers raise
// events without testing them first.
template <class Event, class... Args>
void Raise(const Event& event, Args&&... args) {
    if (event)
        event(std::forward<Args>(args)...);
}

// Gives the pointer form that the Observer delegates take. Callers that answer a ResultCallable
// dereference it at once, so the conversion has to yield a non-null error.
AccountSdkErrorPtr AsAccountError(const ServiceError& error) {
    return ServiceErrorExtension::ToAccountSdkError(error);
}

}  // namespace

// The view is handed this service while later members, Observer and _BindCode among them, are not
// yet constructed, so its constructor must not call back into the service.
BindService::BindService()
    : UIBindView(std::make_shared<BindViewUI>(*this)),
      UIToast(std::make_shared<ToastUI>()),
      UILoader(std::make_shared<Loader>()) {
    // Both subscriptions go through observer_, which is declared as the last member and is
    // therefore the first one destroyed.
    auto& center = Core::NotificationCenter::Default();
    center.AddObserver(observer_, std::string(AccountManager::kLoginSuccess),
                       [this] { OnStartBindInfo(); });
    center.AddObserver(observer_, LogoutService::NotificationLogoutKey,
                       [this] { OnClearBindInfo(); });
}

BindService::~BindService() = default;

// Until this has run both pointers are null: Overseas() answers false and OnStartBindInfo sends
// nothing.
void BindService::Initialize() {
    auto& registry = Core::ModuleRegister::Service();
    _Configuration =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    _Network = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
}

// Requests already under way use the replacements too, because their callbacks read these members
// through this when they run.
void BindService::ReplaceUi(std::shared_ptr<BindViewUI> view, std::shared_ptr<ToastUI> toast,
                            std::shared_ptr<Loader> loader) {
    if (view)
        UIBindView = std::move(view);
    if (toast)
        UIToast = std::move(toast);
    if (loader)
        UILoader = std::move(loader);
}

// A bridge given to SetBridge takes precedence over the shared instance. It is a plain pointer
// that this service does not own, so it must stay alive while set. The choice is made anew on each
// call, so a change applies from the next authorisation.
INativeBridgeService& BindService::Bridge() {
    return bridge_ ? *bridge_ : NativeBridge::Instance();
}

// A missing configuration counts as not overseas, which selects the phone number paths.
bool BindService::Overseas() const {
    return _Configuration && _Configuration->SdkServiceTarget() == Core::ServiceTarget::Overseas;
}

// The login notification can arrive before Initialize, since the constructor subscribes to it; the
// null check makes that case do nothing. The empty callable drops both the answer and an error.
void BindService::OnStartBindInfo() {
    if (!_Network)
        return;
    SendAccountRequest<BindInfoPtr>(_Network, std::make_shared<GetAccountBindInfoRequest>(),
                                    ResultCallable<BindInfoPtr>());
}

// Passes the information on unchanged but converts an error to an account error first, so the
// caller deals with one kind of error. Observer is not told of this fetch.
void BindService::FetchBindInfo(ResultCallable<BindInfoPtr> callable) {
    SendAccountRequest<BindInfoPtr>(
        _Network, std::make_shared<GetAccountBindInfoRequest>(),
        ResultCallable<BindInfoPtr>(
            [callable](const BindInfoPtr& info) { Core::AnswerSuccess(callable, info); },
            [callable](const ServiceError& error) {
                Core::AnswerFailure(callable, *AsAccountError(error));
            }));
}

// The service target picks the account type: overseas sends number, password and code, otherwise
// the password is ignored. A successful bind is not reported here, because the observer should
// receive the refreshed token; RefreshInnerToken raises the success. A failure at either step
// raises OnBindAccountFailed without OnConpleted.
void BindService::ExecuteBindEmailOrPhone(const UserProfilePtr& profile,
                                          const InnerTokenPtr& innerToken,
                                          const std::string& number, const std::string& password,
                                          const std::string& code) {
    Raise(Observer.OnStartBindAccount);
    // Read once and captured, so the request form and the login option of the later refresh agree
    // even if the configured target changes between the two.
    const bool overseas = Overseas();
    auto request = overseas ? std::make_shared<PostBindAccountRequest>(number, password, code)
                            : std::make_shared<PostBindAccountRequest>(number, code);
    SendAccountRequest<Core::ZeltoVoid>(
        _Network, request,
        ResultCallable<Core::ZeltoVoid>(
            [this, profile, innerToken, overseas](const Core::ZeltoVoid&) {
                if (overseas)
                    RefreshInnerToken(profile, innerToken, OptionEmailLogin());
                else
                    RefreshInnerToken(profile, innerToken, OptionPhoneLogin());
            },
            [this](const ServiceError& error) {
                Raise(Observer.OnBindAccountFailed, AsAccountError(error));
            }));
}

// Second step of a direct bind. innerToken must not be null, as it is dereferenced to build the
// request; profile may be null. Both callers pass options as a temporary, so it is used only while
// building the request and must not be captured by the callbacks.
void BindService::RefreshInnerToken(const UserProfilePtr& profile, const InnerTokenPtr& innerToken,
                                    const ILoginOptions& options) {
    Logger::Info("<绑定> 需要刷新 InnerToken");
    const std::string name = profile ? profile->DispalyName : "";
    // A null profile and an empty display name both select the form without a name, so no empty
    // name is passed to the request.
    auto request = name.empty()
                       ? std::make_shared<PostRefreshInnerTokenRequest>(*innerToken, options)
                       : std::make_shared<PostRefreshInnerTokenRequest>(*innerToken, options, name);
    SendAccountRequest<InnerTokenPtr>(
        _Network, request,
        ResultCallable<InnerTokenPtr>(
            [this](const InnerTokenPtr& token) {
                // An answer can succeed and still carry no usable token. It is turned into a
                // failure with code -1 so that observers of the success never receive a null or
                // empty token.
                if (!token || token->Value().empty()) {
                    Logger::Info("<绑定> 刷新 InnerToken 失败：-1 - 服务端返回数据为空");
                    Raise(Observer.OnBindAccountFailed,
                          std::make_shared<AccountSdkError>(-1, "服务端返回数据为空"));
                    return;
                }
                Logger::Info("<绑定> 刷新 InnerToken 成功");
                // The success goes first, so a listener already has the new token when OnConpleted
                // ends the flow.
                Raise(Observer.OnBindAccountSuccess, token);
                Raise(Observer.OnConpleted);
            },
            [this](const ServiceError& error) {
                Logger::Info(CodeAndMessage("<绑定> 刷新 InnerToken 失败：{0} - {1}", error));
                Raise(Observer.OnBindAccountFailed, AsAccountError(error));
            }));
}

// Runs in order: start events, table check, authorisation by the bridge, then the bind request.
// Unlike the direct bind, the refusal, the cancellation and the failed authorisation each end with
// OnConpleted as well. The inner token is only carried along for RequestBind.
void BindService::ExecuteBindProvider(AccountProviders provider, const InnerTokenPtr& inner) {
    Raise(Observer.OnStartBindAccount);
    Raise(Observer.OnStartBindProvider, provider);
    // The start events have gone out by now, so the refusal raises OnConpleted too and a listener
    // that opened something on the start can close it.
    if (!PostBindProviderRequest::InBindTable(provider)) {
        Raise(Observer.OnBindProviderFailed,
              std::make_shared<AccountSdkError>(-1, "不支持的绑定方式"));
        Raise(Observer.OnConpleted);
        return;
    }
    Bridge().Authorize(
        provider,
        ResultCallable<ProviderAuthorizePtr>(
            [this, provider, inner](const ProviderAuthorizePtr& authorize) {
                // The bind is sent through this object, so a null one ends the flow as a failure
                // with code -1.
                if (!authorize) {
                    Raise(Observer.OnBindProviderFailed,
                          std::make_shared<AccountSdkError>(-1, "服务端返回数据为空"));
                    Raise(Observer.OnConpleted);
                    return;
                }
                // OnConpleted is left to the third callback here, so the success and failure
                // callbacks report only their own result.
                authorize->RequestBind(
                    provider, inner,
                    ResultCallable<InnerTokenPtr>(
                        [this, provider](const InnerTokenPtr& token) {
                            Raise(Observer.OnBindProviderSuccess, provider, token);
                        },
                        [this](const ServiceError& error) {
                            Raise(Observer.OnBindProviderFailed, AsAccountError(error));
                        },
                        [this] { Raise(Observer.OnConpleted); }));
            },
            [this](const ServiceError& error) {
                // A cancellation arrives as an error and is told apart by its code alone. It
                // raises OnCancelled in place of the failure event and logs no warning.
                if (error.Code() == AccountSdkError::ProviderAuthCancelled()->Code()) {
                    Raise(Observer.OnCancelled);
                } else {
                    Logger::Warning(CodeAndMessage("第三方授权失败: {0} - {1}", error));
                    Raise(Observer.OnBindProviderFailed, AsAccountError(error));
                }
                Raise(Observer.OnConpleted);
            }));
}

// Answers through callable and leaves Observer alone. The callable succeeds only after both the
// unbind and the token refresh have. A failure can therefore come after the binding was already
// removed, when only the refresh went wrong; the log lines tell the two cases apart.
void BindService::ExecuteUnBindFromId(const std::string& bindId, const InnerTokenPtr& inner,
                                      ResultCallable<InnerTokenPtr> callable) {
    Logger::Info("解除绑定账号: " + bindId);
    // Captured before sending for the same reason as in the direct bind. It follows the service
    // target, not the kind of binding that bindId names.
    const bool overseas = Overseas();
    SendAccountRequest<Core::ZeltoVoid>(
        _Network, std::make_shared<PostUnBindAccountRequest>(bindId),
        ResultCallable<Core::ZeltoVoid>(
            [this, bindId, inner, overseas, callable](const Core::ZeltoVoid&) {
                Logger::Info("解除绑定账号成功: " + bindId + " - 开始刷新 InnerToken");
                // inner is dereferenced only now, after the unbind answer. The captured pointer
                // keeps the token alive until then, and it must not be null.
                auto request =
                    overseas ? std::make_shared<PostRefreshInnerTokenRequest>(*inner,
                                                                             OptionEmailLogin())
                             : std::make_shared<PostRefreshInnerTokenRequest>(*inner,
                                                                             OptionPhoneLogin());
                SendAccountRequest<InnerTokenPtr>(
                    _Network, request,
                    ResultCallable<InnerTokenPtr>(
                        [callable](const InnerTokenPtr& token) {
                            // Same rule as in RefreshInnerToken: a missing or empty token counts
                            // as a failure, here answered to the callable.
                            if (!token || token->Value().empty()) {
                                Logger::Warning(
                                    "解除绑定账号 - 刷新 InnerToken 失败: -1 - 服务端返回数据为空");
                                Core::AnswerFailure(callable,
                                                    AccountSdkError(-1, "服务端返回数据为空"));
                                return;
                            }
                            Logger::Info("解除绑定账号 - 刷新 InnerToken 成功");
                            Core::AnswerSuccess(callable, token);
                        },
                        [callable](const ServiceError& error) {
                            Logger::Warning(
                                CodeAndMessage("解除绑定账号 - 刷新 InnerToken 失败: {0} - {1}", error));
                            Core::AnswerFailure(callable, *AsAccountError(error));
                        }));
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("解除绑定账号失败: {0} - {1}", error));
                Core::AnswerFailure(callable, *AsAccountError(error));
            }));
}

// The code is stored before the event and the window, because IsForedBindPhone reports whether it
// is non-empty and ForedBind sends it later. With code "x7" IsForedBindPhone turns true and stays
// so until a forced bind succeeds or another code is stored.
void BindService::OpenForedPhoneNumberUI(const std::string& code) {
    _BindCode = code;
    Raise(Observer.OnStartForedBindPhoneNumber);
    UIBindView->OpenForedPhoneUI();
}

// Only opens the page that fits the service target; no request is sent here.
void BindService::ExecuteBindAccountFromUI() {
    Raise(Observer.OnStartBindAccount);
    if (Overseas())
        UIBindView->OpenEmailUI();
    else
        UIBindView->OpenPhoneUI();
}

// Closing this way counts as a cancellation. The success paths call UIBindView->Close() directly
// instead, since going through this method would raise OnCancelled for a bind that worked.
void BindService::CloseUI() {
    UIBindView->Close();
    Raise(Observer.OnCancelled);
    Raise(Observer.OnConpleted);
}

void BindService::ForedBindAccountWithPhone(const std::string& phoneNumber,
                                            const std::string& code) {
    ForedBind(phoneNumber, code, nullptr);
}

void BindService::NewForedBindAccountWithPhone(
    const std::string& phoneNumber, const std::string& code,
    std::function<void(const ServiceError&)> onFailureAction) {
    ForedBind(phoneNumber, code, std::move(onFailureAction));
}

// Common body of both forced bind methods, which differ only in whether an extra failure action is
// given. A failure leaves the window open and _BindCode in place, so the same binding can be tried
// again with another number or code.
void BindService::ForedBind(const std::string& phoneNumber, const std::string& code,
                            std::function<void(const ServiceError&)> onFailureAction) {
    UILoader->ShowIndicator();
    // Shared by a failed request and a successful one with a null result. The toast comes first,
    // then the caller's action with the error as received, then the observer with the converted
    // account error.
    auto fail = [this, onFailureAction](const ServiceError& error) {
        UIToast->ShowFail(error.Message(), kToastSeconds);
        if (onFailureAction)
            onFailureAction(error);
        Raise(Observer.OnForedBindPhoneNumberFailed, AsAccountError(error));
    };
    SendAccountRequest<LoginResultPtr>(
        _Network, std::make_shared<PostForedBindAccountRequest>(phoneNumber, code, _BindCode),
        ResultCallable<LoginResultPtr>(
            [this, fail](const LoginResultPtr& result) {
                if (!result) {
                    fail(AccountSdkError(-1, "服务端返回数据为空"));
                    return;
                }
                UIBindView->Close();
                // Cleared before the events are raised, so a handler that asks IsForedBindPhone
                // already gets false.
                _BindCode.clear();
                Raise(Observer.OnForedBindPhoneNumberSuccess, result);
                Raise(Observer.OnConpleted);
            },
            fail, [this] { UILoader->HideIndicator(); }));
}

void BindService::BindAccountWithPhone(InnerTokenPtr token, const std::string& phoneNumber,
                                       const std::string& code) {
    BindFromPage(std::make_shared<PostBindAccountRequest>(phoneNumber, code), std::move(token));
}

void BindService::BindAccountWithEmail(InnerTokenPtr token, const std::string& email,
                                       const std::string& password, const std::string& code) {
    BindFromPage(std::make_shared<PostBindAccountRequest>(email, password, code),
                 std::move(token));
}

// Common body of the phone and e-mail pages; the callers differ only in the request they build. No
// refresh follows: the observer gets the same token the page passed in. On failure the page stays
// open beneath the toast, so the input can be corrected.
void BindService::BindFromPage(std::shared_ptr<Core::ZeltoRequestAbstract<Core::ZeltoVoid>> request,
                               InnerTokenPtr token) {
    UILoader->ShowIndicator();
    SendAccountRequest<Core::ZeltoVoid>(
        _Network, std::move(request),
        ResultCallable<Core::ZeltoVoid>(
            [this, token](const Core::ZeltoVoid&) {
                UIBindView->Close();
                Raise(Observer.OnBindAccountSuccess, token);
                Raise(Observer.OnConpleted);
            },
            [this](const ServiceError& error) {
                UIToast->ShowFail(error.Message(), kToastSeconds);
                Raise(Observer.OnBindAccountFailed, AsAccountError(error));
            },
            [this] { UILoader->HideIndicator(); }));
}

// Reports Sending before the request goes out, then Finished or Failure once it is answered.
// Observer takes no part; a failure is also shown as a toast.
void BindService::SendVerificationCode(const std::string& account, CodeCategory codeCategory,
                                       CodeAction codeAction,
                                       std::function<void(SendCodeStatus)> smsAction) {
    // Absorbs an empty smsAction in one place. The callbacks hold copies of this wrapper, so it
    // remains usable after the method has returned.
    auto status = [smsAction](SendCodeStatus s) {
        if (smsAction)
            smsAction(s);
    };
    status(SendCodeStatus::Sending);
    SendAccountRequest<Core::ZeltoVoid>(
        _Network, std::make_shared<PostSendSmsCodeRequest>(account, codeAction, codeCategory),
        ResultCallable<Core::ZeltoVoid>(
            [status](const Core::ZeltoVoid&) {
                Logger::Info("发送验证码成功");
                status(SendCodeStatus::Finished);
            },
            [this, status](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("发送验证码失败: {0} - {1}", error));
                UIToast->ShowFail(error.Message(), kToastSeconds);
                status(SendCodeStatus::Failure);
            }));
}

}  // namespace Quorvel::Sdk::Account
