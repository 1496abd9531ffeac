/*
 * Keeps at most one spinning indicator per Loader and moves all work on it to the main thread. The
 * tasks share the state block, so they do not need the Loader itself. ShowIndicator creates the
 * view and starts its Spin routine; HideIndicator stops the routine, destroys the object and
 * resets the state.
 */
#include "sdk/account/ui/Loader.h"

#include <cmath>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/ui/RectTransform.h"
#include "sdk/account/ui/UiThread.h"
#include "sdk/account/ui/ViewLoader.h"

namespace Quorvel::Sdk::Account {

// Main thread only (every call goes through UiThread).
struct Loader::State {
    bool isLoaded = false;
    platform::ComponentRef<SDKUILoading> loadingUI;
};

Loader::Loader() : state_(std::make_shared<State>()) {}

bool Loader::IsLoaded() const {
    return state_->isLoaded;
}

void Loader::ShowIndicator() {
    UiThread::Run([state = state_] {
        if (!state->isLoaded) {
            state->loadingUI = InstantiateView<SDKUILoading>(kResource, kObjectName);
            // isLoaded is still false here, so the next ShowIndicator tries to create the view
            // again.
            if (!state->loadingUI)
                return;
            state->isLoaded = true;
        }
        if (SDKUILoading* loading = state->loadingUI.Get())
            loading->Show();
    });
}

void Loader::HideIndicator() {
    UiThread::Run([state = state_] {
        if (!state->isLoaded)
            return;
        if (SDKUILoading* loading = state->loadingUI.Get()) {
            loading->Hide();
            loading->GetPlayer().Destroy(loading->Owner());
        }
        state->loadingUI = {};
        state->isLoaded = false;
    });
}

void SDKUILoading::Awake() {
    Owner().SetActive(false);
}

void SDKUILoading::Show() {
    // A repeated Show keeps the routine already running and does not start another.
    if (isShow_)
        return;
    Owner().SetActive(true);
    spin_ = platform::Routine::Start(*this, [this](platform::CancellationToken token) { return Spin(token); });
    isShow_ = true;
}

void SDKUILoading::Hide() {
    spin_.Stop();
    isShow_ = false;
    Owner().SetActive(false);
}

platform::Task<void> SDKUILoading::Spin(platform::CancellationToken token) {
    auto& player = GetPlayer();
    // The loop has no exit of its own; it ends through the token when Hide stops the routine.
    for (;;) {
        co_await platform::NextFrame(token);
        if (auto* circle = circleView.Get()) {
            if (auto* rt = platform::ui::RectTransform::Of(circle->Owner())) {
                // Counter-clockwise is positive: clockwise turns down.
                const float turned = rt->localRotationZ -
                                     rotationSpeed * static_cast<float>(player.DeltaTimeMs() / 1000.0);
                // Keeps the angle between -360 and 360 without a visible jump. At 200 degrees per
                // second a 50 ms frame turns 10 degrees: from -355 to -365, stored as -5.
                rt->localRotationZ = std::fmod(turned, 360.0f);
            }
        }
    }
}

}  // namespace Quorvel::Sdk::Account
