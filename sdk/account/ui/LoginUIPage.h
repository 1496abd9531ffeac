#pragma once
// A request for one page of the login window: a page state and its text
// (the account to fill in, the text of a limit page, a login option's
// name). A new object for every request.
#include <string>

#include "sdk/account/LoginOptions.h"

namespace Quorvel::Sdk::Account {

enum class UILoginPageState : int {
    UnknownPage = -1,
    LoginSelectPage = 101,
    PwdLoginPage = 201,
    CodeLoginPage = 202,
    RegisterPage = 203,
    RetrievePage = 301,
    LoginLimitPage = 401,
    AntiAddictionPage = 403,
    CoolDownTipsPage = 406,
    MiniGameSyncPage = 999,
};
// The enumerator's name; a value outside the enum as its number.
std::string ToString(UILoginPageState state);

class LoginUIPage {
public:
    LoginUIPage(UILoginPageState pageState, std::string extra)
        : PageState(pageState), Extra(std::move(extra)) {}

    static LoginUIPage UnknownPage() { return {UILoginPageState::UnknownPage, ""}; }
    static LoginUIPage SelectPage() { return {UILoginPageState::LoginSelectPage, ""}; }
    static LoginUIPage PwdLoginPage(std::string extra) {
        return {UILoginPageState::PwdLoginPage, std::move(extra)};
    }
    static LoginUIPage CodeLoginPage() { return {UILoginPageState::CodeLoginPage, ""}; }
    static LoginUIPage RegisterPage() { return {UILoginPageState::RegisterPage, ""}; }
    static LoginUIPage RetrievePage() { return {UILoginPageState::RetrievePage, ""}; }
    static LoginUIPage LoginLimitPage(std::string content) {
        return {UILoginPageState::LoginLimitPage, std::move(content)};
    }
    static LoginUIPage AntiAddictionPage() { return {UILoginPageState::AntiAddictionPage, ""}; }
    static LoginUIPage CoolDownTipsPage(std::string content) {
        return {UILoginPageState::CoolDownTipsPage, std::move(content)};
    }
    // Extra: the option's Name.
    static LoginUIPage MiniGameSyncPage(const ILoginOptions& options) {
        return {UILoginPageState::MiniGameSyncPage, options.Name()};
    }

    UILoginPageState PageState;
    std::string Extra;
};

}  // namespace Quorvel::Sdk::Account
