#include "perf/capture/PerfAnalyzerFrame.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerFrame::isInit{false};
PerfAnalyzerFrame* PerfAnalyzerFrame::instance = nullptr;

void PerfAnalyzerFrame::OnInit() {
    instance = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerFrame::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance = nullptr;
}

void PerfAnalyzerFrame::SendFrameData() {
    if (!IsInit() || !instance)
        return;
    instance->SendFrameDataImpl();
}

void PerfAnalyzerFrame::OnUseMainThread() {
    if (!IsInit() || !instance)
        return;
    instance->UseMainThreadImpl();
}

}  // namespace Quorvel::Perf
