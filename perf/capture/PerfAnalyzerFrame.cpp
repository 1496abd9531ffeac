/*
 * Collects one performance record per sample on the main thread and passes it through a ring to
 * whichever thread drains it. UpdateFrameTime and the static setters write into frameData;
 * OnLateUpdate moves it into the ring on the closing frame, and AddFrameData puts a record from
 * FrameDataPool in its place. Read serializes the waiting records and recycles them, so the same
 * list buffers circulate between the two sides. OnInit prepares the first record, OnStart then
 * picks the drain, and OnClear joins the logic thread before it empties the pool.
 */
#include "perf/capture/PerfAnalyzerFrame.h"

#include <pthread.h>

#include <algorithm>
#include <array>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

using FrameData = PerfAnalyzerProtoData::FrameData;

std::atomic<bool> PerfAnalyzerFrame::isInit{false};
PerfAnalyzerFrame* PerfAnalyzerFrame::frame = nullptr;

namespace {

// These names, paired with `this`, identify the callbacks at the host, so adding and removing must
// use the same constant.
constexpr const char* kQuitOp = "PerfAnalyzerFrame.Quit";
constexpr const char* kLogicOp = "PerfAnalyzerFrame.UpdateLogic";

// Statistics of the report period; main thread.
double gMaxFrameUseTime = 0;
double gAllFrameUseTime = 0;
// Counts OnUpdate calls, not samples; it is the divisor of AvgFrameUseTime and of the
// heap-per-frame figure in PerfAnalyzerGCFrame.
std::int32_t gUpdateCount = 0;

// Records back from the drain, reused with their lists' capacity. Taken on
// the main thread, returned by the draining thread.
class FrameDataPool {
public:
    // An empty pool yields a fresh record. A reused one still carries the scalars of an earlier
    // sample, so AddFrameData resets frameUseTime, which is built up as a maximum.
    static FrameData Get() {
        std::lock_guard lock(Mutex());
        auto& pool = Pool();
        if (pool.empty())
            return {};
        FrameData record = std::move(pool.back());
        pool.pop_back();
        return record;
    }
    // The lists are emptied (their capacity kept); the scalar sub-records
    // stay as they were, so a switched-off collector's field keeps them.
    static void Recycle(FrameData&& record) {
        record.cpuFrameData.samplerFrameList.clear();
        CustomFrameListPool::Recycle(std::move(record.customFrameData));
        record.customFrameData = {};
        record.networkFrameData.inDataList.clear();
        record.networkFrameData.outDataList.clear();
        std::lock_guard lock(Mutex());
        Pool().push_back(std::move(record));
    }
    static void Clear() {
        // Declared outside the locked block, so the records are destroyed after the mutex is
        // released and a thread returning a record does not wait for the frees.
        std::vector<FrameData> dropped;
        {
            std::lock_guard lock(Mutex());
            dropped.swap(Pool());
        }
    }
    static std::size_t Size() {
        std::lock_guard lock(Mutex());
        return Pool().size();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;  // guards the pool; main and draining threads
        return mutex;
    }
    static std::vector<FrameData>& Pool() {
        static std::vector<FrameData> pool;
        return pool;
    }
};

std::mutex gObserverMutex;  // guards gObserver; set on the main thread, read by drains
PerfAnalyzerFrame::DrainObserver gObserver;

}  // namespace

// The ring: slot of record n is n & 7; addIndex written by Add (main),
// readIndex by Read (drain lock), each published with release order.
class PerfAnalyzerFrame::FrameRingBuffer {
public:
    FrameRingBuffer() { poolFrameList.reserve(RESERVE_CAPACITY); }

    // False (the record recycled) when 8 records wait.
    bool Add(FrameData&& record) {
        // Relaxed is enough here because only the main thread advances addIndex; the acquire load
        // of readIndex below pairs with the release store in Read, so a slot counts as free only
        // after its record has been moved out.
        const auto add = addIndex.load(std::memory_order_relaxed);
        // The indices count records and are not wrapped to the slot range, so their difference is
        // the number waiting: add 11 and read 3 give 8, a full ring, while add 11 and read 4 leave
        // room and use slot 11 & 7 = 3.
        if (add - readIndex.load(std::memory_order_acquire) >= RESERVE_CAPACITY) {
            FrameDataPool::Recycle(std::move(record));
            return false;
        }
        frameList[add & 7] = std::move(record);
        // Must follow the write to the slot: the release store makes the filled record visible to
        // the drain that sees the new index.
        addIndex.store(add + 1, std::memory_order_release);
        return true;
    }

