// The session manager's operations on behalf of the signed-in user: token
// re-issue and profile refresh, verification codes, binding and unbinding,
// the binding status, revoking a deletion, and the binding service's
// reactions. Main thread (continuations on the network callback's thread).
#include <utility>

#include "platform/base/Format.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountManager.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountSend.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ZeltoStringUtils.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

// Used where the server answered without usable data, such as a null profile or a token with an
// empty value.
AccountSdkError MissingAnswer() {
    return AccountSdkError(-1, "服务端返回数据为空");
}

// The bind error the game's callable gets: code, message and trace id.
BindAccountSdkErrorPtr ToBindError(const ServiceError& error) {
    auto bind = BindServiceErrorExtension::ToBindAccountSdkError(error);
    bind->SetTraceID(error.TraceID());
    return bind;
}

struct CodePurpose {
    CodeAction action;
    CodeCategory category;
};

}  // namespace

// A missing configuration counts as not overseas, so the phone rules apply.
bool AccountManager::Overseas() const {
    return configuration_ && configuration_->SdkServiceTarget() == Core::ServiceTarget::Overseas;
}

// The member is set before StoreInnerToken, which is passed no token. Re-issue, binding and
// unbinding all bring their new token here.
void AccountManager::StoreNewToken(const InnerTokenPtr& token) {
    CurrentInnerToken = token;
    StoreInnerToken();
}

// Asks for a new token only when the current one is of the guest category while the loaded profile
// is no longer a guest's. The other cases with a token succeed at once without a request: for
// example, a guest token with a guest profile, or a guest token with no profile loaded. No token
// at all is a failure.
void AccountManager::RefreshInnerTokenVerify(ResultCallable<> callable) {
    const InnerTokenPtr current = CurrentInnerToken;
    if (!current) {
        Core::AnswerFailure(callable, *AccountSdkError::InnerTokenExpired());
        return;
    }
    const auto option = LoginOptions::From(current->Category());
    // The option's type tells whether this is a guest token; a null option casts to null and
    // counts as not guest.
    const bool guestToken = dynamic_cast<const OptionGuestLogin*>(option.get()) != nullptr;
    if (!guestToken || !CurrentUserProfile || CurrentUserProfile->IsGuest()) {
        Core::AnswerSuccess(callable);
        return;
    }
    // The new token is asked for under the login category of the region: email overseas, phone
    // otherwise.
    auto request = Overseas()
                       ? std::make_shared<PostRefreshInnerTokenRequest>(*current, OptionEmailLogin())
                       : std::make_shared<PostRefreshInnerTokenRequest>(*current, OptionPhoneLogin());
    SendAccountRequest<InnerTokenPtr>(
        network_, request,
        ResultCallable<InnerTokenPtr>(
            [this, callable](const InnerTokenPtr& token) {
                // Checked before storing, so an empty answer leaves the current token and the
                // login record untouched.
                if (!token || token->Value().empty()) {
                    Core::AnswerFailure(callable, MissingAnswer());
                    return;
                }
                StoreNewToken(token);
                // Tested again because the profile may have been cleared while the request was in
                // flight. The category is updated before the record is saved, since the record is
                // written from this same profile.
                if (CurrentUserProfile)
                    CurrentUserProfile->UpdateLoginCategory(token->Category());
                loginRecord.SaveOrUpdateLoginRecord(token, CurrentUserProfile);
                Core::AnswerSuccess(callable);
            },
            [callable](const ServiceError& error) { Core::AnswerFailure(callable, error); }));
}

// Replaces the profile in memory and in the login record, then answers, so a continuation already
// sees the new profile; OnBindSuccess relies on this for its BindResult. On a failure or an empty
// answer the old profile stays.
void AccountManager::RefreshUserProfile(ResultCallable<> callable) {
    SendAccountRequest<UserProfilePtr>(
        network_, std::make_shared<GetUserProfileRequest>(),
        ResultCallable<UserProfilePtr>(
            [this, callable](const UserProfilePtr& profile) {
                if (!profile) {
                    Logger::Warning("更新当前用户信息失败 - -1 - 服务端返回数据为空");
                    Core::AnswerFailure(callable, MissingAnswer());
                    return;
                }
                Logger::Info("更新当前用户信息成功");
                CurrentUserProfile = profile;
                loginRecord.SaveOrUpdateUserProfile(profile);
                Core::AnswerSuccess(callable);
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("更新当前用户信息失败 - {0} - {1}", error));
                Core::AnswerFailure(callable, error);
            }));
}

