/*
 * Runs a two-panel dialogue that ends in a login with the option the page was opened for. Init
 * collects the extra configurations once, and each Show picks the one whose login option has the
 * requested name. That choice and the flag for a clicked confirm drive the texts and buttons,
 * which UpdateUI redraws from them. Leaving goes through the controller's selection page, and a
 * login is requested by a posted notification, not by a direct call.
 */
#include "sdk/account/ui/SDKUIMiniGameSyncView.h"

#include "sdk/account/Logger.h"
#include "sdk/account/ui/ILoginUIHandler.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/core/ModuleRegister.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {
using namespace PageWidgets;

namespace {

// The button's usability and the colour of its first text label.
void Style(const platform::ComponentRef<platform::ui::Button>& button, bool usable, const platform::ui::Color& colour) {
    auto* b = button.Get();
    if (!b)
        return;
    b->interactable = usable;
    if (auto* label = b->Owner().GetComponentInChildren<platform::ui::Text>(true))
        label->color = colour;
}

}  // namespace

void SDKUIMiniGameSyncView::Init() {
    const auto configuration = Core::ModuleRegister::Service().Get<Core::IRegisterConfiguration>(
        Core::ServiceIdentifier::Configuration);
    // Without a configuration service the list stays empty, so every Show ends in the warning and
    // no login is posted.
    extraConfigs_ = configuration ? configuration->ExraConfigs() : decltype(extraConfigs_){};
    Bind(tipsCancelButton, [this] { OnTipsCancelButtonClick(); });
    Bind(syncCancelButton, [this] { OnSyncCancelButtonClick(); });
    Bind(tipsCreateButton, [this] { OnGotoContinueButtonClick(); });
    Bind(tipsBindButton, [this] { OnGotoBindMiniGameClick(); });
    Bind(syncConfirmButton, [this] { OnConfirmSyncButtonClick(); });
    Bind(syncFinnishButton, [this] { OnFinishSyncButtonClick(); });
}

void SDKUIMiniGameSyncView::DeInit() {
    UnbindAll({&tipsCancelButton, &syncCancelButton, &tipsCreateButton, &tipsBindButton, &syncConfirmButton,
               &syncFinnishButton});
    extraConfigs_.clear();
    currentConfig_.reset();
}

void SDKUIMiniGameSyncView::Show() {
    SDKUILoginBase::Show();
    SetShown(TipsPanel, true);
    SetShown(SyncDataPanel, false);
    // Cleared before the search so that a configuration from an earlier showing cannot survive
    // when the new name matches nothing.
    currentConfig_.reset();
    for (const auto& extra : extraConfigs_) {
        // The list mixes kinds of extra configuration; those that are not for mini-games fail the
        // cast and are skipped. The first match wins.
        auto mini = std::dynamic_pointer_cast<const IMiniGameConfig>(extra);
        if (!mini)
            continue;
        const auto option = mini->LoginOptions();
        if (option && option->Name() == LoginOptionsName) {
            currentConfig_ = std::move(mini);
            break;
        }
    }
    UpdateUI();
}

void SDKUIMiniGameSyncView::UpdateUI() {
    // With no configuration the texts, toggle and buttons keep whatever they showed before.
    if (!currentConfig_) {
        Logger::Warning(kNoConfigWarning + LoginOptionsName);
        return;
    }
    if (auto* content = tipsContentText.Get())
        content->text = "您是否玩过" + currentConfig_->MiniGameName() + "的小游戏版本";
    if (auto* toggle = syncToggle.Get())
        toggle->SetIsOn(IsSyncDataClicked);
    // Exactly one of the two buttons is usable: before the confirm click confirm is on and finish
    // is off, after it they swap, so finish cannot be pressed first.
    Style(syncConfirmButton, !IsSyncDataClicked, IsSyncDataClicked ? disableBtnColor : enableBtnColor);
    Style(syncFinnishButton, IsSyncDataClicked, IsSyncDataClicked ? enableBtnColor : disableBtnColor);
}

void SDKUIMiniGameSyncView::OpenSelectPage() {
    if (auto* c = Controller())
        c->OpenPage(LoginUIPage::SelectPage());
}

void SDKUIMiniGameSyncView::PostLoginWithProvider() {
    if (!currentConfig_)
        return;
    const auto* controller = Controller();
    // The controller's own key is preferred; without a controller the constant that key is built
    // from is used.
    const std::string key = controller ? controller->NotificationKey_AuthProvider.Identifier
                                       : std::string(SDKUILoginController::kAuthProviderKey);
    Core::NotificationCenter::Default().Post(key, Core::NotificationPayload(currentConfig_->LoginOptions()));
}

void SDKUIMiniGameSyncView::OnTipsCancelButtonClick() {
    IsSyncDataClicked = false;
    OpenSelectPage();
}

void SDKUIMiniGameSyncView::OnGotoContinueButtonClick() {
    // The page change comes first so that the selection page, which observes the key, is already
    // showing when the login is posted. Hiding this view leaves currentConfig_ in place, so the
    // post can still read it.
    OpenSelectPage();
    PostLoginWithProvider();
}

void SDKUIMiniGameSyncView::OnGotoBindMiniGameClick() {
    SetShown(TipsPanel, false);
    SetShown(SyncDataPanel, true);
}

void SDKUIMiniGameSyncView::OnSyncCancelButtonClick() {
    // Taking the confirm click back makes the user confirm again before finish becomes usable.
    IsSyncDataClicked = false;
    SetShown(TipsPanel, true);
    SetShown(SyncDataPanel, false);
    UpdateUI();
}

void SDKUIMiniGameSyncView::OnConfirmSyncButtonClick() {
    // Without a configuration there is no mini-program to open.
    if (!currentConfig_) {
        UpdateUI();
        return;
    }
    // Set and drawn before the handler is called, so finish is unlocked by the click itself and
    // does not wait for a result from the mini-program.
    IsSyncDataClicked = true;
    UpdateUI();
    if (auto* h = Handler())
        h->TryOpenMiniGame(*currentConfig_);
}

void SDKUIMiniGameSyncView::OnFinishSyncButtonClick() {
    OpenSelectPage();
    PostLoginWithProvider();
}

}  // namespace Quorvel::Sdk::Account
