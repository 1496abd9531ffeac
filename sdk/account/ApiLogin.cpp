/*
 * Sends verification codes for the login, register and password-reset objects, whose methods
 * differ only in the action they pass to one shared function. That function checks its
 * preconditions, picks phone or e-mail from the service target and posts the request. Each outcome
 * it handles is reported through the same completion wrapper.
 */
#include "sdk/account/ApiLogin.h"

#include "sdk/account/ApiAccountOps.h"

#include "sdk/account/SessionRequests.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {

void detail::SendAccountCode(const std::string& account, CodeAction action,
                             SmsCodeCompleted completed) {
    // Wraps the completion so that an empty one is skipped in one place and the paths below can
    // answer without testing it.
    auto answer = [completed](const std::string& result, SendCodeSdkErrorPtr error) {
        if (completed)
            completed(result, std::move(error));
    };
    auto& registry = Core::ModuleRegister::Service();
    // This test comes before the account check, so an empty account before the start reports the
    // missing initialization, and the registry is asked for modules only after setup.
    if (!registry.SetupDone())
        return answer("", std::make_shared<SendCodeSdkError>(-1, "[ZeltoAccount] 请先调用核心模块初始化方法"));
    if (account.empty())
        return answer("", std::make_shared<SendCodeSdkError>(-1, "账号不能为空"));
    const auto configuration =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    const auto network = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    if (!configuration || !network)
        return answer("", std::make_shared<SendCodeSdkError>(-1, "网络模块未集成"));
    // Only Overseas selects e-mail; any other target value falls to phone.
    const CodeCategory category = configuration->SdkServiceTarget() == Core::ServiceTarget::Overseas
                                      ? CodeCategory::Email
                                      : CodeCategory::Phone;
    Core::ResultCallable<Core::ZeltoVoid> callable(
        [answer](const Core::ZeltoVoid&) { answer("success", nullptr); },
        [answer](const Core::ServiceError& error) {
            answer("", ServiceErrorExtension::ToSendCodeSdkError(error));
        });
    // An exception thrown while the request is built or sent becomes a -1 failure on the same
    // callable, so it reaches the completion as an error and does not escape into the game.
    try {
        network->Send<Core::ZeltoVoid>(
            std::make_shared<PostSendSmsCodeRequest>(account, action, category), callable);
    } catch (...) {
        Core::AnswerFailure(callable, SendCodeSdkError(-1, Core::ExceptionMessage(std::current_exception())));
    }
}

void ApiLoginWithCode::SendSmsCode(SmsCodeCompleted completed) {
    detail::SendAccountCode(Account, CodeAction::Login, std::move(completed));
}

void ApiRegisterWithPassword::SendSmsCode(SmsCodeCompleted completed) {
    detail::SendAccountCode(Account, CodeAction::Signup, std::move(completed));
}

void ApiRetrieveWithCode::SendSmsCode(SmsCodeCompleted completed) {
    detail::SendAccountCode(Account, CodeAction::ChangePassword, std::move(completed));
}

}  // namespace Quorvel::Sdk::Account
