#include "sdk/account/ui/AccountUi.h"

#include "platform/engine/Player.h"
#include "platform/ui/TypeRegistry.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/XUIToast.h"

namespace Quorvel::Sdk::Account {

void RegisterAccountUi() {
    using platform::ui::RegisterType;
    RegisterType<SDKUIToast>("SDKUIToast")
        .Required("canvasGroup", &SDKUIToast::canvasGroup)
        .Required("verticalLayoutGroup", &SDKUIToast::verticalLayoutGroup)
        .Required("failLogo", &SDKUIToast::failLogo)
        .Required("successLogo", &SDKUIToast::successLogo)
        .Required("label", &SDKUIToast::label)
        .Required("oldToastModule", &SDKUIToast::oldToastModule)
        .Required("newToastModule", &SDKUIToast::newToastModule)
        .Required("newToastLabel", &SDKUIToast::newToastLabel);
    RegisterType<XUIToast>("XUIToast")
        .Required("canvasGroup", &XUIToast::canvasGroup)
        .Required("warningIcon", &XUIToast::warningIcon)
        .Required("label", &XUIToast::label);
    RegisterType<SDKUIAlert>("SDKUIAlert")
        .Required("titleLabel", &SDKUIAlert::titleLabel)
        .Required("contentLabel", &SDKUIAlert::contentLabel)
        .Required("cancelButton", &SDKUIAlert::cancelButton)
        .Required("okButton", &SDKUIAlert::okButton);
    RegisterType<SDKUILoading>("SDKUILoading")
        .Required("circleView", &SDKUILoading::circleView)
        .Field("rotationSpeed", &SDKUILoading::rotationSpeed);
    UiThread::Bind(platform::Player::Current().MainThreadHandle());
}

}  // namespace Quorvel::Sdk::Account
