#pragma once
// The CPU collector's feature as far as the frame pipeline calls it (the
// collector joins it with its issue): its static entry does nothing while
// it is off.
#include <atomic>
#include <string_view>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerCPU : public AbsPerfAnalyzerFeature {
public:
    // Builds the per-function list of a drained record's CPU part (the
    // draining thread, under the drain lock).
    static void RenderThreadSampleList(PerfAnalyzerProtoData::CpuFrameData& cpu);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    // The function timer's entries (main thread; nothing while off).
    static void OnBeginSample(std::string_view key);
    static void OnEndSample(std::string_view key);

protected:
    void OnInit() override;
    void OnClear() override;
    virtual void RenderThreadSampleListImpl(PerfAnalyzerProtoData::CpuFrameData& /*cpu*/) {}
    virtual void BeginSample(std::string_view /*key*/) {}
    virtual void EndSample(std::string_view /*key*/) {}

private:
    static std::atomic<bool> isInit;                // set and cleared on the main thread
    static std::atomic<PerfAnalyzerCPU*> instance;  // the running feature
};

}  // namespace Quorvel::Perf
