#include "perf/report/PerfAnalyzerScreenShot.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerScreenShot::isInit{false};
PerfAnalyzerScreenShot* PerfAnalyzerScreenShot::instance = nullptr;

void PerfAnalyzerScreenShot::OnInit() {
    instance = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerScreenShot::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance = nullptr;
}

void PerfAnalyzerScreenShot::OnScreenShot() {
    if (IsInit() && instance)
        instance->ScreenShot();
}

}  // namespace Quorvel::Perf
