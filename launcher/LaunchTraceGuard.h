#pragma once
// Checks a recorder for a stage time-out once per frame.
#include "platform/engine/Scene.h"

namespace Quorvel::Launcher {

class LaunchTraceRecorder;

class LaunchTraceGuard : public platform::Component {
public:
    // The recorder to watch; not owned, it must outlive the guard (the boot
    // owns both on the same object).
    void Init(LaunchTraceRecorder* value) { recorder = value; }
    void Update() override;

private:
    LaunchTraceRecorder* recorder = nullptr;
};

}  // namespace Quorvel::Launcher
