/*
 * Sends the register, password-reset and deletion requests and turns each server answer into a
 * call on the caller's callable. A service's Initialize takes its modules from the ModuleRegister
 * and has to run before its request method, since without a network module SendAccountRequest only
 * answers with a failure. A failure is logged, converted to the error type of its operation and
 * then handed over. Deletion goes one step further than the others: its success also signs the
 * user out locally.
 */
#include "sdk/account/AccountOpServices.h"

#include "platform/base/Format.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountSend.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ZeltoAccount.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

using Core::ResultCallable;
using Core::ServiceError;

// Without a configuration the category falls back to Phone, the same as for a target other than
// Overseas.
CodeCategory CategoryOf(const std::shared_ptr<Core::IRegisterConfiguration>& configuration) {
    return configuration && configuration->SdkServiceTarget() == Core::ServiceTarget::Overseas
               ? CodeCategory::Email
               : CodeCategory::Phone;
}

std::shared_ptr<Core::IRegisterNetwork> Network() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
        Core::ServiceIdentifier::Network);
}
std::shared_ptr<Core::IRegisterConfiguration> Configuration() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
}

}  // namespace

// The module is looked up once and kept, so one registered later is used only after another
// Initialize.
void RegisterService::Initialize() {
    _Network = Network();
}

// api is read without a null check, so the caller must pass an object. The login result is
// ignored: an answer without data still counts as a registration.
void RegisterService::RegisterAccountAPI(const std::shared_ptr<ApiRegisterWithPassword>& api,
                                         RegisterCallable callable) {
    SendAccountRequest<LoginResultPtr>(
        _Network, std::make_shared<PostRegisterAccountRequest>(api->Account, api->Password, api->Code),
        ResultCallable<LoginResultPtr>(
            [callable](const LoginResultPtr&) { callable.InvokeRegisterSuccess(); },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("注册失败 - {0}, {1}", error));
                callable.InvokeRegisterFailure(
                    RegisterAccountErrorExtensions::ToRegisterAccountError(error));
            }));
}

void RetrieveService::Initialize() {
    _Network = Network();
    _Configuration = Configuration();
}

void RetrieveService::RetrieveAccountAPI(const std::shared_ptr<ApiRetrieveWithCode>& api,
                                         RetrieveCallable callable) {
    SendAccountRequest<Core::ZeltoVoid>(
        _Network,
        std::make_shared<PostRetrievePasswordRequest>(api->Account, api->NewPassword, api->Code,
                                                      CategoryOf(_Configuration)),
        ResultCallable<Core::ZeltoVoid>(
            [callable](const Core::ZeltoVoid&) {
                Logger::Info("密码重置成功");
                callable.InvokeRetrieveSuccess();
            },
            [callable](const ServiceError& error) {
                Logger::Warning(CodeAndMessage("密码重置失败 - {0}, {1}", error));
                callable.InvokeRetrieveFailure(
                    RetrieveAccountErrorExtensions::ToRetrieveAccountError(error));
            }));
}

void DeleteAccountService::Initialize() {
    _Network = Network();
    _Configuration = Configuration();
}

void DeleteAccountService::DeleteAccountAPI(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                                            DeleteAccountCallable callable) {
    // Shared by a request that fails and by an answer without data, so both are logged and
    // converted alike.
    auto fail = [callable](const ServiceError& error) {
        Logger::Warning(platform::Format("注销申请发起失败 - {0}, {1}, {2}", error.Code(),
                                         error.Message(), error.TraceID()));
        callable.InvokeDeleteFailure(DeleteAccountErrorExtensions::ToDeleteAccountError(error));
    };
    // A null api does not stop the request; it goes out with an empty code.
    SendAccountRequest<DeleteAccountResultPtr>(
        _Network,
        std::make_shared<DeleteAccountRequest>(api ? api->Code : "", CategoryOf(_Configuration)),
        ResultCallable<DeleteAccountResultPtr>(
            [callable, fail](const DeleteAccountResultPtr& result) {
                // DeadLineTime is read from the result below, so an empty answer has to leave
                // here; Logout is then not reached.
                if (!result)
                    return fail(AccountSdkError(-1, "服务端返回数据为空"));
                Logger::Info("注销申请发起成功");
                callable.InvokeDeleteSuccess(result->DeadLineTime);
                ZeltoAccount::Logout();
            },
            fail));
}

}  // namespace Quorvel::Sdk::Account
