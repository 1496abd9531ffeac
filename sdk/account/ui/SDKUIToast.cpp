/*
 * Plays one toast from its text to its own destruction. Init or InitNew switches on one of the two
 * modules, fills that module's label and hands over to StartSequence, which hides the group and
 * runs ShowSequence as a routine: settle the layout, fade in, hold for the duration, fade out,
 * destroy the owner. Both looks share one canvas group and one routine, so a second Init on a
 * living toast replaces the running show.
 */
#include "sdk/account/ui/SDKUIToast.h"

#include "platform/base/Text.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/ToastFade.h"

namespace Quorvel::Sdk::Account {
namespace {

void Show(const platform::ObjectRef& object, bool shown) {
    if (auto* o = object.Get())
        o->SetActive(shown);
}

template <class C>
void Show(const platform::ComponentRef<C>& component, bool shown) {
    if (auto* c = component.Get())
        c->Owner().SetActive(shown);
}

}  // namespace

std::string SDKUIToast::CutText(const std::string& text) {
    // The limit is inclusive: 300 units pass unchanged, while 301 become the first 300 plus three
    // dots, 303 in all.
    if (platform::Utf16Length(text) <= kMaxTextLength)
        return text;
    return platform::Utf16Truncate(text, kMaxTextLength) + "...";
}

void SDKUIToast::Awake() {
    SetAlpha(canvasGroup, 0);
}

void SDKUIToast::Init(const std::string& text, float duration, platform::ui::TextAnchor alignment,
                      ToastStyle style) {
    // Both modules go off before one comes on, so the look does not depend on the state the
    // resource or an earlier call left.
    Show(oldToastModule, false);
    Show(newToastModule, false);
    Show(oldToastModule, true);
    if (auto* l = label.Get())
        l->text = CutText(text);
    if (auto* group = verticalLayoutGroup.Get())
        group->childAlignment = alignment;
    // Normal matches neither test, so it hides both icons.
    Show(failLogo, style == ToastStyle::Fail);
    Show(successLogo, style == ToastStyle::Success);
    StartSequence(duration);
}

void SDKUIToast::InitNew(const std::string& text, float duration) {
    Show(oldToastModule, false);
    Show(newToastModule, false);
    Show(newToastModule, true);
    if (auto* l = newToastLabel.Get())
        l->text = CutText(text);
    StartSequence(duration);
}

void SDKUIToast::StartSequence(float duration) {
    sequence_.Stop();
    SetAlpha(canvasGroup, 0);
    sequence_ = platform::Routine::Start(
        *this, [this, duration](platform::CancellationToken token) { return ShowSequence(duration, token); });
}

platform::Task<void> SDKUIToast::ShowSequence(float duration, platform::CancellationToken token) {
    // The opacity stays 0 across both frame waits, so the parts move to their places unseen.
    co_await platform::NextFrame(token);
    // Its final size before it shows.
    if (auto* group = verticalLayoutGroup.Get()) {
        group->CalculateLayoutInputHorizontal();
        group->CalculateLayoutInputVertical();
        group->SetLayoutHorizontal();
        group->SetLayoutVertical();
    }
    co_await platform::NextFrame(token);
    co_await FadeCanvasGroup(canvasGroup, 0, 1, kFadeDuration, token);
    co_await WaitGameSeconds(duration, token);
    co_await FadeCanvasGroup(canvasGroup, 1, 0, kFadeDuration, token);
    GetPlayer().Destroy(Owner());
}

}  // namespace Quorvel::Sdk::Account
