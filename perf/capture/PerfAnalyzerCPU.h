#pragma once
// The CPU and frame-time collector: judges every engine frame for janks,
// classifies each 0.5 s sample (fps drop, low fps), reads the CPU usage
// once per sample and times the code sections the game brackets with the
// facade's BeginSample/EndSample. The main thread only writes fixed-size
// events (interned key id, type, time) into a pre-filled buffer; at the
// sample's close the buffer goes with that sample's CPU part to the drain,
// which pairs the events and writes the record's per-function list.
//
// Threads: OnUpdate, the sections and the report-period figures on the
// main thread; RenderThreadSampleList on the draining thread (under the
// frame pipeline's drain lock). The key names are appended on the main
// thread and read by the drain under the key lock; excessiveCallTimer is
// written by the drain (atomic).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class PerfAnalyzerCPU : public AbsPerfAnalyzerFeature {
public:
    enum class SamplerType : std::uint8_t { Begin = 0, End = 1 };
    // One event: 16 bytes.
    struct Sampler {
        std::uint32_t key = 0;  // interned key id
        SamplerType type = SamplerType::Begin;
        double time = 0;  // real time since start-up, seconds
    };
    static constexpr std::int32_t kBufferStep = 10000;
    static constexpr float limiSampleUseTime = 0.001f;
    static constexpr std::int32_t kMaxListed = 240;

    PerfAnalyzerCPU();
    ~PerfAnalyzerCPU() override;

    // The facade's entries (main thread; nothing while off).
    static void OnBeginSample(std::string_view key);
    static void OnEndSample(std::string_view key);
    static void OnEnabledSample(bool enabled);

    // Builds the per-function list of a drained record's CPU part from the
    // events that came with it (draining thread). False while off.
    static bool RenderThreadSampleList(PerfAnalyzerProtoData::CpuFrameData& cpu);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // Report-period figures (main thread).
    static std::uint16_t TimeJankCount();
    static std::uint16_t TimeBigJankCount();
    static std::int32_t TimeStutter();
    static std::uint16_t HourDropFpsCount();
    static std::uint16_t HourLowFpsCount();
    static std::uint16_t ExcessiveCallTimer();
    static std::uint16_t AvgAppCpuUsage();
    static std::uint16_t AvgTotalCpuUsage();

    // Rate helpers: per 10 minutes, in 1/10000 of the seconds, per hour.
    static std::uint16_t CountJank(float count, float seconds);
    static std::int32_t CountStutter(float stutter, float seconds);
    static std::uint16_t CountHourData(float count, float seconds);

    // Event batches waiting in their pool (diagnostics, benchmarks).
    static std::size_t PooledEventBatches();

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;
    void OnStart() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    struct FrameSampler {
        bool isJank = false, isBigJank = false, isDropFps = false, isLowFps = false;
        std::uint16_t appCpuUsage = 0, totalCpuUsage = 0;
        double Realtime = 0;
    };
    struct FuncSampler {
        std::int32_t Count = 0;
        double MaxTime = 0, TotalTime = 0, MaxFrameTime = 0, TotalFrameTime = 0, Realtime = 0;
        bool IsEnter = false, HasCheck = false, seen = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };

    std::uint32_t Intern(std::string_view key);
    void Push(SamplerType type, std::string_view key);
    void GetCpuUsage();
    void ChangeFrameSampler();
    void BuildList(PerfAnalyzerProtoData::CpuFrameData& cpu);

    std::array<float, 3> frameDelays{};  // the last frame times, oldest first
    int frameDelayCount = 0;
    bool enabledSample = true;
    FrameSampler nowFrameSampler;
    // The running sample's events: Buffer (a pooled batch), writeIndex.
    std::unique_ptr<SampleEventBatch, SampleEventBatchReturn> buffer;
    std::int32_t maxCount = kBufferStep;
    std::int32_t writeIndex = 0;
    float prevFPS = 0;
    std::int32_t beginSampleCount = 0, endSampleCount = 0;
    double beginSampleTime = 0, endSampleTime = 0;
    double ignoreTime = 0;
    bool isOpenUI = false;

    // Keys: ids looked up by text on the main thread; names appended there
    // and read by the drain under keyLock.
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> keyIds;
    std::mutex keyLock;  // guards keyNames; main thread (append) and drain (read)
    std::vector<std::string> keyNames;

    // The drain's own (draining thread, under the drain lock).
    std::vector<FuncSampler> samplerData;  // by key id
    std::vector<std::uint32_t> keyOrder;   // key ids in first-seen order
    std::int32_t errorCount = 0;

    static std::atomic<bool> isInit;                // set and cleared on the main thread
    static std::atomic<PerfAnalyzerCPU*> instance;  // the running feature
};

// The CPU row's registration (the row's factory).
void RegisterCPUFeature();

}  // namespace Quorvel::Perf
