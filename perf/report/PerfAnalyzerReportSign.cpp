#include "perf/report/PerfAnalyzerReportSign.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerReportSign::isInit{false};
PerfAnalyzerReportSign* PerfAnalyzerReportSign::instance = nullptr;

void PerfAnalyzerReportSign::OnInit() {
    instance = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerReportSign::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance = nullptr;
}

void PerfAnalyzerReportSign::OnSetReportSign(const std::string& sign) {
    if (!IsInit() || !instance)
        return;
    instance->SetReportSignImpl(sign);
}

}  // namespace Quorvel::Perf
