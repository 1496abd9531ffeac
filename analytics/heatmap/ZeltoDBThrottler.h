#pragma once
// The component on the persistent scene object "ZeltoDB_Throttler" that
// runs the throttle waits as its routines. Instance makes the object when
// none is alive (also after the previous one was destroyed). Main thread.
#include <functional>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"

namespace Quorvel::Analytics {

class ZeltoDBThrottler final : public platform::Component {
public:
    static constexpr const char* kObjectName = "ZeltoDB_Throttler";

    static ZeltoDBThrottler& Instance();
    // Runs `task` as a routine of the instance; its handle.
    static platform::Routine Start(
        const std::function<platform::Task<void>(platform::CancellationToken)>& task);
};

}  // namespace Quorvel::Analytics
