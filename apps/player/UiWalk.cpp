/*
 * Runs a list of UI steps, driven by one Tick per frame. Tick starts the current step, and RunStep
 * carries it out or reports that it still waits; steps that need no waiting follow each other
 * within the same Tick. A failure stops the walk for good and leaves next_ on the failing step.
 */
#include <algorithm>
#include <chrono>

#include "apps/player/UiWalk.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

namespace player {
namespace {

// The steady clock has no meaningful zero but never jumps back, so these values serve only for
// comparing with each other.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

UiWalk::UiWalk(std::vector<WalkStep> steps, std::function<void(const std::string&)> shot,
               std::function<void(const std::string&)> log)
    : steps_(std::move(steps)), shot_(std::move(shot)), log_(std::move(log)) {}

std::string UiWalk::Status() const {
    if (failed_)
        return error_;
    if (next_ >= steps_.size())
        return "finished (" + std::to_string(steps_.size()) + " steps)";
    return "unfinished at step " + std::to_string(next_ + 1) + " (" + steps_[next_].Describe() + ")";
}

// Reads the current step, so next_ must still be inside the list.
void UiWalk::Fail(const std::string& why) {
    failed_ = true;
    error_ = "step " + std::to_string(next_ + 1) + " (" + steps_[next_].Describe() + "): " + why;
}

void UiWalk::Tick() {
    while (!failed_ && next_ < steps_.size()) {
        const WalkStep& step = steps_[next_];
        if (!started_) {
            started_ = true;
            waitedFrames_ = 0;
            log_("[walk] step " + std::to_string(next_ + 1) + ": " + step.Describe());
            if (step.kind == "advance")
                advanceUntilMs_ = SteadyMs() + step.ms;
        }
        if (!RunStep(step))
            return;
        // A failed step also returns true from RunStep; leaving before the increment keeps next_
        // on it.
        if (failed_)
            return;
        ++next_;
        started_ = false;
    }
}

bool UiWalk::RunStep(const WalkStep& step) {
    using platform::ui::UiDriver;
    std::string error;
    if (step.kind == "wait") {
        const auto* object = UiDriver::Find(step.argument);
        if (object && UiDriver::IsVisible(*object))
            return true;
        // With a limit of 600, the 601st look that finds nothing fails the step. The return below
        // is false while waiting and true after a failure.
        if (++waitedFrames_ > step.frames)
            Fail("not visible within " + std::to_string(step.frames) + " frames");
        return failed_;
    }
    if (step.kind == "advance")
        return SteadyMs() >= advanceUntilMs_;
    if (step.kind == "click" || step.kind == "toggle") {
        if (!UiDriver::Click(step.argument, &error))
            Fail(error);
    } else if (step.kind == "type") {
        UiDriver::Type(step.argument);
    } else if (step.kind == "focus") {
        if (!UiDriver::Focus(step.argument, &error))
            Fail(error);
    } else if (step.kind == "blur") {
        UiDriver::Blur();
    } else if (step.kind == "tap") {
        UiDriver::ClickAt({step.x, step.y});
    } else if (step.kind == "orientation") {
        platform::ui::Screen::SetOrientation(*platform::ui::ParseScreenOrientation(step.argument));
    } else if (step.kind == "link") {
        if (!UiDriver::ClickLink(step.argument, &error))
            Fail(error);
    } else if (step.kind == "shot") {
        // Done once the next frame, which draws it, has run.
        if (waitedFrames_++ == 0) {
            shot_(step.argument);
            return false;
        }
    } else if (step.kind == "expect") {
        // Checked once, against whole labels, with no retry: text that appears later needs a wait
        // step first.
        const auto texts = UiDriver::VisibleTexts();
        if (std::find(texts.begin(), texts.end(), step.argument) == texts.end())
            Fail("no visible label shows the expected text");
    }
    return true;
}

}  // namespace player
