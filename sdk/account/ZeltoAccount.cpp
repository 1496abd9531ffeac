/*
 * Forwards the public account calls to the AccountService registered with the core. Calls that
 * need the module fetch it anew through Module(), which throws std::logic_error until set-up is
 * done, so nothing here holds a pointer to it. A typical flow is to create a flow object, fill in
 * its fields, request a code through it where needed, and pass it to the matching ZeltoAccountAPI
 * method. The code requests share one adapter, which turns the module's success and failure
 * callbacks into a single completion.
 */
#include "sdk/account/ZeltoAccount.h"

#include <stdexcept>

#include "sdk/account/AccountService.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

constexpr const char* kNotStarted = "[ZeltoAccount] 请先调用核心模块初始化方法";

// The account module, once the SDK's set-up has finished.
AccountService& Module() {
    auto& registry = Core::ModuleRegister::Service();
    // Checked before the lookup, so a module that is registered while set-up is still running is
    // not handed out early.
    if (!registry.SetupDone())
        throw std::logic_error(kNotStarted);
    // The registry returns a general module type; the cast gives null both when nothing is
    // registered and when the registered object is not an AccountService. Either case is reported
    // like a missing set-up.
    auto module = std::dynamic_pointer_cast<AccountService>(
        registry.Get(Core::ServiceIdentifier::AccountService));
    if (!module)
        throw std::logic_error(kNotStarted);
    // The local shared pointer ends here, so the reference is valid only while another owner, such
    // as the registry, keeps the module. Callers use it within one call and do not store it.
    return *module;
}

}  // namespace

std::shared_ptr<ApiLoginWithPassword> ZeltoAccountAPI::CreateLoginWithPasswordFlow() const {
    // The Create methods only build a new object and do not go through Module(), so the set-up
    // check first applies when the flow is used. Each call returns a separate object that the
    // caller owns.
    return std::make_shared<ApiLoginWithPassword>();
}
std::shared_ptr<ApiLoginWithCode> ZeltoAccountAPI::CreateLoginWithCodeFlow() const {
    return std::make_shared<ApiLoginWithCode>();
}
std::shared_ptr<ApiLoginWithGuest> ZeltoAccountAPI::CreateLoginWithGuestFlow() const {
    return std::make_shared<ApiLoginWithGuest>();
}
std::shared_ptr<ApiLoginWithProvider> ZeltoAccountAPI::CreateLoginWithProviderFlow() const {
    return std::make_shared<ApiLoginWithProvider>();
}
std::shared_ptr<ApiLoginWithToken> ZeltoAccountAPI::CreateLoginWithTokenFlow() const {
    return std::make_shared<ApiLoginWithToken>();
}

void ZeltoAccountAPI::Login(const LoginApiClassPtr& apiClass,
                            const LoginApiCallable& callable) const {
    // A failed set-up check is thrown to the caller here and is not reported through callable; the
    // same holds for the other forwarding methods.
    Module().Login(apiClass, callable);
}

std::shared_ptr<ApiRegisterWithPassword> ZeltoAccountAPI::CreateRegisterWithPasswordFlow() const {
    return std::make_shared<ApiRegisterWithPassword>();
}
std::shared_ptr<ApiRetrieveWithCode> ZeltoAccountAPI::CreateRetrieveWithCodeFlow() const {
    return std::make_shared<ApiRetrieveWithCode>();
}
std::shared_ptr<ApiBindWithCode> ZeltoAccountAPI::CreateBindWithCodeFlow() const {
    return std::make_shared<ApiBindWithCode>();
}
std::shared_ptr<ApiBindWithProvider> ZeltoAccountAPI::CreateBindWithProviderFlow() const {
    return std::make_shared<ApiBindWithProvider>();
}
std::shared_ptr<ApiUnbindWithProvider> ZeltoAccountAPI::CreateUnbindWithProviderFlow() const {
    return std::make_shared<ApiUnbindWithProvider>();
}
std::shared_ptr<ApiChangeBindWithCode> ZeltoAccountAPI::CreateChangeBindWithCodeFlow() const {
    return std::make_shared<ApiChangeBindWithCode>();
}
std::shared_ptr<ApiDeleteAccountWithCode> ZeltoAccountAPI::CreateDeleteAccountWithCodeFlow() const {
    return std::make_shared<ApiDeleteAccountWithCode>();
}

