/*
 * Keeps the tags of the current report period: the static entry finds the running instance and
 * appends to its list, while the last tag sits in a static beside it. OnInit publishes the
 * instance and then the flag; OnClear lowers the flag first, so that the entry and ReportList turn
 * callers away before the pointer goes.
 */
#include "perf/report/PerfAnalyzerReportSign.h"

#include "perf/PerfAnalyzer.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerReportSign::isInit{false};
std::mutex PerfAnalyzerReportSign::signLock;
PerfAnalyzerReportSign* PerfAnalyzerReportSign::report = nullptr;
std::string PerfAnalyzerReportSign::reportSign;

namespace {
constexpr const char* kEmptySign = "Empty";
}

void PerfAnalyzerReportSign::OnSetReportSign(const std::string& sign) {
    if (!IsInit())
        return;
    // The lock ends before the call because SetReportSign takes the same non-recursive mutex;
    // calling it inside the block would deadlock.
    PerfAnalyzerReportSign* running = nullptr;
    {
        std::lock_guard lock(signLock);
        running = report;
    }
    if (running)
        running->SetReportSign(sign);
}

void PerfAnalyzerReportSign::SetReportSign(const std::string& sign) {
    const bool refused = sign.find('-') != std::string::npos;
    if (refused && platform::Player::HasCurrent())
        platform::Player::Current().Log().Error("不用使用 \"-\" 作为 reportSign,");
    // Both branches yield a std::string value, so tag is bound to a temporary that lives to the
    // end of the function. A sign of "a-b" is stored as "Empty".
    const std::string& tag = refused ? std::string(kEmptySign) : sign;
    std::lock_guard lock(signLock);
    reportSign = tag;
    reportList.push_back(tag);
}

std::string PerfAnalyzerReportSign::ReportSign() {
    std::lock_guard lock(signLock);
    return reportSign;
}

std::vector<std::string> PerfAnalyzerReportSign::ReportList() {
    std::lock_guard lock(signLock);
    if (!IsInit() || !report)
        return {};
    return report->reportList;
}

void PerfAnalyzerReportSign::OnReStart() {
    std::lock_guard lock(signLock);
    reportSign.clear();
    reportList.clear();
}

void PerfAnalyzerReportSign::OnInit() {
    // Takes signLock itself, so it has to run before the block below locks it.
    OnReStart();
    {
        std::lock_guard lock(signLock);
        report = this;
    }
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerReportSign::OnClear() {
    isInit.store(false, std::memory_order_release);
    std::lock_guard lock(signLock);
    if (report == this)
        report = nullptr;
}

void RegisterReportSignFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerReportSign",
                                  [] { return std::make_shared<PerfAnalyzerReportSign>(); });
}

}  // namespace Quorvel::Perf
