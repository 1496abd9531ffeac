/*
 * Shows compliance dialogs and runs a play-time countdown for script-side callers, reporting both
 * through CoreWrapper notifications. Handlers registered by name move dialogs and countdown
 * updates to the main thread, where a coroutine sleeps from one warning mark to the next and
 * finally posts that time is up. Handlers and coroutine share a State object that can outlive the
 * wrapper. Its generation number tells a coroutine that a newer countdown, or the wrapper's end,
 * has replaced it. Warning marks are process-wide settings with their own mutex.
 */
#include "host/android/ComplianceWrapper4Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "host/android/CoreWrapper.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/engine/Task.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIResource.h"

namespace host::android {

namespace {

constexpr const char* kTag = "[ZeltoSdkComplianceWrapper4Engine] ";

std::mutex settingsMutex;
std::optional<std::vector<int>> warningMarks;  // guarded by settingsMutex; unset: the defaults

// Runs `f` on the main thread: at once there, else at the next frame.
void OnMain(std::function<void()> f) {
    // Without a player the function is dropped silently, so the caller learns nothing of it.
    if (!platform::Player::HasCurrent())
        return;
    auto& player = platform::Player::Current();
    if (player.MainThread().IsMainThread())
        f();
    else
        player.MainThread().Post(std::move(f));
}

// A missing object or Text component is skipped, leaving the rest of the dialog usable.
void SetLabel(platform::GameObject& root, const char* path, const std::string& text) {
    if (auto* object = root.Find(path))
        if (auto* label = object->GetComponent<platform::ui::Text>())
            label->text = text;
}

}  // namespace

std::vector<int> ComplianceWrapperSettings::WarningMarks() {
    std::lock_guard lock(settingsMutex);
    // Unset and empty differ: unset gives 300 and 60 seconds, while an empty list gives no
    // warnings, only the final time-up.
    return warningMarks.value_or(std::vector<int>{300, 60});
}
void ComplianceWrapperSettings::SetWarningMarks(std::vector<int> marks) {
    std::lock_guard lock(settingsMutex);
    // A running countdown reads the marks again after each wait, so a change doesn't alter the
    // wait already under way.
    warningMarks = std::move(marks);
}
void ComplianceWrapperSettings::Reset() {
    std::lock_guard lock(settingsMutex);
    warningMarks.reset();
}

struct ComplianceWrapper4Engine::State {
    std::mutex mutex;  // guards the members below: GetCountdown may come from any thread
    bool running = false;
    int startSeconds = 0;
    double deadlineMs = 0;  // on IClock::RealtimeMs
    // Marks already announced. They survive a new countdown, so an update from the caller doesn't
    // repeat a warning; only ResetWarning4Compliance clears them.
    std::set<int> posted;
    // Raised by each update and by the destructor; a coroutine holding an older number ends
    // without posting.
    std::uint64_t generation = 0;
    // Main thread only.
    std::unique_ptr<platform::CancellationTokenSource> cancel;

    static double Now() { return static_cast<double>(platform::Player::Current().Clock().RealtimeMs()); }

