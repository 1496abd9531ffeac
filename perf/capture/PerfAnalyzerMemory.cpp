/*
 * Samples memory figures from DeviceInfoManager on each changed frame, hands them to
 * PerfAnalyzerFrame as one record and keeps the period's peaks. The peaks sit in gPeaks, outside
 * the object, so the getters work without a running feature. The start value, the Lua figure and
 * the function list belong to the instance that the static calls reach through the memory pointer.
 * OnReStart resets both groups and also serves OnInit and OnClear. Apart from the atomic isInit,
 * this state has no locking and belongs to the main thread.
 */
#include "perf/capture/PerfAnalyzerMemory.h"

#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/device/DeviceInfoManager.h"

namespace Quorvel::Perf {
namespace {

// Report period; main thread.
struct Peaks {
    // -1 means no reading yet. Two fields are not peaks: totalPssMemory is the latest reading and
    // diffMemory the growth since the period's first sample.
    std::int32_t maxUseMemory = -1, totalPssMemory = -1, maxUseManagedMemory = -1,
                 maxLuaMemory = -1, diffMemory = -1, maxJavaHeap = -1, maxNativeHeap = -1,
                 maxWebTotalMemory = -1, maxWebDynamicMemory = -1;
};
Peaks gPeaks;

// From -1, readings of 120, 90 and 150 leave the peak at 120, 120 and 150.
void Raise(std::int32_t& peak, std::int32_t value) {
    if (peak == -1 || peak < value)
        peak = value;
}

}  // namespace

std::atomic<bool> PerfAnalyzerMemory::isInit{false};
PerfAnalyzerMemory* PerfAnalyzerMemory::memory = nullptr;

void PerfAnalyzerMemory::OnInit() {
    memory = this;
    isInit.store(true, std::memory_order_release);
    funcList.reserve(50);
    OnReStart();
}

void PerfAnalyzerMemory::OnStart() {
    const auto throttle = DeviceInfoManager::GetMemoryInfoThrottleTime();
    // The line goes through the key-event feature and is lost unless that one is already
    // initialised.
    if (throttle > 0)
        PerfAnalyzerKeyEventMessage::OnSetCustomLog("Graphics 内存获取延迟 :" +
                                                    std::to_string(throttle));
}

void PerfAnalyzerMemory::OnReStart() {
    gPeaks = {};
    startMemory = -1;
    luaMemory = 0;
    funcList.clear();
    // Gives TotalPssMemory a value before the first sample. The start value and maxUseMemory stay
    // at -1 until UpdateMaxUseTotleMemory runs.
    gPeaks.totalPssMemory = DeviceInfoManager::GetDeviceUseMemorySync();
}

void PerfAnalyzerMemory::OnClear() {
    // This reads the device once more, so after a clear TotalPssMemory returns that reading while
    // the peaks are back at -1.
    OnReStart();
    if (memory == this)
        memory = nullptr;
    isInit.store(false, std::memory_order_release);
}

// Readings of 500, 480 and 530 give a start value of 500, differences of 0, 0 and 30, and a
// maximum of 530: a drop below the start is reported as 0, not as a negative number.
std::int32_t PerfAnalyzerMemory::UpdateMaxUseTotleMemory() {
    gPeaks.totalPssMemory = DeviceInfoManager::GetDeviceUseMemory();
    if (gPeaks.maxUseMemory == -1 || gPeaks.maxUseMemory < gPeaks.totalPssMemory)
        gPeaks.maxUseMemory = gPeaks.totalPssMemory;
    if (startMemory == -1)
        startMemory = gPeaks.totalPssMemory;
    const auto diff = gPeaks.totalPssMemory - startMemory;
    gPeaks.diffMemory = diff > 0 ? diff : 0;
    return gPeaks.totalPssMemory;
}

void PerfAnalyzerMemory::OnUpdate(bool isChangeFrame) {
    if (!isChangeFrame)
        return;
    UpdateMaxUseTotleMemory();
    PerfAnalyzerProtoData::MemoryFrameData data;
    data.managedHeapSize = DeviceInfoManager::GetManagedHeapSizeLong();
    data.managedUsedSize = DeviceInfoManager::GetManagedUsedSizeLong();
    data.graphicsMemory = DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver();
    data.totalAllocatedMemory = DeviceInfoManager::GetTotalAllocatedMemoryLong();
    data.totalReservedMemory = DeviceInfoManager::GetTotalReservedMemoryLong();
    data.frameDeviceMemory = UpdateMaxUseTotleMemory();
    data.nativeHeap = DeviceInfoManager::GetNativeHeap();
    data.javaHeap = DeviceInfoManager::GetJavaHeap();
    data.webDynamicMemory = DeviceInfoManager::GetWebDynamicMemory();
    data.webTotalMemor = DeviceInfoManager::GetWebTotalMemor();
    // The last value pushed through SetLuaMemory; it repeats in each sample until another arrives.
    data.luaMemory = luaMemory;
    Raise(gPeaks.maxUseManagedMemory, data.managedHeapSize);
    Raise(gPeaks.maxNativeHeap, data.nativeHeap);
    Raise(gPeaks.maxJavaHeap, data.javaHeap);
    Raise(gPeaks.maxWebTotalMemory, data.webTotalMemor);
    Raise(gPeaks.maxWebDynamicMemory, data.webDynamicMemory);
    PerfAnalyzerFrame::SetMemoryFrameData(data);
}

void PerfAnalyzerMemory::OnSetLuaMemory(std::int32_t value) {
    // The peak follows each push, not each sample: pushes of 80, 200 and 90 between two samples
    // put 90 in the record but 200 in the peak.
    luaMemory = value;
    if (gPeaks.maxLuaMemory < value)
        gPeaks.maxLuaMemory = value;
}

void PerfAnalyzerMemory::OnCheckMemoryData(const std::string& funcName,
                                           const std::function<void()>& action) {
    // The managed readings sit closest to the action, so managed memory used by the device
    // readings stays out of their difference.
    const auto pssBefore = DeviceInfoManager::GetDeviceUseMemorySync();
    const auto managedBefore = DeviceInfoManager::GetManagedUsedSizeLong();
    if (action)
        action();
    const auto managedAfter = DeviceInfoManager::GetManagedUsedSizeLong();
    const auto pssAfter = DeviceInfoManager::GetDeviceUseMemorySync();
    // Differences keep their sign: 300 before and 280 after give -20. If the action throws, no
    // entry is added. The list grows until the next restart.
    funcList.push_back({PerfAnalyzer::FrameIndex(),
                        funcName,
                        {{M_PSS, pssAfter - pssBefore}, {M_MANAGED, managedAfter - managedBefore}}});
}

// A non-empty action runs exactly once whether or not the feature is active, so callers can wrap
// real work in it.
void PerfAnalyzerMemory::CheckMemoryData(const std::string& sign,
                                         const std::function<void()>& action) {
    if (IsInit() && memory) {
        memory->OnCheckMemoryData(sign, action);
    } else if (action) {
        action();
    }
}

void PerfAnalyzerMemory::SetLuaMemory(std::int32_t value) {
    if (IsInit() && memory)
        memory->OnSetLuaMemory(value);
}

std::vector<PerfAnalyzerProtoData::MemoryFuncList> PerfAnalyzerMemory::FuncList() {
    // Returns a copy, which stays valid when a restart empties the list.
    if (IsInit() && memory)
        return memory->funcList;
    return {};
}

// None of these getters tests IsInit; callers must expect -1 for a figure not yet measured in this
// period.
std::int32_t PerfAnalyzerMemory::MaxUseMemory() { return gPeaks.maxUseMemory; }
std::int32_t PerfAnalyzerMemory::TotalPssMemory() { return gPeaks.totalPssMemory; }
std::int32_t PerfAnalyzerMemory::MaxUseManagedMemory() { return gPeaks.maxUseManagedMemory; }
std::int32_t PerfAnalyzerMemory::MaxLuaMemory() { return gPeaks.maxLuaMemory; }
std::int32_t PerfAnalyzerMemory::DiffMemory() { return gPeaks.diffMemory; }
std::int32_t PerfAnalyzerMemory::MaxJavaHeap() { return gPeaks.maxJavaHeap; }
std::int32_t PerfAnalyzerMemory::MaxNativeHeap() { return gPeaks.maxNativeHeap; }
std::int32_t PerfAnalyzerMemory::MaxWebTotalMemory() { return gPeaks.maxWebTotalMemory; }
std::int32_t PerfAnalyzerMemory::MaxWebDynamicMemory() { return gPeaks.maxWebDynamicMemory; }

void RegisterMemoryFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerMemory",
                                  [] { return std::make_shared<PerfAnalyzerMemory>(); });
}

}  // namespace Quorvel::Perf
