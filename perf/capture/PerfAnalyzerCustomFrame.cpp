/*
 * Keeps the largest value reported under each recorder code during a sample and hands the results
 * on as one list when the sample changes. SetCustomRecorder finds or creates the record of a code;
 * ChangeCustomRecorderList copies the records into a pooled list, sets them back to 0 and gives
 * the list to PerfAnalyzerFrame. A restart forgets the codes but keeps the storage of the records.
 */
#include "perf/capture/PerfAnalyzerCustomFrame.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"

namespace Quorvel::Perf {

using CustomFrameData = PerfAnalyzerProtoData::CustomFrameData;

std::atomic<bool> PerfAnalyzerCustomFrame::isInit{false};
PerfAnalyzerCustomFrame* PerfAnalyzerCustomFrame::customFrame = nullptr;

namespace {

constexpr std::size_t kListCapacity = 10;

struct ListPool {
    std::mutex mutex;  // guards lists; main thread takes, the draining thread returns
    std::vector<CustomFrameListPool::List> lists;
};
ListPool& TheListPool() {
    static ListPool pool;
    return pool;
}

std::vector<CustomFrameData>& TheDataPool() {  // main thread
    static std::vector<CustomFrameData> pool;
    return pool;
}

const std::string& MonitorLabel() {
    static const std::string label = "FPSCustomRecorder";
    return label;
}

}  // namespace

CustomFrameListPool::List CustomFrameListPool::Get() {
    auto& pool = TheListPool();
    {
        std::lock_guard lock(pool.mutex);
        if (!pool.lists.empty()) {
            List list = std::move(pool.lists.back());
            pool.lists.pop_back();
            return list;
        }
    }
    List list;
    list.reserve(kListCapacity);
    return list;
}

void CustomFrameListPool::Recycle(List&& list) {
    if (list.capacity() == 0)
        return;
    auto& pool = TheListPool();
    std::lock_guard lock(pool.mutex);
    pool.lists.push_back(std::move(list));
}

void CustomFrameListPool::Clear() {
    // Locals are destroyed in reverse order, so this must stay declared before the lock for the
    // lock to be released first.
    std::vector<List> dropped;  // freed outside the lock
    auto& pool = TheListPool();
    std::lock_guard lock(pool.mutex);
    dropped.swap(pool.lists);
}

std::size_t CustomFrameListPool::Size() {
    auto& pool = TheListPool();
    std::lock_guard lock(pool.mutex);
    return pool.lists.size();
}

CustomFrameData CustomFrameDataPool::Get() {
    auto& pool = TheDataPool();
    if (pool.empty())
        return {};
    CustomFrameData data = std::move(pool.back());
    pool.pop_back();
    return data;
}

void CustomFrameDataPool::Recycle(CustomFrameData&& data) {
    TheDataPool().push_back(std::move(data));
}

void CustomFrameDataPool::Clear() {
    // Swapping with a temporary also releases the storage of the vector, which clear() would keep.
    std::vector<CustomFrameData>().swap(TheDataPool());
}

std::size_t CustomFrameDataPool::Size() {
    return TheDataPool().size();
}

void PerfAnalyzerCustomFrame::OnSetCustomRecorder(std::int32_t hashCode, float value) {
    if (IsInit() && customFrame)
        customFrame->SetCustomRecorder(hashCode, value);
}

void PerfAnalyzerCustomFrame::SetCustomRecorder(std::int32_t hashCode, float value) {
    const bool timed = PerfAnalyzerGUI::IsCollecting();  // the clock only while it collects
    const double t0 = timed ? PerfAnalyzer::RealtimeSinceStartup() : 0.0;
    ++customRecorderCount;
    auto& recorder = GetCustomRecorder(hashCode);
    // The maximum starts from 0: reports of 3, 8 and 5 leave 8, and a negative value leaves 0
    // although the call is counted.
    if (value > recorder.useTime)
        recorder.useTime = value;
    if (timed)
        customRecorderTime += static_cast<float>(PerfAnalyzer::RealtimeSinceStartup() - t0);
}

// The index is sorted by code while the records stay in order of arrival: code 40 and then code 7
// give records 0 and 1 and the index (7, 1), (40, 0). The returned reference holds only until the
// next new code, since adding a record may move the others.
PerfAnalyzerCustomFrame::CustomRecorder& PerfAnalyzerCustomFrame::GetCustomRecorder(
    std::int32_t hashCode) {
    const auto it = std::lower_bound(
        recorderIndex.begin(), recorderIndex.end(), hashCode,
        [](const std::pair<std::int32_t, std::size_t>& e, std::int32_t code) { return e.first < code; });
    if (it != recorderIndex.end() && it->first == hashCode)
        return coustomRcorderData[it->second];
    recorderIndex.insert(it, {hashCode, liveRecorders});
    // Records left from earlier periods are taken again first; the table grows only when all of
    // them are live.
    if (liveRecorders == coustomRcorderData.size())
        coustomRcorderData.emplace_back();
    auto& recorder = coustomRcorderData[liveRecorders++];
    recorder.hashCode = hashCode;
    recorder.useTime = 0;
    recorder.name.clear();  // keeps its capacity
    return recorder;
}

void PerfAnalyzerCustomFrame::OnUpdate(bool isChangeFrame) {
    ShowCheckGUIInfo();
    if (isChangeFrame)
        ChangeCustomRecorderList();
}

void PerfAnalyzerCustomFrame::ShowCheckGUIInfo() {
    PerfAnalyzerGUI::SetLog(MonitorLabel(), customRecorderCount, customRecorderTime * 1000.0f);
    customRecorderCount = 0;
    customRecorderTime = 0;
}

void PerfAnalyzerCustomFrame::ChangeCustomRecorderList() {
    auto list = CustomFrameListPool::Get();
    std::size_t i = 0;
    for (std::size_t r = 0; r < liveRecorders; ++r) {
        auto& recorder = coustomRcorderData[r];
        // i counts the entries written so far. With 3 recorders, a pooled list of 5 has its first
        // 3 entries overwritten and the other 2 moved to the entry pool below; a shorter list is
        // topped up from that pool.
        if (i == list.size())
            list.push_back(CustomFrameDataPool::Get());
        auto& entry = list[i++];
        if (recorder.name.empty())
            PerfAnalyzerKey::AssignStringForHash(recorder.hashCode, recorder.name);
        entry.name = recorder.name;  // keeps the entry's capacity
        // Fractions are dropped, so 12.9 is recorded as 12. The maximum then starts again from 0
        // for the next sample.
        entry.value = Low16(FloorToInt32(recorder.useTime));
        recorder.useTime = 0;
    }
    // Entries beyond i hold names and values of an earlier sample and would otherwise be reported
    // again.
    while (list.size() > i) {
        CustomFrameDataPool::Recycle(std::move(list.back()));
        list.pop_back();
    }
    PerfAnalyzerFrame::SetCustomFrameData(std::move(list));
}

void PerfAnalyzerCustomFrame::OnInit() {
    customFrame = this;
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerCustomFrame::OnReStart() {
    // Both are reset together: an index entry left behind would lead its code to a record since
    // reused for another one.
    liveRecorders = 0;
    recorderIndex.clear();
}

void PerfAnalyzerCustomFrame::OnClear() {
    OnReStart();
    isInit.store(false, std::memory_order_release);
    if (customFrame == this)
        customFrame = nullptr;
    CustomFrameListPool::Clear();
    CustomFrameDataPool::Clear();
}

void RegisterCustomFrameFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerCustomFrame",
                                  [] { return std::make_shared<PerfAnalyzerCustomFrame>(); });
}

}  // namespace Quorvel::Perf
