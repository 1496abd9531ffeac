#pragma once
// The self-overhead monitor's feature as far as the spine calls it (the
// monitor's table joins it with its issue): its static entries do nothing while it is off.
#include <atomic>
#include <string>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerGUI : public AbsPerfAnalyzerFeature {
public:
    // One timing of `label`: `count` calls taking `ms` milliseconds.
    static void SetLog(const std::string& label, int count, float ms);
    // Whether the monitor collects self-timings now (any thread).
    static bool IsCollecting() { return isInit.load(std::memory_order_acquire); }
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void SetLogImpl(const std::string& /*label*/, int /*count*/, float /*ms*/) {}

private:
    static std::atomic<bool> isInit;   // set and cleared on the main thread
    static PerfAnalyzerGUI* instance;  // the running feature; main thread
};

}  // namespace Quorvel::Perf
