/*
 * Creates the consent dialog from a UI resource, connects it to the owner's handlers and removes
 * it once it is closed. IsLoaded allows one dialog at a time: Prepare sets it only after the view
 * is found and connected, so a failed load can be tried again.
 */
#include "sdk/player_services/privacy/AgreementUI.h"

#include <exception>

#include "platform/engine/Player.h"
#include "platform/ui/UIResource.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/SDKUIAgreementMainlandView.h"
#include "sdk/player_services/privacy/SDKUIAgreementView.h"

namespace Quorvel::Sdk::Privacy {

void AgreementUI::Prepare() {
    if (IsLoaded)
        return;
    std::shared_ptr<platform::GameObject> object;
    try {
        object = platform::ui::UIResource::Instantiate(kResourcePath);
    } catch (const std::exception& e) {
        Logger::Error(std::string("协议弹窗加载失败 - ") + e.what());
        return;
    }
    object->SetName(kObjectName);
    auto* view = object->GetComponentInChildren<SDKUIAgreementMainlandView>(true);
    if (!view) {
        // The object already exists at this point; left alone, it would stay as a dialog with no
        // handlers.
        platform::Player::Current().Destroy(*object);
        Logger::Error(std::string("协议弹窗加载失败 - ") + kResourcePath + " has no SDKUIAgreementMainlandView");
        return;
    }
    ViewScriptMainland = view;
    view->OnClickAgreeAction = OnAgreeHandler;
    view->OnClickDisagreeAction = OnDisagreeHandler;
    IsLoaded = true;
}

void AgreementUI::Close() {
    if (!IsLoaded)
        return;
    SDKUIAgreementMainlandView* view = ViewScriptMainland.Get();
    // The view can be gone before Close is called; resetting the flag lets Prepare make a new one.
    if (!view) {
        IsLoaded = false;
        return;
    }
    // The view sits on the dialog's root.
    platform::GameObject& root = view->Owner();
    root.SetActive(false);
    platform::Player::Current().Destroy(root);
    IsLoaded = false;
    ViewScript = nullptr;
    ViewScriptMainland = nullptr;
    // The view has its own copies, so clearing these does not affect the handler that may be
    // calling Close right now.
    OnAgreeHandler = nullptr;
    OnDisagreeHandler = nullptr;
}

}  // namespace Quorvel::Sdk::Privacy
