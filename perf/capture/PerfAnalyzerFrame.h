#pragma once
// The frame pipeline's feature as far as the spine calls it (the record
// assembly and the logic thread join it with their issue): its static entries do nothing while it
// is off.
#include <atomic>
#include <string>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerFrame : public AbsPerfAnalyzerFeature {
public:
    // Hands the record of the sample just closed to the logic work.
    static void SendFrameData();
    // Moves the logic work onto the host's 100 ms main-thread task.
    static void OnUseMainThread();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void SendFrameDataImpl() {}
    virtual void UseMainThreadImpl() {}

private:
    static std::atomic<bool> isInit;     // set and cleared on the main thread
    static PerfAnalyzerFrame* instance;  // the running feature; main thread
};

}  // namespace Quorvel::Perf
