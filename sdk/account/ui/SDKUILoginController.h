#pragma once
// The controller at the root of the login window: it holds the page views
// (set in the resource) and changes pages (OpenPage, the only way pages
// change): a request for the current state does nothing; otherwise the
// current page is hidden, the requested one shown, the handler told
// (PageChanged) and the request kept, also for a state without a page.
// The selection page is SDKUILoginSelectView on Overseas, SDKUINewLoginView
// on Mainland. Main thread.
#include <string>

#include "platform/engine/Scene.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/ui/LoginUIPage.h"
#include "sdk/core/NotificationCenter.h"

namespace Quorvel::Sdk::Account {

class ILoginUIHandler;
class SDKUILoginBase;
class SDKUILoginSelectView;
class SDKUIRegisterAndRetrieveView;
class SDKUIEmailOrPhonePwdView;
class SDKUILoginLimitView;
class SDKUICoolDownTipsView;
class SDKUIAntiAddictionView;
class SDKUINewLoginView;
class SDKUIMiniGameSyncView;

class SDKUILoginController : public platform::Component {
public:
    static constexpr const char* kAuthProviderKey = "SDKUILoginController_AuthProvider";
    // The mini-game sync page posts on it (the payload a LoginOptionsPtr);
    // the mainland selection page observes it.
    Core::NotificationKey<LoginOptionsPtr> NotificationKey_AuthProvider{kAuthProviderKey};

    platform::ComponentRef<SDKUILoginSelectView> loginSelectView;
    platform::ComponentRef<SDKUIRegisterAndRetrieveView> registerAndRetrieveView;
    platform::ComponentRef<SDKUIEmailOrPhonePwdView> emailOrPhonePwdView;
    platform::ComponentRef<SDKUILoginLimitView> loginLimitView;
    platform::ComponentRef<SDKUICoolDownTipsView> coolDownTipsView;
    platform::ComponentRef<SDKUIAntiAddictionView> antiAddictionView;
    platform::ComponentRef<SDKUINewLoginView> newLoginView;
    platform::ComponentRef<SDKUIMiniGameSyncView> miniGameSyncView;

    // Set by LoginUI right after instantiation; forgotten when destroyed.
    ILoginUIHandler* UIHandler = nullptr;

    void OpenPage(const LoginUIPage& page);
    const LoginUIPage& CurrentPage() const { return currentPage_; }

    void Awake() override { HideAllView(); }
    void OnDestroy() override { UIHandler = nullptr; }

private:
    void HideCurrentPage();
    void ShowPage(const LoginUIPage& page);
    void HideAllView();

    LoginUIPage currentPage_ = LoginUIPage::UnknownPage();
};

}  // namespace Quorvel::Sdk::Account
