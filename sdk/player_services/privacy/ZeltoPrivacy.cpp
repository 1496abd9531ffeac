/*
 * Sets up the privacy module and gives access to its agreement service. Initialize stores the app
 * id and channel, creates the network runner and then initialises the service; Agreement() refuses
 * access until that has happened. Two registration functions are separate from this: one puts the
 * service into the module registry, the other tells the UI system which component types, fields
 * and methods a resource may name.
 */
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

#include <stdexcept>

#include "platform/ui/TypeRegistry.h"
#include "sdk/player_services/privacy/InnerDataStorage.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/PrivacyNetworkRunner.h"
#include "sdk/player_services/privacy/SDKUIAgreementMainlandView.h"
#include "sdk/player_services/privacy/SDKUIAgreementView.h"
#include "sdk/player_services/privacy/ZeltoLinkText.h"

namespace Quorvel::Sdk::Privacy {

namespace {
// Lasts for the whole process; nothing here sets it back to false.
bool infoSet = false;  // main thread
}

void ZeltoPrivacy::Initialize(const PrivacyInit& init) {
    // A later call with other values is ignored for these two fields: after app id "a" and channel
    // "x", a call with "b" and "y" keeps "a" and "x".
    if (!infoSet) {
        InnerDataStorage::Instance().UpdateInfo(init.AppId, init.Channel);
        // Set after UpdateInfo, so if that throws, the next call tries again.
        infoSet = true;
    }
    // Called for its side effect: the runner's object is made now and not at the first fetch. This
    // needs a current Player if the runner does not exist yet.
    InnerNetwork::Instance().NetworkRunner();
    // Comes after the app id, channel and runner are in place, so the service starts with all of
    // them available.
    AgreementService::Instance()->Initialize();
}

AgreementService& ZeltoPrivacy::Agreement() {
    auto service = AgreementService::Instance();
    // Checked on each access, so views and links that ask too early get an exception and not a
    // half-prepared service.
    if (!service->IsInitialized())
        throw std::logic_error("[ZeltoPrivacy] 请先调用 ZeltoPrivacy.Initialize 方法初始化 SDK.");
    return *service;
}

// The switch is the Logger's own flag, so it can be set before Initialize, which lets the setup's
// Info lines through.
bool ZeltoPrivacy::DebugLog() { return Logger::Enable(); }
void ZeltoPrivacy::SetDebugLog(bool enable) { Logger::SetEnable(enable); }

void RegisterPrivacyModules() {
    // Registers what Instance() returns, the same source Initialize and Agreement() use; it does
    // not initialise the service.
    Core::ModuleRegister::Service().Register(AgreementService::Instance());
}

// The strings are the names a resource refers to, so they must match it letter for letter.
// Renaming a C++ member needs only the pointer changed, while changing a string breaks the
// resources that use it; "OnDisagreeAcion" must keep its spelling for that reason.
void RegisterPrivacyUiTypes() {
    using namespace platform::ui;
    RegisterType<ZeltoLinkText>("ZeltoLinkText").Inherit("Text");
    // The single references are required, while the two orientation lists are plain fields and may
    // be empty, in which case the loops over them do nothing. The paddings and click actions are
    // not registered: Awake sets the paddings, and code has to assign the actions.
    RegisterType<SDKUIAgreementMainlandView>("SDKUIAgreementMainlandView")
        .Required("layoutGroup", &SDKUIAgreementMainlandView::layoutGroup)
        .Required("firstView", &SDKUIAgreementMainlandView::firstView)
        .Required("secondView", &SDKUIAgreementMainlandView::secondView)
        .Required("mainTitleLabel", &SDKUIAgreementMainlandView::mainTitleLabel)
        .Required("mainContentLabel", &SDKUIAgreementMainlandView::mainContentLabel)
        .Required("updateTitleLabel", &SDKUIAgreementMainlandView::updateTitleLabel)
        .Required("updateContentLabel", &SDKUIAgreementMainlandView::updateContentLabel)
        .Field("portraitList", &SDKUIAgreementMainlandView::portraitList)
        .Field("landscapeList", &SDKUIAgreementMainlandView::landscapeList)
        .Method("OnAgreeAction", &SDKUIAgreementMainlandView::OnAgreeAction)
        .Method("OnDisagreeAcion", &SDKUIAgreementMainlandView::OnDisagreeAcion)
        .Method("OnGotoSecondViewAction", &SDKUIAgreementMainlandView::OnGotoSecondViewAction)
        .Method("OnBackToFirstViewAction", &SDKUIAgreementMainlandView::OnBackToFirstViewAction);
    using V = SDKUIAgreementView;
    // Only the layout group and the two pages are required here. The other references are plain
    // fields, and the view tests those it uses before touching them, so a resource can leave out
    // the language menu or a button group.
    RegisterType<V>("SDKUIAgreementView")
        .Required("layoutGroup", &V::layoutGroup)
        .Required("firstView", &V::firstView)
        .Field("firstPortraitButtonGroup", &V::firstPortraitButtonGroup)
        .Field("firstLandscapeButtonGroup", &V::firstLandscapeButtonGroup)
        .Required("secondView", &V::secondView)
        .Field("secondPortraitButtonGroup", &V::secondPortraitButtonGroup)
        .Field("secondLandscapeButtonGroup", &V::secondLandscapeButtonGroup)
        .Field("titleLabel", &V::titleLabel)
        .Field("updatedTitleLabel", &V::updatedTitleLabel)
        .Field("contentText", &V::contentText)
        .Field("updatedContentText", &V::updatedContentText)
        .Field("secondTitleLabel", &V::secondTitleLabel)
        .Field("secondContentText", &V::secondContentText)
        .Field("languageBtnText", &V::languageBtnText)
        .Field("agreePortraitBtnText", &V::agreePortraitBtnText)
        .Field("cancelPortraitBtnText", &V::cancelPortraitBtnText)
        .Field("agreeLandscapeBtnText", &V::agreeLandscapeBtnText)
        .Field("cancelLandscapeBtnText", &V::cancelLandscapeBtnText)
        .Field("backPortraitBtnText", &V::backPortraitBtnText)
        .Field("secondCancelPortraitBtnText", &V::secondCancelPortraitBtnText)
        .Field("backLandscapeBtnText", &V::backLandscapeBtnText)
        .Field("secondCancelLandscapeBtnText", &V::secondCancelLandscapeBtnText)
        .Field("languageOptions", &V::languageOptions)
        .Method("OnSwitchLanguageAction", &V::OnSwitchLanguageAction)
        .Method("SwitchChineseLanguage", &V::SwitchChineseLanguage)
        .Method("SwitchChineseTraditionalLanguage", &V::SwitchChineseTraditionalLanguage)
        .Method("SwitchEnglishLanguage", &V::SwitchEnglishLanguage)
        .Method("SwitchRussianLanguage", &V::SwitchRussianLanguage)
        .Method("AgreeAction", &V::AgreeAction)
        .Method("FirstDisagreeAction", &V::FirstDisagreeAction)
        .Method("SecondDisagreeAction", &V::SecondDisagreeAction)
        .Method("BackMainPage", &V::BackMainPage);
}

}  // namespace Quorvel::Sdk::Privacy