    void Read() {
        std::lock_guard lock(drainLock);
        poolFrameList.clear();
        auto read = readIndex.load(std::memory_order_relaxed);
        // addIndex is loaded again on each pass, so records added during the drain are taken in
        // the same call.
        while (read < addIndex.load(std::memory_order_acquire)) {
            FrameData& record = frameList[read & 7];
            // The CPU collector works on the sample list before the serializer and the observer
            // see the record, and both get it before it is moved into the batch.
            PerfAnalyzerCPU::RenderThreadSampleList(record.cpuFrameData);
            PerfAnalyzerSerialize::FrameDataSerialize(record);
            {
                // The observer runs with both mutexes held, and neither is recursive, so it must
                // not call SetDrainObserver or SendFrameData.
                std::lock_guard o(gObserverMutex);  // drain lock -> observer lock
                if (gObserver)
                    gObserver(record);
            }
            poolFrameList.push_back(std::move(record));
            ++read;
            // Published only after the move, since from here on Add may overwrite this slot.
            readIndex.store(read, std::memory_order_release);
        }
        for (auto& record : poolFrameList) FrameDataPool::Recycle(std::move(record));
        poolFrameList.clear();
    }

    // Main thread, under the drain lock: undrained records are dropped.
    void Reset() {
        // Waits for a running drain to finish, so the indices do not change under its loop. The
        // slots keep their old contents until Add assigns over them.
        std::lock_guard lock(drainLock);
        addIndex.store(0, std::memory_order_release);
        readIndex.store(0, std::memory_order_release);
    }

private:
    std::mutex drainLock;  // serialises the drains (logic thread, main thread, SendFrameData)
    std::atomic<std::int32_t> addIndex{0};
    std::atomic<std::int32_t> readIndex{0};
    std::array<FrameData, RESERVE_CAPACITY>
        frameList;                         // slot n & 7 belongs to the drain while n < addIndex
    std::vector<FrameData> poolFrameList;  // the batch of one drain; under drainLock
};

namespace {
// Kept apart from the ring because the count belongs to the report period: OnReStart clears it
// along with the warning flag, which allows one new warning.
std::int32_t gDropped = 0;  // main thread
bool gDropWarned = false;   // main thread
}  // namespace

PerfAnalyzerFrame::PerfAnalyzerFrame() : frameRingBuffer(std::make_unique<FrameRingBuffer>()) {}

// Destroying a std::thread that is still joinable ends the process, so the thread is joined here
// even if OnClear did not run.
PerfAnalyzerFrame::~PerfAnalyzerFrame() {
    StopThread();
}

// The times and the ring are reset before the first record is taken, so the first delta counts
// from here and not from zero.
void PerfAnalyzerFrame::OnInit() {
    frame = this;
    isInit.store(true, std::memory_order_release);
    OnReStart();
    AddFrameData();
    AddLateUpdate([this](bool isChangeFrame) { OnLateUpdate(isChangeFrame); });
    PerfAnalyzerHost::OnApplicationQuitCallBack().Add(this, kQuitOp, [this] {
        {
            // Only signals and does not join, so the quit callback does not wait for a drain in
            // progress. StopThread still has to join later.
            std::lock_guard lock(wakeMutex);
            isStartThread = false;
        }
        wake.notify_all();  // the thread ends within its pass
    });
}

// If OnUseMainThread was called earlier, its task is already registered and UseMainThread returns
// at once.
void PerfAnalyzerFrame::OnStart() {
    if (isUseMainThread || DeviceInfoManager::IsWebGL())
        UseMainThread();
    else
        InitLogicThread();
}

void PerfAnalyzerFrame::InitLogicThread() {
    isUseMainThread = false;
    PerfAnalyzerHost::RemoveUpdateLogic(this, kLogicOp);
    // Assigning to a joinable std::thread would end the process, so an earlier thread is joined
    // first.
    StopThread();
    // Set before the thread exists; otherwise its loop could read false and end without a single
    // pass.
    isStartThread = true;
    const platform::IClock* clock =
        &platform::Player::Current().Clock();  // taken on the main thread
    logicThread = std::thread([this, clock] {
        pthread_setname_np(pthread_self(),
                           "PerfAnalyzerLog");  // "PerfAnalyzerLogicThread", cut to 15
        UpdateLogicThread(clock);
    });
}

// Each pass handles the network messages and then drains the ring. The lambda captured the clock
// on the main thread, so the loop need not ask for the current player.
void PerfAnalyzerFrame::UpdateLogicThread(const platform::IClock* clock) {
    while (isStartThread) {
        const auto t0 = clock->RealtimeNs();
        PerfAnalyzerNetwork::OnProcessMessagesLoop();
        frameRingBuffer->Read();
        // Whole milliseconds spent on this pass, subtracted from the period so that passes start
        // about 100 ms apart: 30 ms of work leaves a wait of 70 ms, and 120 ms leaves none.
        const std::int64_t e = (clock->RealtimeNs() - t0) / 1000000;
        if (THREAD_UPDATE_TIME - e > 0) {
            std::unique_lock lock(wakeMutex);
            wake.wait_for(lock, std::chrono::milliseconds(THREAD_UPDATE_TIME - e),
                          [this] { return !isStartThread; });
        }
    }
}

