#pragma once
// The screenshot feature as far as the log capture and the facade call it
// (the capture and its upload join it with their issue): its static entry
// does nothing while it is off.
#include <atomic>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerScreenShot : public AbsPerfAnalyzerFeature {
public:
    // A shot at the end of the frame (main thread).
    static void OnScreenShot();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void ScreenShot() {}

private:
    static std::atomic<bool> isInit;          // set and cleared on the main thread
    static PerfAnalyzerScreenShot* instance;  // the running feature; main thread
};

}  // namespace Quorvel::Perf