// Checks the number, turns the purpose into a CodeAction for the region and sends the request.
// With doCheck false the number is not looked at, which lets a caller pass an empty one. A refusal
// goes to the callable at once and nothing is sent.
void AccountManager::SendCode(const std::string& number, SendCodeType type,
                              SendCodeCallable callable, bool doCheck) {
    // Holds callable by reference, so it may only run before SendCode returns; the network
    // callbacks below take a copy instead.
    auto refuse = [&callable](const std::shared_ptr<BindAccountSdkError>& error) {
        callable.InvokeSendFailure(SendCodeSdkError::FromBindAccountSdkError(*error));
    };
    if (doCheck && number.empty())
        return refuse(BindAccountSdkError::NoContent());
    const bool overseas = Overseas();
    if (doCheck && overseas && !Core::ZeltoStringUtils::IsMatchEmail(number))
        return refuse(BindAccountSdkError::EmailInvalid());
    if (doCheck && !overseas && !Core::ZeltoStringUtils::IsMatchPhone(number))
        return refuse(BindAccountSdkError::PhoneNumInvalid());
    const CodeCategory category = overseas ? CodeCategory::Email : CodeCategory::Phone;
    CodeAction action{};
    switch (type) {
        // Overseas, a guest gets GuestBindEmail and any other user ConfirmEmail. Elsewhere the
        // action is ConfirmPhone for both and no profile is read, so this case needs no session
        // there.
        case SendCodeType::BindAccount:
            if (overseas) {
                // Reads the profile: a session is needed.
                if (!CurrentInnerToken || !CurrentUserProfile) {
                    callable.InvokeSendFailure(
                        std::make_shared<SendCodeSdkError>(*AccountSdkError::InnerTokenExpired()));
                    return;
                }
                action = CurrentUserProfile->IsGuest() ? CodeAction::GuestBindEmail
                                                       : CodeAction::ConfirmEmail;
            } else {
                action = CodeAction::ConfirmPhone;
            }
            break;
        // VerifyAccount gives BindEmail with category Email overseas, and ChangePhone with
        // category Phone elsewhere. VerifyCode repeats this mapping and the next one; keep the two
        // methods in step so that a code is verified under the action it was sent with.
        case SendCodeType::VerifyAccount:
            action = overseas ? CodeAction::BindEmail : CodeAction::ChangePhone;
            break;
        case SendCodeType::VerifyCurrentAccount:
            action = overseas ? CodeAction::ConfirmCurrentEmail : CodeAction::ConfirmCurrentPhone;
            break;
        case SendCodeType::DeleteAccount:
            action = CodeAction::DeleteAccount;
            break;
        default:
            return refuse(BindAccountSdkError::ActionCodeInvalid());
    }
    SendAccountRequest<Core::ZeltoVoid>(
        network_, std::make_shared<PostSendSmsCodeRequest>(number, action, category),
        ResultCallable<Core::ZeltoVoid>(
            [callable](const Core::ZeltoVoid&) {
                Logger::Info("发送验证码成功");
                callable.InvokeSendSuccess();
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("发送验证码失败: {0} - {1}", error));
                callable.InvokeSendFailure(std::make_shared<SendCodeSdkError>(error));
            }));
}

// Accepts only the two Verify purposes. For example, DeleteAccount with a well-formed phone number
// and a code passes the input checks and is then refused by the switch with ActionCodeInvalid,
// before any request. Unlike in SendCode, the checks on the number cannot be turned off.
void AccountManager::VerifyCode(const std::string& number, const std::string& code,
                                SendCodeType type, VerifyCodeCallable callable) {
    auto refuse = [&callable](const std::shared_ptr<BindAccountSdkError>& error) {
        callable.InvokeVerifyFailure(VerifyCodeSdkError::FromBindAccountSdkError(*error));
    };
    if (number.empty() || code.empty())
        return refuse(BindAccountSdkError::NoContent());
    const bool overseas = Overseas();
    if (overseas && !Core::ZeltoStringUtils::IsMatchEmail(number))
        return refuse(BindAccountSdkError::EmailInvalid());
    if (!overseas && !Core::ZeltoStringUtils::IsMatchPhone(number))
        return refuse(BindAccountSdkError::PhoneNumInvalid());
    const CodeCategory category = overseas ? CodeCategory::Email : CodeCategory::Phone;
    CodeAction action{};
    switch (type) {
        case SendCodeType::VerifyAccount:
            action = overseas ? CodeAction::BindEmail : CodeAction::ChangePhone;
            break;
        case SendCodeType::VerifyCurrentAccount:
            action = overseas ? CodeAction::ConfirmCurrentEmail : CodeAction::ConfirmCurrentPhone;
            break;
        default:
            return refuse(BindAccountSdkError::ActionCodeInvalid());
    }
    SendAccountRequest<Core::ZeltoVoid>(
        network_, std::make_shared<PostVerifySmsCodeRequest>(number, code, action, category),
        ResultCallable<Core::ZeltoVoid>(
            [callable](const Core::ZeltoVoid&) {
                Logger::Info("验证验证码成功");
                callable.InvokeVerifySuccess();
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("验证验证码失败: {0} - {1}", error));
                callable.InvokeVerifyFailure(std::make_shared<VerifyCodeSdkError>(error));
            }));
}