    // The next mark to post and the time to wait for it (mark 0: time up).
    // Under mutex.
    std::pair<int, double> Next(const std::vector<int>& marks) const {
        // Picks the largest mark that is positive, below the start value, not yet posted and still
        // ahead. With marks 300 and 60 and a start of 400, the waits are 100 s to mark 300, 240 s
        // to mark 60 and 60 s to zero. A start of exactly 300 skips mark 300.
        const double remainingMs = deadlineMs - Now();
        int target = 0;
        for (int mark : marks) {
            if (mark > 0 && mark < startSeconds && !posted.count(mark) && mark * 1000.0 <= remainingMs)
                target = std::max(target, mark);
        }
        return {target, std::max(0.0, remainingMs - target * 1000.0)};
    }
};

namespace {

platform::Task<void> RunCountdown(std::shared_ptr<ComplianceWrapper4Engine::State> state, std::uint64_t generation,
                                  platform::CancellationToken token) {
    for (;;) {
        const auto marks = ComplianceWrapperSettings::WarningMarks();
        std::pair<int, double> next;
        {
            std::lock_guard lock(state->mutex);
            if (state->generation != generation || !state->running)
                co_return;
            next = state->Next(marks);
        }
        // The mutex is free during the wait, so updates and queries can go on. Rounding up keeps a
        // fraction of a millisecond from waking it before the mark.
        co_await platform::DelayRealtime(static_cast<std::int64_t>(std::ceil(next.second)), token);
        {
            // Checked again because an update or the destructor may have come during the wait.
            std::lock_guard lock(state->mutex);
            if (state->generation != generation || !state->running)
                co_return;
            // The mark is crossed now, even when the frame came late.
            if (next.first > 0)
                state->posted.insert(next.first);
            else
                state->running = false;
        }
        // Posted after the lock is released, so a receiver that asks for the countdown at once
        // doesn't block on the mutex.
        if (next.first > 0) {
            CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeLeft", std::to_string(next.first));
        } else {
            CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeUp");
            co_return;
        }
    }
}

void ShowDialog(const std::string& title, const std::string& content, const std::string& button,
                const std::string& key) {
    auto& player = platform::Player::Current();
    player.Log().Log(std::string(kTag) + "ShowComplianceDialog title=" + title + ", button=" + button +
                     ", key=" + key);
    std::shared_ptr<platform::GameObject> root;
    try {
        root = platform::ui::UIResource::Instantiate(ComplianceWrapper4Engine::kDialogResource);
    } catch (const std::exception& e) {
        player.Log().Error(std::string(kTag) + "dialog not shown: " + e.what());
        return;
    }
    root->SetName(ComplianceWrapper4Engine::kDialogName);
    SetLabel(*root, "Panel/Title", title);
    SetLabel(*root, "Panel/Content", content);
    SetLabel(*root, "Panel/OK/Label", button);
    auto* ok = root->Find("Panel/OK");
    auto* okButton = ok ? ok->GetComponent<platform::ui::Button>() : nullptr;
    // Without its button the dialog could never be dismissed, so it is destroyed again.
    if (!okButton) {
        player.Log().Error(std::string(kTag) + "dialog has no Panel/OK button");
        player.Destroy(*root);
        return;
    }
    // The listener keeps a weak reference and looks the object up on each press; a press after
    // destruction finds null and posts no second OnOk. The key travels with the notification,
    // telling the receiver which dialog was confirmed.
    platform::ObjectRef dialog(root.get());
    okButton->onClick.AddListener([dialog, key] {
        auto* object = dialog.Get();
        if (!object)
            return;  // pressed twice in one frame
        platform::Player::Current().Destroy(*object);
        CoreWrapper::Instance().PostNotification("SDK.Compliance.OnOk", key);
    });
}

}  // namespace

// Handlers capture the shared state, not `this`, so a function still queued for the main thread
// stays valid after the wrapper is gone.
ComplianceWrapper4Engine::ComplianceWrapper4Engine()
    : AndroidInstance(kComplianceWrapper4Engine), state_(std::make_shared<State>()) {
    auto state = state_;
    On("ShowComplianceDialog",
       [](const std::string& title, const std::string& content, const std::string& button, const std::string& key) {
           OnMain([=] { ShowDialog(title, content, button, key); });
       });
    On("UpdateCountdown4Compliance", [state](int seconds) {
        OnMain([state, seconds] {
            std::uint64_t generation = 0;
            {
                std::lock_guard lock(state->mutex);
                generation = ++state->generation;
                // A negative value stops the countdown. Zero counts as running: Next() yields mark
                // 0 with no wait, so time-up is posted.
                state->running = seconds >= 0;
                state->startSeconds = seconds;
                state->deadlineMs = State::Now() + seconds * 1000.0;
            }
            // Done outside the lock, since a coroutine woken by the cancel takes the same mutex.
            // The old source goes before a new one is made.
            if (state->cancel)
                state->cancel->Cancel();
            state->cancel.reset();
            if (seconds < 0)
                return;
            state->cancel = std::make_unique<platform::CancellationTokenSource>();
            platform::Spawn(RunCountdown(state, generation, state->cancel->Token()));
        });
    });
    On("ResetWarning4Compliance", [state] {
        std::lock_guard lock(state->mutex);
        // A wait under way isn't recomputed, and a mark already passed isn't posted again in this
        // countdown.
        state->posted.clear();
    });
    On("GetCountdown4Compliance", [state]() -> int {
        std::lock_guard lock(state->mutex);
        // The player check guards Now(), which reads the current player's clock.
        if (!state->running || !platform::Player::HasCurrent())
            return 0;
        // Whole seconds, rounded down: 59.9 s left gives 59. The cap keeps the conversion to int
        // in range.
        const double left = (state->deadlineMs - State::Now()) / 1000.0;
        return left <= 0 ? 0 : static_cast<int>(std::min(left, 2147483647.0));
    });
}

// Leaves the main-thread-only cancel source alone, as this may run on another thread.
ComplianceWrapper4Engine::~ComplianceWrapper4Engine() {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;  // a waiting countdown ends at its next wake
    state_->running = false;
}

// Each object the factory makes has its own countdown state.
void RegisterComplianceClasses() {
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        kComplianceWrapper4Engine, [] { return std::make_shared<ComplianceWrapper4Engine>(); });
}

}  // namespace host::android
