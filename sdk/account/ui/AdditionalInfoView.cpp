/*
 * Shows a form for gender and date and passes the user's answer to actions set by the host. Open
 * and Close go through UiThread to one shared window slot, and a commit click checks the input
 * before it calls the host. The form does not close itself on either button, so the host's action
 * has to call Close.
 */
#include "sdk/account/ui/AdditionalInfoView.h"

#include "platform/base/Text.h"
#include "platform/ui/TypeRegistry.h"
#include "sdk/account/ui/PageWidgets.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/WindowSlot.h"

namespace Quorvel::Sdk::Account {
namespace {

// The form's window. Main thread.
WindowSlot<SDKUIAdditionalInfoView>& Form() {
    static WindowSlot<SDKUIAdditionalInfoView> slot;
    return slot;
}

// A missing toggle counts as off.
bool IsOn(const platform::ComponentRef<platform::ui::Toggle>& toggle) {
    const auto* t = toggle.Get();
    return t && t->IsOn();
}

}  // namespace

// Static, so the actions outlive a closed form. While one is unset, its button does nothing.
std::function<void(const std::string&, const std::string&)> AdditionalInfoView::OnCommitAction;
std::function<void()> AdditionalInfoView::OnNextTimeAction;

void AdditionalInfoView::Open(const std::string& gender, const std::string& date) {
    // The strings are captured by value because the caller's references may be gone when the task
    // runs.
    UiThread::Run([gender, date] {
        auto& form = Form();
        // A form destroyed elsewhere (a scene change) is made again.
        if (form.isLoaded && !form.view)
            form.Close();
        if (auto* view = form.Prepare(kResource, kObjectName, [](SDKUIAdditionalInfoView&) {}))
            view->Preset(gender, date);
    });
}

void AdditionalInfoView::Close() {
    UiThread::Run([] { Form().Close(); });
}

// Reads the slot's flag, which can still be true when a scene change has destroyed the view; View
// is then null.
bool AdditionalInfoView::IsLoaded() {
    return Form().isLoaded;
}

SDKUIAdditionalInfoView* AdditionalInfoView::View() {
    return Form().view.Get();
}

// Sets but does not clear: an unknown gender leaves both toggles alone, and an empty date keeps
// the label's text.
void SDKUIAdditionalInfoView::Preset(const std::string& gender, const std::string& date) {
    if (gender == AdditionalInfoView::kMale) {
        if (auto* t = maleToggle.Get())
            t->SetIsOn(true);
    } else if (gender == AdditionalInfoView::kFemale) {
        if (auto* t = femaleToggle.Get())
            t->SetIsOn(true);
    }
    if (!date.empty()) {
        if (auto* t = dateText.Get())
            t->text = date;
    }
}

void SDKUIAdditionalInfoView::Awake() {
    PageWidgets::Bind(dateButton, [this] { OnDateClick(); });
    PageWidgets::Bind(commitButton, [this] { OnCommitClick(); });
    PageWidgets::Bind(nextTimeButton, [this] { OnNextTimeClick(); });
}

// The handlers capture this, so the three buttons bound in Awake are unbound here; keep both lists
// the same.
void SDKUIAdditionalInfoView::OnDestroy() {
    PageWidgets::UnbindAll({&dateButton, &commitButton, &nextTimeButton});
}

void SDKUIAdditionalInfoView::OnDateClick() {
    // No date picker is attached: the label shows what Open wrote.
}

void SDKUIAdditionalInfoView::OnCommitClick() {
    // Male is tested first and wins if both toggles are on. With neither on, the click is ignored.
    const bool male = IsOn(maleToggle);
    if (!male && !IsOn(femaleToggle))
        return;
    const auto* label = dateText.Get();
    // A label of blanks trims to empty and ends the commit without a message.
    const std::string date = label ? platform::TrimUnicodeWhiteSpace(label->text) : std::string();
    if (date.empty())
        return;
    // A copy: the action may replace itself.
    if (auto action = AdditionalInfoView::OnCommitAction)
        action(male ? AdditionalInfoView::kMale : AdditionalInfoView::kFemale, date);
}

void SDKUIAdditionalInfoView::OnNextTimeClick() {
    if (auto action = AdditionalInfoView::OnNextTimeAction)
        action();
}

void RegisterAdditionalInfoTypes() {
    using V = SDKUIAdditionalInfoView;
    platform::ui::RegisterType<V>("SDKUIAdditionalInfoView")
        .Required("maleToggle", &V::maleToggle)
        .Required("femaleToggle", &V::femaleToggle)
        .Required("dateButton", &V::dateButton)
        .Required("dateText", &V::dateText)
        .Required("commitButton", &V::commitButton)
        .Required("nextTimeButton", &V::nextTimeButton);
}

}  // namespace Quorvel::Sdk::Account