// Wraps the service's BindInfo into a BindStatus. Success always carries a non-null status, and
// UnBindProvider relies on that when it reads the status unchecked.
void AccountManager::FetchBindInfo(BindStatusCallable callable) {
    bindService.FetchBindInfo(ResultCallable<BindInfoPtr>(
        [callable](const BindInfoPtr& info) {
            if (!info) {
                // The status cannot be made without its information.
                Logger::Warning("获取绑定状态失败 - -1 - BindInfo cannot be null");
                callable.InvokeFailure(std::make_shared<AccountSdkError>(-1, "BindInfo cannot be null"));
                return;
            }
            Logger::Info("获取绑定状态成功");
            callable.InvokeSuccess(std::make_shared<BindStatus>(info));
        },
        [callable](const ServiceError& error) {
            Logger::Warning(CodeAndMessage("获取绑定状态失败 - {0} - {1}", error));
            callable.InvokeFailure(ServiceErrorExtension::ToAccountSdkError(error));
        }));
}

// Takes the single slot for a running bind; on false the caller must not start the service. A busy
// slot is only logged and the second callable is not answered, while a missing token is answered
// as a failure. On true, bindAccountCallable_ holds the game's callable until OnBindSuccess or
// FailBind answers it.
bool AccountManager::BeginBind(const BindCallable& callable) {
    if (bindAccountCallable_) {
        Logger::Warning("已有绑定账号正在进行中，请等待完成。");
        return false;
    }
    if (!CurrentInnerToken) {
        callable.InvokeBindFailure(ToBindError(*AccountSdkError::InnerTokenExpired()));
        return false;
    }
    bindAccountCallable_ = std::make_shared<const ResultCallable<BindResult>>(
        [callable](const BindResult& result) {
            Logger::Info("绑定账号成功 - " + (result.Profile ? result.Profile->ID : ""));
            callable.InvokeBindSuccess(result.Profile, result.IsGuestToUser);
        },
        [callable](const ServiceError& error) {
            Logger::Warning(CodeAndMessage("绑定账号失败 - {0} - {1}", error));
            callable.InvokeBindFailure(ToBindError(error));
        },
        [this] { bindAccountCallable_.reset(); });
    return true;
}

void AccountManager::FailBind(const ServiceError& error) {
    // The local copy keeps the callable alive while it answers: its own last action resets the
    // member, which could otherwise destroy it in mid-call. With no bind running nobody is
    // answered.
    if (auto bind = bindAccountCallable_)
        Core::AnswerFailure(*bind, error);
    bindAccountCallable_.reset();
}

// Checks the input before BeginBind takes the slot, so a refusal leaves the slot free and the user
// can try again at once.
void AccountManager::BindEmailOrPhone(const std::string& number, const std::string& password,
                                      const std::string& code, BindCallable callable) {
    // Tested ahead of the input, though BeginBind tests it again: while a bind is running, a
    // second call is only logged, whatever its arguments.
    if (bindAccountCallable_) {
        Logger::Warning("已有绑定账号正在进行中，请等待完成。");
        return;
    }
    auto refuse = [&callable](const std::shared_ptr<BindAccountSdkError>& error) {
        callable.InvokeBindFailure(error);
    };
    if (!CurrentInnerToken)
        return callable.InvokeBindFailure(ToBindError(*AccountSdkError::InnerTokenExpired()));
    if (number.empty())
        return refuse(BindAccountSdkError::NoContent());
    // A password is required only overseas: there a well-formed email with an empty password gives
    // NoPassword, while a phone number goes on whatever the password holds. The code is passed on
    // unchecked.
    if (Overseas()) {
        if (!Core::ZeltoStringUtils::IsMatchEmail(number))
            return refuse(BindAccountSdkError::EmailInvalid());
        if (password.empty())
            return refuse(BindAccountSdkError::NoPassword());
    } else if (!Core::ZeltoStringUtils::IsMatchPhone(number)) {
        return refuse(BindAccountSdkError::PhoneNumInvalid());
    }
    if (!BeginBind(callable))
        return;
    // The outcome comes back through the reactions set in InstallBindReactions, not through a
    // callable passed here.
    bindService.ExecuteBindEmailOrPhone(CurrentUserProfile, CurrentInnerToken, number, password,
                                        code);
}

