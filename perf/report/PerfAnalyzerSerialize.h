#pragma once
// The report encoder's feature as far as the frame pipeline calls it (the
// encoding joins it with its issue): its static entry does nothing while
// it is off.
#include <atomic>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerSerialize : public AbsPerfAnalyzerFeature {
public:
    // Encodes one drained record (the draining thread, under the drain lock).
    static void FrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void FrameDataSerializeImpl(const PerfAnalyzerProtoData::FrameData& /*frame*/) {}

private:
    static std::atomic<bool> isInit;                      // set and cleared on the main thread
    static std::atomic<PerfAnalyzerSerialize*> instance;  // the running feature
};

}  // namespace Quorvel::Perf
