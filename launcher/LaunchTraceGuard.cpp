/*
 * Forwards Update to the recorder's TickTimeout, and does nothing until Init has supplied one.
 */
#include "launcher/LaunchTraceGuard.h"

#include "launcher/LaunchTraceRecorder.h"

namespace Quorvel::Launcher {

void LaunchTraceGuard::Update() {
    if (recorder != nullptr) {
        recorder->TickTimeout();
    }
}

}  // namespace Quorvel::Launcher
