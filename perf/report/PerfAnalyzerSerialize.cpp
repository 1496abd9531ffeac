#include "perf/report/PerfAnalyzerSerialize.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerSerialize::isInit{false};
std::atomic<PerfAnalyzerSerialize*> PerfAnalyzerSerialize::instance{nullptr};

void PerfAnalyzerSerialize::OnInit() {
    instance.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerSerialize::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance.store(nullptr, std::memory_order_release);
}

void PerfAnalyzerSerialize::FrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->FrameDataSerializeImpl(frame);
}

}  // namespace Quorvel::Perf
