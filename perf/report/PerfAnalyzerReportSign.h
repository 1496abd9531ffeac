#pragma once
// The report tags' feature as far as the spine calls it (the tags join it
// with their issue): its static entries do nothing while it is off.
#include <atomic>
#include <string>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerReportSign : public AbsPerfAnalyzerFeature {
public:
    static void OnSetReportSign(const std::string& sign);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void SetReportSignImpl(const std::string& /*sign*/) {}

private:
    static std::atomic<bool> isInit;          // set and cleared on the main thread
    static PerfAnalyzerReportSign* instance;  // the running feature; main thread
};

}  // namespace Quorvel::Perf
