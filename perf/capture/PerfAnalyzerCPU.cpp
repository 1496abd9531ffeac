/*
 * Forwards static calls to the virtual hooks of the running collector, and drops them while the
 * flag is down or no instance is set.
 */
#include "perf/capture/PerfAnalyzerCPU.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerCPU::isInit{false};
std::atomic<PerfAnalyzerCPU*> PerfAnalyzerCPU::instance{nullptr};

// The pointer is stored before the flag, so a thread that sees the flag raised also sees the
// instance.
void PerfAnalyzerCPU::OnInit() {
    instance.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerCPU::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance.store(nullptr, std::memory_order_release);
}

void PerfAnalyzerCPU::OnBeginSample(std::string_view key) {
    if (!IsInit())
        return;
    // OnClear may run between the two loads, so the pointer needs its own null check.
    if (auto* self = instance.load(std::memory_order_acquire))
        self->BeginSample(key);
}

void PerfAnalyzerCPU::OnEndSample(std::string_view key) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->EndSample(key);
}

void PerfAnalyzerCPU::RenderThreadSampleList(PerfAnalyzerProtoData::CpuFrameData& cpu) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->RenderThreadSampleListImpl(cpu);
}

}  // namespace Quorvel::Perf
