#include "perf/report/PerfAnalyzerSaveReport.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerSaveReport::isInit{false};
PerfAnalyzerSaveReport* PerfAnalyzerSaveReport::instance = nullptr;

void PerfAnalyzerSaveReport::OnInit() {
    instance = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerSaveReport::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance = nullptr;
}

void PerfAnalyzerSaveReport::OnSaveReport(bool isAuto) {
    if (!IsInit() || !instance)
        return;
    instance->SaveReportImpl(isAuto);
}

}  // namespace Quorvel::Perf
