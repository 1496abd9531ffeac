/*
 * Runs the check action at a fixed interval from start until stop or destruction.
 */
#include "sdk/player_services/compliance/AntiAddictionHeartbeat.h"

namespace Quorvel::Sdk::Compliance {

void AntiAddictionHeartbeat::StartHeartbeat() {
    // A second task would overwrite task_, leaving the first one without a handle to cancel it.
    if (running)
        return;
    task_ = Owner().Repeat(
        [this] {
            if (auto action = OnCheckHeartbeatAction)  // a copy: the action may replace itself
                action();
        },
        Seconds, Seconds);
    running = true;
}

void AntiAddictionHeartbeat::StopHeartbeat() {
    if (task_)
        task_->Cancel();
    task_.reset();
    running = false;
}

void AntiAddictionHeartbeat::OnDestroy() { StopHeartbeat(); }

}  // namespace Quorvel::Sdk::Compliance
