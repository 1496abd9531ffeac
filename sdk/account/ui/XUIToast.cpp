/*
 * Plays the public toast: Show and ShowWarning differ only in the icon flag they pass to Start,
 * which fills the view and runs Sequence as a routine. That waits a frame, fades in, holds, fades
 * out and destroys the owner.
 */
#include "sdk/account/ui/XUIToast.h"

#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "sdk/account/ui/ToastFade.h"

namespace Quorvel::Sdk::Account {

void XUIToast::Awake() {
    SetAlpha(canvasGroup, 0);
}

void XUIToast::Show(const std::string& text, float duration) {
    Start(text, duration, false);
}

void XUIToast::ShowWarning(const std::string& text, float duration) {
    Start(text, duration, true);
}

void XUIToast::Start(const std::string& text, float duration, bool warning) {
    if (auto* l = label.Get())
        l->text = text;
    // Set both ways, so a plain Show on a toast that had shown a warning hides the icon again.
    if (auto* icon = warningIcon.Get())
        icon->SetActive(warning);
    // The old run stops before the opacity is cleared; left running, it would write the same
    // opacity and destroy the object during the new show.
    sequence_.Stop();
    SetAlpha(canvasGroup, 0);
    sequence_ = platform::Routine::Start(
        *this, [this, duration](platform::CancellationToken token) { return Sequence(duration, token); });
}

platform::Task<void> XUIToast::Sequence(float duration, platform::CancellationToken token) {
    co_await platform::NextFrame(token);
    co_await FadeCanvasGroup(canvasGroup, 0, 1, kFadeDuration, token);
    co_await WaitGameSeconds(duration, token);
    co_await FadeCanvasGroup(canvasGroup, 1, 0, kFadeDuration, token);
    GetPlayer().Destroy(Owner());
}

}  // namespace Quorvel::Sdk::Account
