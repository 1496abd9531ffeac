/*
 * Runs a two-page consent view with a language menu. Awake picks the page and texts, Start lays
 * the view out and remembers the language, Update follows rotations, and OnDestroy puts the
 * remembered language back. Button handlers switch pages, change the language or run the owner's
 * actions. The localization service is looked up at each use and may be absent, while the privacy
 * service must be initialised before Awake.
 */
#include "sdk/player_services/privacy/SDKUIAgreementView.h"

#include "platform/ui/RectTransform.h"
#include "sdk/core/Services.h"
#include "sdk/player_services/privacy/SDKUIAgreementMainlandView.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

namespace Quorvel::Sdk::Privacy {

namespace {
std::shared_ptr<Core::IRegisterLocalization> Localization() {
    return Core::ModuleRegister::Service().Get<Core::IRegisterLocalization>(Core::ServiceIdentifier::Localization);
}
void SetActive(const platform::ObjectRef& object, bool active) {
    if (object)
        object->SetActive(active);
}
void SetActive(const platform::ComponentRef<platform::ui::Text>& label, bool active) {
    if (label)
        label->Owner().SetActive(active);
}
void Run(const std::function<void()>& action) {
    // The copy keeps the callable alive if the action destroys the view that holds it.
    const auto copy = action;
    if (copy)
        copy();
}
}  // namespace

void SDKUIAgreementView::Awake() {
    SetActive(firstView, true);
    SetActive(secondView, false);
    // Sets the language already in use, so the player's choice does not change here.
    if (auto localization = Localization())
        localization->SetLanguage(localization->CurrentLanguage());
    // Throws std::logic_error if the privacy service is not initialised; the two label pairs get
    // opposite states, so one pair shows.
    const bool update = ZeltoPrivacy::Agreement().IsUpdate();
    SetActive(titleLabel, !update);
    SetActive(contentText, !update);
    SetActive(updatedTitleLabel, update);
    SetActive(updatedContentText, update);
    orientation_ = platform::ui::Screen::Orientation();
}

void SDKUIAgreementView::Start() {
    EnsureEventSystem(Owner());
    ApplyOrientation();
    if (auto localization = Localization()) {
        // Taken before the player can pick from the menu, so a choice made there lasts only as
        // long as this view.
        rememberedLanguage_ = localization->CurrentLanguage();
        languageRemembered_ = true;
    }
}

void SDKUIAgreementView::Update() {
    const auto now = platform::ui::Screen::Orientation();
    if (now == orientation_)
        return;
    orientation_ = now;
    ApplyOrientation();
}

void SDKUIAgreementView::OnDestroy() {
    // Without a remembered value, as when Start did not run or found no service,
    // rememberedLanguage_ is only its default and must not be applied.
    if (!languageRemembered_)
        return;
    // The language is set only if it differs from the remembered one, which avoids a needless
    // change when the menu was not used.
    if (auto localization = Localization(); localization && localization->CurrentLanguage() != rememberedLanguage_)
        localization->SetLanguage(rememberedLanguage_);
}

void SDKUIAgreementView::ApplyOrientation() {
    const bool portrait = IsPortrait(orientation_);
    if (layoutGroup) {
        // Only the sides change with orientation, 44 in portrait and 240 in landscape; top and
        // bottom keep the resource's values.
        layoutGroup->padding.left = portrait ? 44 : 240;
        layoutGroup->padding.right = portrait ? 44 : 240;
        if (auto* rect = layoutGroup->Owner().GetComponent<platform::ui::RectTransform>())
            platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
    // The groups of both pages are switched, the hidden page's too, so changing pages needs no
    // further layout step.
    SetActive(firstPortraitButtonGroup, portrait);
    SetActive(secondPortraitButtonGroup, portrait);
    SetActive(firstLandscapeButtonGroup, !portrait);
    SetActive(secondLandscapeButtonGroup, !portrait);
}

void SDKUIAgreementView::OnSwitchLanguageAction() {
    if (languageOptions)
        languageOptions->SetActive(!languageOptions->ActiveSelf());
}

void SDKUIAgreementView::SwitchLanguage(Core::PlatformLanguage language) {
    // Without the service the language stays as it is, but the menu still closes.
    if (auto localization = Localization())
        localization->SetLanguage(language);
    SetActive(languageOptions, false);
}

void SDKUIAgreementView::SwitchChineseLanguage() { SwitchLanguage(Core::PlatformLanguage::Chinese); }
void SDKUIAgreementView::SwitchChineseTraditionalLanguage() {
    SwitchLanguage(Core::PlatformLanguage::ChineseTraditional);
}
void SDKUIAgreementView::SwitchEnglishLanguage() { SwitchLanguage(Core::PlatformLanguage::English); }
void SDKUIAgreementView::SwitchRussianLanguage() { SwitchLanguage(Core::PlatformLanguage::Russian); }

void SDKUIAgreementView::AgreeAction() { Run(OnAgreeAction); }
// A first refusal only leads to the second page; OnDisagreeAction runs from SecondDisagreeAction.
void SDKUIAgreementView::FirstDisagreeAction() { GotoCheckPage(); }
void SDKUIAgreementView::SecondDisagreeAction() { Run(OnDisagreeAction); }

void SDKUIAgreementView::GotoCheckPage() {
    SetActive(firstView, false);
    SetActive(secondView, true);
}

void SDKUIAgreementView::BackMainPage() {
    SetActive(secondView, false);
    SetActive(firstView, true);
}

}  // namespace Quorvel::Sdk::Privacy
