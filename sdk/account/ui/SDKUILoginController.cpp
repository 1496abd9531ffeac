/*
 * Keeps one login page visible at a time by pairing a hide switch with a show switch over the same
 * page states. A page change runs straight through: the view of the recorded state is hidden, the
 * requested view gets its data from the request and is shown, and the handler hears of it last.
 * The recorded page is the only state that links one change to the next, so the view that gets
 * hidden depends on it being right. Views missing from the resource are skipped, with a warning
 * only when one should be shown.
 */
#include "sdk/account/ui/SDKUILoginController.h"

#include "sdk/account/Logger.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/LimitPages.h"
#include "sdk/account/ui/LoginPageServices.h"
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"
#include "sdk/account/ui/SDKUILoginSelectView.h"
#include "sdk/account/ui/SDKUIMiniGameSyncView.h"
#include "sdk/account/ui/SDKUINewLoginView.h"
#include "sdk/account/ui/SDKUIRegisterAndRetrieveView.h"

namespace Quorvel::Sdk::Account {
namespace {

template <class View>
void HideView(const platform::ComponentRef<View>& view) {
    if (auto* v = view.Get())
        v->Hide();
}

template <class View>
void DeactivateView(const platform::ComponentRef<View>& view) {
    // Switches the object off directly instead of through Hide, so no view's own Hide runs; the
    // e-mail or phone view, for one, clears its input fields there.
    if (auto* v = view.Get())
        v->Owner().SetActive(false);
}

// The view, or null after one warning naming the page it would show.
template <class View>
View* ViewOf(const platform::ComponentRef<View>& view, UILoginPageState state) {
    View* v = view.Get();
    if (!v)
        Logger::Warning("The login window has no view of page " + ToString(state));
    return v;
}

}  // namespace

void SDKUILoginController::OpenPage(const LoginUIPage& page) {
    // Only the state is compared, so a request for the open page with a different Extra is
    // dropped. Password and code mode are two states on one view, so changing between them goes
    // through a full hide and show.
    if (page.PageState == currentPage_.PageState)
        return;
    HideCurrentPage();
    ShowPage(page);
    // The old page is copied before it is overwritten because the handler receives both. The
    // record changes before PageChanged, so a handler that reads CurrentPage or opens another page
    // from there already works from the new one; during ShowPage the record still names the old
    // page.
    const LoginUIPage old = currentPage_;
    currentPage_ = page;
    if (UIHandler)
        UIHandler->PageChanged(old, page);
}

void SDKUILoginController::HideCurrentPage() {
    switch (currentPage_.PageState) {
        case UILoginPageState::LoginSelectPage:
            // Both selection views are hidden whatever the region, so this switch need not repeat
            // the choice made in ShowPage.
            HideView(loginSelectView);
            HideView(newLoginView);
            break;
        case UILoginPageState::PwdLoginPage:
        case UILoginPageState::CodeLoginPage:
            HideView(emailOrPhonePwdView);
            break;
        case UILoginPageState::RegisterPage:
        case UILoginPageState::RetrievePage:
            HideView(registerAndRetrieveView);
            break;
        case UILoginPageState::LoginLimitPage:
            HideView(loginLimitView);
            break;
        case UILoginPageState::AntiAddictionPage:
            HideView(antiAddictionView);
            break;
        case UILoginPageState::CoolDownTipsPage:
            HideView(coolDownTipsView);
            break;
        case UILoginPageState::MiniGameSyncPage:
            HideView(miniGameSyncView);
            break;
        default:
            break;
    }
}

void SDKUILoginController::ShowPage(const LoginUIPage& page) {
    const UILoginPageState state = page.PageState;
    switch (state) {
        case UILoginPageState::LoginSelectPage:
            if (LoginPages::IsMainland()) {
                if (auto* v = ViewOf(newLoginView, state))
                    v->Show();
            } else if (auto* v = ViewOf(loginSelectView, state)) {
                v->Show();
            }
            return;
        case UILoginPageState::PwdLoginPage:
        case UILoginPageState::CodeLoginPage:
            if (auto* v = ViewOf(emailOrPhonePwdView, state)) {
                const bool pwd = state == UILoginPageState::PwdLoginPage;
                // Extra carries the default account for the password page only; code mode is
                // always given an empty one.
                v->Show(pwd, pwd ? page.Extra : std::string());
            }
            return;
        case UILoginPageState::RegisterPage:
        case UILoginPageState::RetrievePage:
            if (auto* v = ViewOf(registerAndRetrieveView, state))
                v->Show(state == UILoginPageState::RegisterPage);
            return;
        case UILoginPageState::LoginLimitPage:
            if (auto* v = ViewOf(loginLimitView, state)) {
                v->Content = page.Extra;
                v->Show();
            }
            return;
        case UILoginPageState::AntiAddictionPage:
            if (auto* v = ViewOf(antiAddictionView, state))
                v->Show();
            return;
        case UILoginPageState::CoolDownTipsPage:
            if (auto* v = ViewOf(coolDownTipsView, state)) {
                v->Content = page.Extra;
                v->Show();
            }
            return;
        case UILoginPageState::MiniGameSyncPage:
            if (auto* v = ViewOf(miniGameSyncView, state)) {
                // Must be set before Show, which searches the mini-game configurations for this
                // option name.
                v->LoginOptionsName = page.Extra;
                v->Show();
            }
            return;
        default:
            Logger::Warning("无法打开未知页面");
            return;
    }
}

void SDKUILoginController::HideAllView() {
    DeactivateView(loginSelectView);
    DeactivateView(newLoginView);
    DeactivateView(registerAndRetrieveView);
    DeactivateView(emailOrPhonePwdView);
    DeactivateView(loginLimitView);
    DeactivateView(coolDownTipsView);
    DeactivateView(antiAddictionView);
    DeactivateView(miniGameSyncView);
}

}  // namespace Quorvel::Sdk::Account
