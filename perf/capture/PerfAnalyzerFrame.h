#pragma once
// The frame pipeline: owns the record of the running 0.5 s sample, which
// the collectors fill through the static setters; on the closing frame the
// record moves into an 8-slot ring and a pooled record becomes current. The
// logic thread "PerfAnalyzerLogicThread" (or, with threading off or on the
// web player, the host's 100 ms main-thread task) drains the ring every
// 100 ms: the CPU collector's per-function list, the serializer, the
// drain observer, then the records go back to their pool. It also keeps
// the frame-time statistics of the report period.
//
// Threads: the setters, Add and the statistics on the main thread; the
// drain (Read) on the logic thread, the main-thread task or SendFrameData's
// caller, under the drain lock. The ring never writes a slot a drain has
// not read: with 8 records waiting the newest is dropped (counted, one
// warning line a report period). The logic thread sleeps on a condition
// variable; stopping it wakes it, and it is joined before any feature is
// cleared (the core calls StopLogicThread first).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace platform {
class EngineLog;
class IClock;
}  // namespace platform

namespace Quorvel::Perf {

class PerfAnalyzerFrame : public AbsPerfAnalyzerFeature {
public:
    using FrameData = PerfAnalyzerProtoData::FrameData;
    static constexpr int RESERVE_CAPACITY = 8;
    static constexpr std::int64_t THREAD_UPDATE_TIME = 100;

    PerfAnalyzerFrame();
    ~PerfAnalyzerFrame() override;

    // Setters of the collectors (main thread; nothing while off).
    static void SetCpuFrameData(PerfAnalyzerProtoData::CpuFrameData data);
    // The list moves into the record; drained records return it to
    // CustomFrameListPool.
    static void SetCustomFrameData(std::vector<PerfAnalyzerProtoData::CustomFrameData> data);
    static void SetGCFrameData(const PerfAnalyzerProtoData::GCFrameData& data);
    static void SetBatteryLevelFrameData(const PerfAnalyzerProtoData::BatteryLevelFrameData& data);
    static void SetMemoryFrameData(const PerfAnalyzerProtoData::MemoryFrameData& data);
    // Takes the value's lists and hands back the record's own, emptied.
    static void SetNetworkFrameData(PerfAnalyzerProtoData::NetworkFrameData& data);
    static void SetGfxFrameData(const PerfAnalyzerProtoData::GfxFrameData& data);
    static void SetModelData(const PerfAnalyzerProtoData::ModelData& data);

    // Drains the ring on the calling thread.
    static void SendFrameData();
    // Moves the drain onto the host's 100 ms main-thread task.
    static void OnUseMainThread();
    // Ends the logic thread and joins it (the core, before clearing features).
    static void StopLogicThread();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // Statistics of the report period (main thread), seconds.
    static float AvgFrameUseTime();
    static float MaxFrameUseTime();
    static std::int32_t UpdateCount();
    // Records dropped because 8 waited undrained (this report period).
    static std::int32_t DroppedRecords();

    // A read-only look at every drained record, on the draining thread,
    // under the drain lock (tests, the demo). Main thread sets it.
    using DrainObserver = std::function<void(const FrameData&)>;
    static void SetDrainObserver(DrainObserver observer);

    bool LogicThreadRunning() const { return logicThread.joinable() && isStartThread; }
    bool UsesMainThread() const { return isUseMainThread; }

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    class FrameRingBuffer;
    void OnLateUpdate(bool isChangeFrame);
    void AddFrameData();
    void UseMainThread();
    void InitLogicThread();
    void StopThread();
    void UpdateLogicThread(const platform::IClock* clock);
    void UpdateLogic();
    void UpdateFrameTime(bool isChangeFrame);

    FrameData frameData;
    std::unique_ptr<FrameRingBuffer> frameRingBuffer;
    std::thread logicThread;
    std::atomic<bool> isStartThread{false};  // written on the main thread, read by the logic thread
    bool isUseMainThread = false;
    double prevFrameTime = 0;
    double startFrameTime = 0;
    double prevSleepTime = 0;
    std::mutex wakeMutex;  // with `wake`: the logic thread's sleep
    std::condition_variable wake;

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    static PerfAnalyzerFrame* frame;  // the running feature; main thread
};

// The frame row's registration (the row's factory).
void RegisterFrameFeature();

}  // namespace Quorvel::Perf