void AccountManager::BindProvider(AccountProviders provider, BindCallable callable) {
    if (!BeginBind(callable))
        return;
    bindService.ExecuteBindProvider(provider, CurrentInnerToken);
}

// Finishes both kinds of bind: stores the token, fetches the profile, and answers the waiting
// callable only when the refresh is done. If the refresh fails the callable hears a failure,
// although the new token is already stored and in the login record. token must not be null, as its
// category is read.
void AccountManager::OnBindSuccess(const InnerTokenPtr& token) {
    StoreNewToken(token);
    if (CurrentUserProfile)
        CurrentUserProfile->UpdateLoginCategory(token->Category());
    loginRecord.SaveOrUpdateLoginRecord(token, CurrentUserProfile);
    // Read before the refresh, because RefreshUserProfile replaces CurrentUserProfile; afterwards
    // the guest state would be that of the new profile.
    const bool wasGuest = CurrentUserProfile && CurrentUserProfile->IsGuest();
    RefreshUserProfile(ResultCallable<>(
        [this, wasGuest] {
            // FailBind may have emptied the slot while the refresh was running, on a cancel for
            // example; the callable is then not answered a second time.
            if (auto bind = bindAccountCallable_)
                Core::AnswerSuccess(*bind, BindResult(wasGuest, CurrentUserProfile));
        },
        [this](const ServiceError& error) {
            if (auto bind = bindAccountCallable_)
                Core::AnswerFailure(*bind, error);
        },
        [this] { bindAccountCallable_.reset(); }));
}

// Connects the bind service to the slot: its success events lead to OnBindSuccess, its failures
// and the cancel to FailBind. The functions capture this, so the manager has to outlive their use
// by bindService.
void AccountManager::InstallBindReactions() {
    auto& o = bindService.Observer;
    o.OnStartBindAccount = [] { Logger::Info("开始绑定账号流程"); };
    o.OnStartBindProvider = [](AccountProviders provider) {
        Logger::Info(platform::Format("开始绑定 {0} 账号", ToString(provider)));
    };
    o.OnBindAccountSuccess = [this](const InnerTokenPtr& token) {
        Logger::Info("绑定账号成功");
        OnBindSuccess(token);
    };
    o.OnBindAccountFailed = [this](const AccountSdkErrorPtr& error) {
        Logger::Info(CodeAndMessage("绑定账号失败 - {0} - {1}", *error));
        FailBind(*error);
    };
    o.OnBindProviderSuccess = [this](AccountProviders provider, const InnerTokenPtr& token) {
        Logger::Info(platform::Format("绑定 {0} 账号成功 - 开始更新用户信息", ToString(provider)));
        OnBindSuccess(token);
    };
    o.OnBindProviderFailed = [this](const AccountSdkErrorPtr& error) {
        Logger::Info(CodeAndMessage("绑定第三方失败 - {0} - {1}", *error));
        FailBind(*error);
    };
    o.OnStartForedBindPhoneNumber = [] { Logger::Info("开始强制绑定手机号流程"); };
    // The forced phone binding does not use the bind slot: its login result goes to
    // foredBindLoginResultAction_, and its failure is only logged.
    o.OnForedBindPhoneNumberSuccess = [this](const LoginResultPtr& result) {
        Logger::Info("强制绑定手机号成功");
        // Called through a copy, so the function stays alive even if the member is cleared during
        // the call.
        if (auto action = foredBindLoginResultAction_)
            action(result);
    };
    o.OnForedBindPhoneNumberFailed = [](const AccountSdkErrorPtr& error) {
        Logger::Info(CodeAndMessage("强制绑定手机号失败 - {0} - {1}", *error));
    };
    o.OnCancelled = [this] {
        Logger::Info("绑定流程被取消");
        FailBind(*AccountSdkError::BindCancelled());
    };
    // Drops only the forced-bind action. bindAccountCallable_ is left alone, since after a success
    // the profile refresh may still be running and has yet to answer it.
    o.OnConpleted = [this] {
        Logger::Info("绑定流程结束");
        foredBindLoginResultAction_ = nullptr;
    };
}