// May be called repeatedly, as a thread that is already joined is skipped. It must not run on the
// logic thread itself, which cannot join itself.
void PerfAnalyzerFrame::StopThread() {
    {
        // The flag is atomic but still changes under the mutex: otherwise it could change between
        // the sleeper's check and its wait, the notification would be lost, and the join would
        // last until the timeout.
        std::lock_guard lock(wakeMutex);
        isStartThread = false;
    }
    wake.notify_all();
    if (logicThread.joinable())
        logicThread.join();
}

void PerfAnalyzerFrame::UseMainThread() {
    if (isUseMainThread)
        return;
    // The thread is joined before the task is registered, so the message loop does not run on both
    // threads.
    StopThread();
    isUseMainThread = true;
    PerfAnalyzerHost::AddUpdateLogic(this, kLogicOp, [this] { UpdateLogic(); });
}

void PerfAnalyzerFrame::UpdateLogic() {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    // Seconds: limits the work to about ten passes per second however often the host calls the
    // task.
    if (now - prevSleepTime > 0.1) {
        PerfAnalyzerNetwork::OnProcessMessagesLoop();
        frameRingBuffer->Read();
        prevSleepTime = now;
    }
}

void PerfAnalyzerFrame::OnUpdate(bool isChangeFrame) {
    ++gUpdateCount;
    UpdateFrameTime(isChangeFrame);
}

// Runs on every engine frame, while the record closes only on the changing one. Frames of 0.016,
// 0.050 and 0.018 s leave frameUseTime at 0.050 and add 0.084 to the period's sum.
void PerfAnalyzerFrame::UpdateFrameTime(bool isChangeFrame) {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    const double delta = now - prevFrameTime;
    prevFrameTime = now;
    frameData.frameUseTime = std::max(frameData.frameUseTime, static_cast<float>(delta));
    gAllFrameUseTime += delta;
    if (isChangeFrame) {
        // startFrameTime is set only in OnReStart, so this is the time from the start of the
        // report period to the closing frame, not the length of the sample.
        frameData.frameTime = static_cast<float>(now - startFrameTime);
        frameData.frameId = PerfAnalyzer::FrameIndex();
        // Taken only when a sample closes, so a long frame in the open sample does not show in
        // MaxFrameUseTime yet.
        gMaxFrameUseTime = std::max(gMaxFrameUseTime, static_cast<double>(frameData.frameUseTime));
    }
}

// Closes the sample. Collectors such as the GC and GFX ones set their fields in OnUpdate of the
// same closing frame, so this has to run after those updates for the values to land in the right
// record.
void PerfAnalyzerFrame::OnLateUpdate(bool isChangeFrame) {
    if (!isChangeFrame)
        return;
    if (!frameRingBuffer->Add(std::move(frameData))) {
        ++gDropped;
        if (!gDropWarned && platform::Player::HasCurrent()) {
            gDropWarned = true;
            platform::Player::Current().Log().Warning(
                "[PerfAnalyzer] PerfAnalyzerFrame: 8 samples wait undrained, the newest is "
                "dropped");
        }
    }
    // Needed on success and on a drop alike, because Add has moved frameData away in both cases.
    AddFrameData();
}

void PerfAnalyzerFrame::AddFrameData() {
    frameData = FrameDataPool::Get();
    // UpdateFrameTime takes the maximum with this field, so a pooled value left in place would
    // carry an older peak into the new sample.
    frameData.frameUseTime = 0;
    frameData.frameId = PerfAnalyzer::FrameIndex();
}

void PerfAnalyzerFrame::OnReStart() {
    gAllFrameUseTime = 0;
    gUpdateCount = 0;
    gMaxFrameUseTime = 0;
    gDropped = 0;
    gDropWarned = false;
    // Both start equal, so the first delta of the period does not include time from before the
    // restart.
    startFrameTime = prevFrameTime = PerfAnalyzer::RealtimeSinceStartup();
    frameRingBuffer->Reset();
}

void PerfAnalyzerFrame::OnClear() {
    // Cleared first, so the static setters and SendFrameData turn into no-ops before the rest is
    // torn down.
    isInit.store(false, std::memory_order_release);
    PerfAnalyzerHost::OnApplicationQuitCallBack().Remove(this, kQuitOp);
    PerfAnalyzerHost::RemoveUpdateLogic(this, kLogicOp);
    // Must come before the pool is cleared: a drain still running would put its records back
    // afterwards.
    StopThread();
    OnReStart();
    FrameDataPool::Clear();
    if (frame == this)
        frame = nullptr;
    isUseMainThread = false;
}