void ZeltoAccountAPI::RegisterAccount(const RegisterApiClassPtr& apiClass,
                                      const RegisterCallable& callable) const {
    Module().RegisterAccountAPI(apiClass, callable);
}
void ZeltoAccountAPI::RetrieveAccount(const RetrieveApiClassPtr& apiClass,
                                      const RetrieveCallable& callable) const {
    Module().RetrieveAccountAPI(apiClass, callable);
}
void ZeltoAccountAPI::Bind(const std::shared_ptr<ApiBindWithCode>& apiClass,
                           BindCallable callable) const {
    // The overload is chosen at compile time by the flow's pointer type: a code flow binds an
    // e-mail or phone, a provider flow goes to BindProvider. A bare nullptr would be ambiguous
    // between the two.
    Module().BindEmailOrPhone(apiClass, std::move(callable));
}
void ZeltoAccountAPI::Bind(const std::shared_ptr<ApiBindWithProvider>& apiClass,
                           BindCallable callable) const {
    Module().BindProvider(apiClass, std::move(callable));
}
void ZeltoAccountAPI::ChangeBindVerify(const std::shared_ptr<ApiChangeBindWithCode>& apiClass,
                                       VerifyCodeCallable callable) const {
    // The module is fetched first, so a missing set-up throws before the flow is looked at.
    auto& module = Module();
    // The fields are read here, not in the module, so a null flow has to be caught here; it is
    // sent on as an empty account and code. The type is the one ApiChangeBindWithCode::SendSmsCode
    // requests its code with, and the two must stay the same.
    module.VerifyCode(apiClass ? apiClass->Account : "", apiClass ? apiClass->Code : "",
                      SendCodeType::VerifyAccount, std::move(callable));
}
void ZeltoAccountAPI::Unbind(const std::shared_ptr<ApiUnbindWithProvider>& apiClass,
                             UnbindCallable callable) const {
    Module().UnBindProvider(apiClass, std::move(callable));
}
void ZeltoAccountAPI::DeleteAccount(const std::shared_ptr<ApiDeleteAccountWithCode>& apiClass,
                                    DeleteAccountCallable callable) const {
    Module().DeleteAccountAPI(apiClass, std::move(callable));
}
void ZeltoAccountAPI::RevokeDeleteAccount(RevokeDeleteAccountCallable callable) const {
    Module().RevokeDeleteAccount(std::move(callable));
}

AccountBind& AccountBind::Instance() {
    static AccountBind instance;  // no state
    return instance;
}

void AccountBind::FetchBindInfo(BindStatusCallable callable) const {
    Module().FetchBindInfo(std::move(callable));
}

// The code objects' requests: the module's SendCode, behind the guard.
namespace {
void SendThroughModule(const std::string& account, SendCodeType type, bool check,
                       SmsCodeCompleted completed) {
    // Both callbacks below need the completion, so it is copied into this lambda, which is then
    // copied into each of them. An empty completion is allowed: the result is then dropped.
    auto answer = [completed](const std::string& result, SendCodeSdkErrorPtr error) {
        if (completed)
            completed(result, std::move(error));
    };
    // The completion tells the outcomes apart by its arguments: "success" with a null error, or ""
    // with the error object.
    SendCodeCallable callable([answer] { answer("success", nullptr); },
                              [answer](SendCodeSdkErrorPtr error) { answer("", std::move(error)); });
    // When this throws, nothing has been sent and completed is not called.
    auto& module = Module();
    // With check set, the overload that takes the account is used; otherwise account is ignored
    // and the module is given only the type.
    if (check)
        module.SendCode(account, type, std::move(callable));
    else
        module.SendCode(type, std::move(callable));
}
}  // namespace

void ApiBindWithCode::SendSmsCode(SmsCodeCompleted completed) {
    // Account is read at this moment, so it must be filled in before the code is requested; later
    // changes do not affect this request.
    SendThroughModule(Account, SendCodeType::BindAccount, true, std::move(completed));
}
void ApiChangeBindWithCode::SendSmsCode(SmsCodeCompleted completed) {
    SendThroughModule(Account, SendCodeType::VerifyAccount, true, std::move(completed));
}
void ApiUnbindWithProvider::SendSmsCode(SmsCodeCompleted completed) {
    SendThroughModule(Account, SendCodeType::VerifyCurrentAccount, true, std::move(completed));
}
void ApiUnbindWithProvider::VerifyCode(VerifyCodeCallable completed) {
    // Uses the same type as SendSmsCode above, so that the code is verified for the purpose it was
    // requested for.
    Module().VerifyCode(Account, Code, SendCodeType::VerifyCurrentAccount, std::move(completed));
}
void ApiDeleteAccountWithCode::SendSmsCode(SmsCodeCompleted completed) {
    // Deletion passes no account: the empty text is never used, because check is false.
    SendThroughModule("", SendCodeType::DeleteAccount, false, std::move(completed));
}

ZeltoAccountAPI& ZeltoAccount::API() {
    // Built on the first call; the language makes this initialization safe when several threads
    // arrive at once.
    static ZeltoAccountAPI api;  // the one instance
    return api;
}

bool ZeltoAccount::DebugLog() {
    // The log switch and Settings() do not go through Module(), so the set-up check does not apply
    // to them and logging can be turned on before set-up.
    return Logger::Enable();
}

void ZeltoAccount::SetDebugLog(bool enable) {
    Logger::SetEnable(enable);
}

AccountSettings& ZeltoAccount::Settings() {
    return AccountSettings::Instance();
}

void ZeltoAccount::Login(LoginCallable callable) {
    // Takes the module's Login overload without a flow object, unlike ZeltoAccountAPI::Login,
    // which passes one on.
    Module().Login(std::move(callable));
}

void ZeltoAccount::Logout() {
    Module().Logout();
}

void ZeltoAccount::OpenWechatMiniGame(const ZSDKWeChatExtraConfig& config) {
    Module().OpenWechatMiniGame(config);
}

}  // namespace Quorvel::Sdk::Account