// Looks up the provider's binding id in a freshly fetched status and hands it to the overload by
// id. The session is tested here to save the fetch, and again in that overload, as it may end
// while the fetch is in flight.
void AccountManager::UnBindProvider(AccountProviders provider, UnbindCallable callable) {
    if (!CurrentInnerToken) {
        callable.InvokeUnbindFailure(AccountSdkError::InnerTokenExpired());
        return;
    }
    FetchBindInfo(BindStatusCallable(
        [this, provider, callable](const BindStatusPtr& status) {
            // Tested after the fetch, so a failed fetch is reported in its place.
            if (provider == AccountProviders::Unknown) {
                callable.InvokeUnbindFailure(
                    std::make_shared<AccountSdkError>(-1, "AccountProviders cannot be Unknown"));
                return;
            }
            const BindStatusItem* item = status->GetBindInfoByCategory(provider);
            // No item and an item with an empty id are treated alike: both end in NoSuchBindInfo
            // without an unbind request.
            const std::string providerId = item ? item->ID : "";
            if (providerId.empty()) {
                Logger::Error(platform::Format("未找到绑定信息: {0}", ToString(provider)));
                callable.InvokeUnbindFailure(
                    ServiceErrorExtension::ToAccountSdkError(*BindAccountSdkError::NoSuchBindInfo()));
                return;
            }
            UnBindProvider(providerId,
                           ResultCallable<>(
                               [providerId, callable] {
                                   Logger::Info("解绑账号成功: " + providerId);
                                   callable.InvokeUnbindSuccess();
                               },
                               [providerId, callable](const ServiceError& error) {
                                   Logger::Error(platform::Format("解绑账号失败: {0}, error={1}",
                                                                  providerId, error.Message()));
                                   callable.InvokeUnbindFailure(
                                       ServiceErrorExtension::ToAccountSdkError(error));
                               }));
        },
        [callable](const AccountSdkErrorPtr& error) {
            Logger::Error("获取绑定状态失败: " + error->Message());
            callable.InvokeUnbindFailure(error);
        }));
}

void AccountManager::UnBindProvider(const std::string& providerId, ResultCallable<> callable) {
    if (!CurrentInnerToken) {
        Core::AnswerFailure(callable, *AccountSdkError::InnerTokenExpired());
        return;
    }
    Logger::Info("发起解绑账号 - " + providerId);
    bindService.ExecuteUnBindFromId(
        providerId, CurrentInnerToken,
        ResultCallable<InnerTokenPtr>(
            [this, callable](const InnerTokenPtr& token) {
                Logger::Info("解绑账号成功 - 重新更新用户信息");
                // The token is kept before the profile is fetched, so a failed refresh does not
                // lose it. The callable then hears a failure although the unbinding itself
                // succeeded.
                StoreNewToken(token);
                loginRecord.SaveOrUpdateInnerToken(token);
                RefreshUserProfile(ResultCallable<>(
                    [callable] {
                        Logger::Info("解绑账号成功 - 更新用户信息成功");
                        Core::AnswerSuccess(callable);
                    },
                    [callable](const ServiceError& error) {
                        Logger::Warning("解绑账号成功 - 更新用户信息失败");
                        Core::AnswerFailure(callable, error);
                    }));
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("解绑账号失败 - {0} - {1}", error));
                Core::AnswerFailure(callable, error);
            }));
}

// Goes out without a test of CurrentInnerToken, and a success changes nothing in the manager's own
// session state.
void AccountManager::RevokeDeleteAccount(RevokeDeleteAccountCallable callable) {
    SendAccountRequest<Core::ZeltoVoid>(
        network_, std::make_shared<PostRevokeDeleteAccountRequest>(),
        ResultCallable<Core::ZeltoVoid>(
            [callable](const Core::ZeltoVoid&) {
                Logger::Info("撤销删除账号成功");
                callable.InvokeRevokeSuccess();
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("撤销删除账号失败 - {0}, {1}", error));
                callable.InvokeRevokeFailure(
                    RevokeDeleteAccountErrorExtensions::ToRevokeDeleteAccountError(error));
            }));
}

void AccountManager::DeleteAccount(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                                   DeleteAccountCallable callable) {
    deleteAccountService.DeleteAccountAPI(api, std::move(callable));
}

void AccountManager::Register(const std::shared_ptr<ApiRegisterWithPassword>& api,
                              RegisterCallable callable) {
    registerService.RegisterAccountAPI(api, std::move(callable));
}

void AccountManager::Retrieve(const std::shared_ptr<ApiRetrieveWithCode>& api,
                              RetrieveCallable callable) {
    retrieveService.RetrieveAccountAPI(api, std::move(callable));
}

}  // namespace Quorvel::Sdk::Account
