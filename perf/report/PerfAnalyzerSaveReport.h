#pragma once
// Report saving's feature as far as the spine calls it (saving itself joins
// it with its issue): its static entries do nothing while it is off.
#include <atomic>
#include <string>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerSaveReport : public AbsPerfAnalyzerFeature {
public:
    // Saves the running report period (isAuto: a scene change's save).
    static void OnSaveReport(bool isAuto);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void SaveReportImpl(bool /*isAuto*/) {}

private:
    static std::atomic<bool> isInit;          // set and cleared on the main thread
    static PerfAnalyzerSaveReport* instance;  // the running feature; main thread
};

}  // namespace Quorvel::Perf
