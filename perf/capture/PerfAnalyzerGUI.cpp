#include "perf/capture/PerfAnalyzerGUI.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerGUI::isInit{false};
PerfAnalyzerGUI* PerfAnalyzerGUI::instance = nullptr;

void PerfAnalyzerGUI::OnInit() {
    instance = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerGUI::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance = nullptr;
}

void PerfAnalyzerGUI::SetLog(const std::string& label, int count, float ms) {
    if (!IsInit() || !instance)
        return;
    instance->SetLogImpl(label, count, ms);
}

}  // namespace Quorvel::Perf
