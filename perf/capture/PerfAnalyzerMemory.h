#pragma once
// The memory collector: eleven memory figures into every sample record
// (the device layer's, in MB, the game's Lua figure and the web figures as
// given), the peaks of the report period, the last device reading and its
// growth since the period's first sample, and the game's measurements of
// what a piece of its code consumed (UseMemoryLog).
//
// Threads: main thread; CheckMemoryData on the thread of the facade call
// (the game's main thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerMemory : public AbsPerfAnalyzerFeature {
public:
    static constexpr const char* M_PSS = "Pss";
    static constexpr const char* M_MANAGED = "Mono";

    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    // Measures the action's memory change while running; else just runs
    // it. The action's exception passes to the caller, nothing recorded.
    static void CheckMemoryData(const std::string& sign, const std::function<void()>& action);
    static void SetLuaMemory(std::int32_t value);
    // The measurements of the report period (empty while off).
    static std::vector<PerfAnalyzerProtoData::MemoryFuncList> FuncList();

    // Report-period figures, -1 until seen (main thread).
    static std::int32_t MaxUseMemory();
    static std::int32_t TotalPssMemory();
    static std::int32_t MaxUseManagedMemory();
    static std::int32_t MaxLuaMemory();
    static std::int32_t DiffMemory();
    static std::int32_t MaxJavaHeap();
    static std::int32_t MaxNativeHeap();
    static std::int32_t MaxWebTotalMemory();
    static std::int32_t MaxWebDynamicMemory();

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    std::int32_t UpdateMaxUseTotleMemory();
    void OnCheckMemoryData(const std::string& funcName, const std::function<void()>& action);
    void OnSetLuaMemory(std::int32_t value);

    std::vector<PerfAnalyzerProtoData::MemoryFuncList> funcList;
    std::int32_t startMemory = -1;
    std::int32_t luaMemory = 0;

    static std::atomic<bool> isInit;      // set and cleared on the main thread
    static PerfAnalyzerMemory* memory;    // the running feature; main thread
};

void RegisterMemoryFeature();

}  // namespace Quorvel::Perf
