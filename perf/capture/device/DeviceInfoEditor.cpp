/*
 * Measures the process's CPU share between two readings of processor time and time of day.
 * GetAppCpuUsage limits how often that happens, GetCPUUsage works out the share, and
 * CPUMonitorInit takes the first pair of readings.
 */
#include "perf/capture/device/DeviceInfoEditor.h"

#include <time.h>
#include <unistd.h>

#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

std::int64_t ProcessorTimeMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

float DeviceInfoEditor::RealtimeSinceStartup() {
    return static_cast<float>(Engine().Clock().RealtimeMs()) / 1000.0f;
}

float DeviceInfoEditor::GetAppCpuUsage() {
    const float now = RealtimeSinceStartup();
    if (now - limitTime_ > 1.0f) {
        cpuUsage_ = GetCPUUsage();
        limitTime_ = now;
    }
    return cpuUsage_;
}

float DeviceInfoEditor::GetCPUUsage() {
    if (currentProcess_ == 0)
        CPUMonitorInit();
    const std::int64_t processor = ProcessorTimeMs() - prevTotalProcessorTime_;
    const std::int64_t now = Engine().Clock().UtcNowMs();
    const std::int64_t wall = now - prevTimeStamp_;
    // A time of day that stood still or went back would divide by zero or turn the sign. The
    // previous readings stay, so the next measurement spans the longer time.
    if (wall <= 0)
        return cpuUsage_;
    // 500 ms of processor time in 1000 ms on 4 processors is 500 / 4000, or 12.5 percent.
    const float usage = static_cast<float>(processor) /
                        (static_cast<float>(wall) * static_cast<float>(Engine().Facts().processorCount)) *
                        100.0f;
    if (usage <= 0)
        return cpuUsage_;
    prevTotalProcessorTime_ += processor;
    prevTimeStamp_ = now;
    return usage;
}

void DeviceInfoEditor::CPUMonitorInit() {
    currentProcess_ = static_cast<std::int32_t>(getpid());
    prevTotalProcessorTime_ = ProcessorTimeMs();
    prevTimeStamp_ = Engine().Clock().UtcNowMs();
}

std::string DeviceInfoEditor::GetAppVersionCode() {
    return Engine().Facts().appVersion + "()";
}

}  // namespace Quorvel::Perf
