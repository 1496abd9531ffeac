/*
 * Drives the consent dialog: picks the first-consent or update texts, fits the layout to the
 * screen and forwards button presses to the actions its owner sets. Awake records the orientation,
 * Start shows the texts and applies the layout, and Update applies it again when the orientation
 * differs from the recorded one. The privacy service must be initialised before Start, which asks
 * it whether this is an update.
 */
#include "sdk/player_services/privacy/SDKUIAgreementMainlandView.h"

#include "platform/engine/Player.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"

namespace Quorvel::Sdk::Privacy {

using platform::ui::ScreenOrientation;

void EnsureEventSystem(platform::GameObject& owner) {
    if (platform::ui::EventSystem::FindInScene())
        return;
    auto object = platform::Player::Current().CreateObject("EventSystem", &owner);
    object->AddComponent<platform::ui::EventSystem>();
    object->AddComponent<platform::ui::StandaloneInputModule>();
}

// Every other value, Unknown included, selects the landscape layout.
bool IsPortrait(ScreenOrientation orientation) {
    return orientation == ScreenOrientation::Portrait || orientation == ScreenOrientation::PortraitUpsideDown;
}

namespace {
// Both overloads skip an unset reference, so callers can pass an unbound field.
void SetActive(const platform::ObjectRef& object, bool active) {
    if (object)
        object->SetActive(active);
}
template <class C>
void SetActive(const platform::ComponentRef<C>& component, bool active) {
    if (component)
        component->Owner().SetActive(active);
}
// Runs a copy: the action may close (destroy) the dialog.
void Run(const std::function<void()>& action) {
    const auto copy = action;
    if (copy)
        copy();
}
}  // namespace

void SDKUIAgreementMainlandView::Awake() {
    portraitRectOffset = {44, 44, 10, 10};
    landscapeRectOffset = {250, 250, 20, 20};
    // Recorded here so that the first Update has a value to compare with and does nothing unless
    // the screen has turned since.
    orientation_ = platform::ui::Screen::Orientation();
}

void SDKUIAgreementMainlandView::Start() {
    EnsureEventSystem(Owner());
    // All four labels are hidden first, whatever state the resource left them in, so just one
    // title and content pair ends up visible.
    SetActive(mainTitleLabel, false);
    SetActive(mainContentLabel, false);
    SetActive(updateTitleLabel, false);
    SetActive(updateContentLabel, false);
    // Agreement() throws std::logic_error when the service is not initialised.
    const bool update = ZeltoPrivacy::Agreement().IsUpdate();
    SetActive(update ? updateTitleLabel : mainTitleLabel, true);
    SetActive(update ? updateContentLabel : mainContentLabel, true);
    ApplyOrientation();
}

void SDKUIAgreementMainlandView::Update() {
    const ScreenOrientation now = platform::ui::Screen::Orientation();
    if (now == orientation_)
        return;
    // Stored before the layout is applied, because ApplyOrientation reads orientation_ and not the
    // screen.
    orientation_ = now;
    ApplyOrientation();
}

void SDKUIAgreementMainlandView::ApplyOrientation() {
    const bool portrait = IsPortrait(orientation_);
    if (layoutGroup)
        layoutGroup->padding = portrait ? portraitRectOffset : landscapeRectOffset;
    for (const auto& object : portraitList) SetActive(object, portrait);
    for (const auto& object : landscapeList) SetActive(object, !portrait);
    // The rebuild comes last so that it measures the new padding and the objects that are now
    // active; a group without a RectTransform is skipped.
    if (layoutGroup) {
        if (auto* rect = layoutGroup->Owner().GetComponent<platform::ui::RectTransform>())
            platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
}

void SDKUIAgreementMainlandView::OnAgreeAction() { Run(OnClickAgreeAction); }
void SDKUIAgreementMainlandView::OnDisagreeAcion() { Run(OnClickDisagreeAction); }

// Changes pages inside the dialog only; neither click action runs.
void SDKUIAgreementMainlandView::OnGotoSecondViewAction() {
    SetActive(firstView, false);
    SetActive(secondView, true);
}

void SDKUIAgreementMainlandView::OnBackToFirstViewAction() {
    SetActive(secondView, false);
    SetActive(firstView, true);
}

}  // namespace Quorvel::Sdk::Privacy
