/*
 * Answers the stored CPU usage and moves only the refresh time, once over 1 s has passed.
 */
#include "perf/capture/device/DeviceInfoWindowPC.h"

namespace Quorvel::Perf {

float DeviceInfoWindowPC::GetAppCpuUsage() {
    const float now = RealtimeSinceStartup();
    if (now - limitTime_ > 1.0f)
        limitTime_ = now;
    return cpuUsage_;
}

}  // namespace Quorvel::Perf