void PerfAnalyzerFrame::SetCpuFrameData(PerfAnalyzerProtoData::CpuFrameData data) {
    if (IsInit() && frame) {
        // The list keeps the capacity of the current record's.
        auto& target = frame->frameData.cpuFrameData;
        // Moved out before the struct assignment below, which would otherwise replace this buffer
        // with that of the argument.
        auto list = std::move(target.samplerFrameList);
        list.assign(data.samplerFrameList.begin(), data.samplerFrameList.end());
        target = std::move(data);
        target.samplerFrameList = std::move(list);
    }
}

void PerfAnalyzerFrame::SetCustomFrameData(
    std::vector<PerfAnalyzerProtoData::CustomFrameData> data) {
    if (!IsInit() || !frame) {
        // The list goes back to its pool even while the feature is off, so the collector does not
        // lose its pooled entries.
        CustomFrameListPool::Recycle(std::move(data));
        return;
    }
    // The list itself moves in (its entries are the collector's pooled ones).
    auto& target = frame->frameData.customFrameData;
    // A second call within one sample replaces the first, whose list is returned here and not
    // leaked from the pool.
    CustomFrameListPool::Recycle(std::move(target));
    target = std::move(data);
}

// Like the other plain setters, this overwrites the field, so the last call before the sample
// closes wins.
void PerfAnalyzerFrame::SetGCFrameData(const PerfAnalyzerProtoData::GCFrameData& data) {
    if (IsInit() && frame)
        frame->frameData.gcFrameData = data;
}

void PerfAnalyzerFrame::SetBatteryLevelFrameData(
    const PerfAnalyzerProtoData::BatteryLevelFrameData& data) {
    if (IsInit() && frame)
        frame->frameData.batteryLevel = data;
}

void PerfAnalyzerFrame::SetMemoryFrameData(const PerfAnalyzerProtoData::MemoryFrameData& data) {
    if (IsInit() && frame)
        frame->frameData.memoryFrameData = data;
}

void PerfAnalyzerFrame::SetNetworkFrameData(PerfAnalyzerProtoData::NetworkFrameData& data) {
    if (!IsInit() || !frame)
        return;
    auto& target = frame->frameData.networkFrameData;
    // The scalars are copied one by one, because assigning the whole struct would also copy the
    // two lists that are swapped below.
    target.frameInByte = data.frameInByte;
    target.frameOutByte = data.frameOutByte;
    target.ping = data.ping;
    target.physicsPing = data.physicsPing;
    // The lists change hands: no copy, no allocation per sample.
    std::swap(target.inDataList, data.inDataList);
    std::swap(target.outDataList, data.outDataList);
    data.inDataList.clear();
    data.outDataList.clear();
}

void PerfAnalyzerFrame::SetGfxFrameData(const PerfAnalyzerProtoData::GfxFrameData& data) {
    if (IsInit() && frame)
        frame->frameData.gfxFrameData = data;
}

void PerfAnalyzerFrame::SetModelData(const PerfAnalyzerProtoData::ModelData& data) {
    if (IsInit() && frame)
        frame->frameData.modelData = data;
}

// Waits for the drain lock if another thread is draining, then takes whatever is left. The open
// record is not included.
void PerfAnalyzerFrame::SendFrameData() {
    if (IsInit() && frame)
        frame->frameRingBuffer->Read();
}

void PerfAnalyzerFrame::OnUseMainThread() {
    if (IsInit() && frame)
        frame->UseMainThread();
}

void PerfAnalyzerFrame::StopLogicThread() {
    if (IsInit() && frame)
        frame->StopThread();
}

// Mean over engine frames in seconds: 0.084 s over 3 updates gives 0.028. Returns 0 before the
// first update of a period.
float PerfAnalyzerFrame::AvgFrameUseTime() {
    if (gAllFrameUseTime == 0 || gUpdateCount == 0)
        return 0;
    return static_cast<float>(gAllFrameUseTime / gUpdateCount);
}

float PerfAnalyzerFrame::MaxFrameUseTime() {
    return static_cast<float>(gMaxFrameUseTime);
}

std::int32_t PerfAnalyzerFrame::UpdateCount() {
    return gUpdateCount;
}

std::int32_t PerfAnalyzerFrame::DroppedRecords() {
    return gDropped;
}

void PerfAnalyzerFrame::SetDrainObserver(DrainObserver observer) {
    // Waits for an observer call in progress, so once this returns the previous observer is no
    // longer called.
    std::lock_guard lock(gObserverMutex);
    gObserver = std::move(observer);
}

void RegisterFrameFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerFrame",
                                  [] { return std::make_shared<PerfAnalyzerFrame>(); });
}

}  // namespace Quorvel::Perf
