#pragma once
// The mini-game sync page, opened by the mainland page's WeChat button when
// the server marks the WeChat item for data sync: has the user played the
// mini-game version? Not played: back to the selection page and the WeChat
// login. Played: the sync panel opens the mini-program (through the
// handler), then "finish" goes on to the login. The login is started by
// posting the controller's auth-provider key with the config's option, only
// when a mini-program configuration of the option was found. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "sdk/account/MiniGameConfig.h"
#include "sdk/account/ui/SDKUILoginBase.h"

namespace Quorvel::Sdk::Account {

class SDKUIMiniGameSyncView : public SDKUILoginBase {
public:
    platform::ObjectRef TipsPanel;
    platform::ComponentRef<platform::ui::Text> tipsTitleText;
    platform::ComponentRef<platform::ui::Text> tipsContentText;
    platform::ComponentRef<platform::ui::Button> tipsCancelButton;
    platform::ComponentRef<platform::ui::Button> tipsCreateButton;
    platform::ComponentRef<platform::ui::Button> tipsBindButton;
    platform::ObjectRef SyncDataPanel;
    platform::ComponentRef<platform::ui::Text> syncTitleText;
    platform::ComponentRef<platform::ui::Text> syncContentText;
    platform::ComponentRef<platform::ui::Text> syncContentSmallText;
    platform::ComponentRef<platform::ui::Button> syncCancelButton;
    platform::ComponentRef<platform::ui::Button> syncConfirmButton;
    platform::ComponentRef<platform::ui::Button> syncFinnishButton;
    platform::ui::Color enableBtnColor{1, 1, 1, 1};
    platform::ui::Color disableBtnColor{0.6f, 0.6f, 0.6f, 1};
    platform::ComponentRef<platform::ui::Toggle> syncToggle;

    // The option the page was opened for; the controller writes it before
    // each showing.
    std::string LoginOptionsName;
    bool IsSyncDataClicked = false;

    void Show() override;
    const IMiniGameConfig* CurrentConfig() const { return currentConfig_.get(); }

    static constexpr const char* kNoConfigWarning = "未找到对应的小程序配置，无法打开小程序：";

protected:
    void Init() override;
    void DeInit() override;

private:
    void UpdateUI();
    void OpenSelectPage();
    void PostLoginWithProvider();
    void OnTipsCancelButtonClick();
    void OnSyncCancelButtonClick();
    void OnGotoContinueButtonClick();
    void OnGotoBindMiniGameClick();
    void OnConfirmSyncButtonClick();
    void OnFinishSyncButtonClick();

    std::vector<std::shared_ptr<Core::IExtraConfig>> extraConfigs_;
    std::shared_ptr<const IMiniGameConfig> currentConfig_;
};

}  // namespace Quorvel::Sdk::Account
