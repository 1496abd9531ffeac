/*
 * Opens, switches and closes the login window by handing each request to UiThread as a lambda that
 * works on a shared State. Every such lambda holds its own shared_ptr to the State, so one that
 * runs after the LoginUI is gone still has valid memory and stops at the null handler. Open is a
 * jump to the selection page: it and JumpTo both end in State::OpenPage, which gets the controller
 * from the window slot and passes the page on.
 */
#include "sdk/account/ui/LoginUI.h"

#include "platform/engine/Player.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/WindowSlot.h"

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
    // The switch has no default, so a value cast from an int outside the enum leaves it and ends
    // here: 7 gives "7".
    return std::to_string(static_cast<int>(state));
}

// Main thread only: the calls from other threads reach it posted.
struct LoginUI::State {
    ILoginUIHandler* handler = nullptr;  // null once the LoginUI is gone
    WindowSlot<SDKUILoginController> window;

    void OpenPage(const LoginUIPage& page) {
        // A request run after the destructor's lambda ends here, so no window is made for a
        // handler that is gone.
        if (!handler)
            return;
        // A null result from Prepare drops the page request.
        if (auto* c = window.Prepare(kResource, kObjectName,
                                     [this](SDKUILoginController& made) { made.UIHandler = handler; }))
            c->OpenPage(page);
    }
};

LoginUI::LoginUI(ILoginUIHandler& handler) : handler_(handler), state_(std::make_shared<State>()) {
    state_->handler = &handler_;
}

LoginUI::~LoginUI() {
    // The window may outlive this object: it forgets the handler.
    UiThread::Run([state = state_] {
        // Clearing the State's copy stops requests that run later; clearing the controller's copy
        // keeps a window that is still open from calling a dead handler.
        state->handler = nullptr;
        if (auto* c = state->window.view.Get())
            c->UIHandler = nullptr;
    });
}

void LoginUI::Open() {
    UiThread::Run([state = state_] {
        Logger::Info("[LoginUI] Open");
        state->OpenPage(LoginUIPage::SelectPage());
    });
}

void LoginUI::JumpTo(const LoginUIPage& page) {
    // The page is captured by value, since the caller's reference may end before the lambda runs.
    UiThread::Run([state = state_, page] {
        Logger::Info("[LoginUI] JumpTo " + ToString(page.PageState) +
                     (page.Extra.empty() ? "" : " \"" + page.Extra + "\""));
        state->OpenPage(page);
    });
}

void LoginUI::Close() {
    UiThread::Run([state = state_] {
        Logger::Info("[LoginUI] Close");
        state->window.Close();
    });
}

// Reads the State directly, not through UiThread, so an Open that is still waiting to run does not
// count yet.
bool LoginUI::IsLoaded() const {
    return state_->window.isLoaded;
}

SDKUILoginController* LoginUI::Controller() const {
    return state_->window.view.Get();
}

}  // namespace Quorvel::Sdk::Account
