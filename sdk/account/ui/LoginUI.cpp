#include "sdk/account/ui/LoginUI.h"

#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

std::string ToString(UILoginPageState state) {
    switch (state) {
        case UILoginPageState::UnknownPage:
            return "UnknownPage";
        case UILoginPageState::LoginSelectPage:
            return "LoginSelectPage";
        case UILoginPageState::PwdLoginPage:
            return "PwdLoginPage";
        case UILoginPageState::CodeLoginPage:
            return "CodeLoginPage";
        case UILoginPageState::RegisterPage:
            return "RegisterPage";
        case UILoginPageState::RetrievePage:
            return "RetrievePage";
        case UILoginPageState::LoginLimitPage:
            return "LoginLimitPage";
        case UILoginPageState::AntiAddictionPage:
            return "AntiAddictionPage";
        case UILoginPageState::CoolDownTipsPage:
            return "CoolDownTipsPage";
        case UILoginPageState::MiniGameSyncPage:
            return "MiniGameSyncPage";
    }
    return std::to_string(static_cast<int>(state));
}

void LoginUI::Open() {
    Logger::Info("[LoginUI] Open");
    isLoaded_ = true;
    OpenPage(LoginUIPage::SelectPage());
}

void LoginUI::JumpTo(const LoginUIPage& page) {
    Logger::Info("[LoginUI] JumpTo " + ToString(page.PageState) +
                 (page.Extra.empty() ? "" : " \"" + page.Extra + "\""));
    isLoaded_ = true;
    OpenPage(page);
}

void LoginUI::Close() {
    Logger::Info("[LoginUI] Close");
    isLoaded_ = false;
    currentPage_ = LoginUIPage::UnknownPage();
}

void LoginUI::OpenPage(const LoginUIPage& page) {
    if (page.PageState == currentPage_.PageState)
        return;
    const LoginUIPage old = currentPage_;
    currentPage_ = page;
    handler_.PageChanged(old, page);
}

}  // namespace Quorvel::Sdk::Account
