#pragma once
// Report tags: free texts the game sets for the report period (the facade's
// SetReportSign), kept in order with duplicates; the report data carries
// every tag of the period and the meta header the last one. A text with
// "-" becomes "Empty" (one error line). Each restart empties both; Clear
// keeps them.
//
// Threads: tags are set on the main thread; the getters run there and on
// the logic thread (the sync files). The list and the last tag are guarded
// by signLock, a leaf lock (nothing else is taken under it); the getters
// hand out copies taken under it.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerReportSign : public AbsPerfAnalyzerFeature {
public:
    // While the feature runs, SetReportSign; otherwise the tag is dropped.
    static void OnSetReportSign(const std::string& sign);
    void SetReportSign(const std::string& sign);

    // The last tag of the period ("" when none).
    static std::string ReportSign();
    // The period's tags in the order set; empty while the feature is off.
    static std::vector<std::string> ReportList();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;

private:
    std::vector<std::string> reportList;  // under signLock

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    // Guards report, reportSign and the running instance's reportList.
    static std::mutex signLock;
    static PerfAnalyzerReportSign* report;  // the running feature
    static std::string reportSign;
};

void RegisterReportSignFeature();

}  // namespace Quorvel::Perf
