#include "perf/capture/PerfAnalyzerCPU.h"

#include <algorithm>
#include <cmath>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "perf/capture/device/DeviceInfoManager.h"

namespace Quorvel::Perf {

using Sampler = PerfAnalyzerCPU::Sampler;

struct SampleEventBatch {
    std::vector<Sampler> events;  // pre-filled; the first `count` are the sample's
    std::int32_t count = 0;
};

namespace {

// Batches of events: taken at a sample's close on the main thread, given
// back by the drain (or by a record dropped before its drain). Never freed
// while the process runs, so a record outliving the collector still finds it.
class BatchPool {
public:
    static BatchPool& Instance() {
        static auto* pool = new BatchPool;  // lives as long as the process
        return *pool;
    }
    std::unique_ptr<SampleEventBatch, SampleEventBatchReturn> Take(std::int32_t size) {
        SampleEventBatch* batch = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!free.empty()) {
                batch = free.back();
                free.pop_back();
            }
        }
        if (!batch)
            batch = new SampleEventBatch;
        if (batch->events.size() < static_cast<std::size_t>(size))
            batch->events.resize(static_cast<std::size_t>(size));
        batch->count = 0;
        return std::unique_ptr<SampleEventBatch, SampleEventBatchReturn>(batch);
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return free.size();
    }
    void Return(SampleEventBatch* batch) {
        std::lock_guard lock(mutex);
        free.push_back(batch);
    }
    // Frees the waiting batches (the collector's end).
    void Clear() {
        std::vector<SampleEventBatch*> dropped;
        {
            std::lock_guard lock(mutex);
            dropped.swap(free);
        }
        for (auto* b : dropped) delete b;
    }

private:
    std::mutex mutex;  // guards free; main and draining threads
    std::vector<SampleEventBatch*> free;
};

// Report-period figures; main thread but excessiveCallTimer (the drain's).
struct Period {
    std::uint16_t jankCount = 0, bigJankCount = 0, dropFpsCount = 0, lowFpsCount = 0;
    float stutterFrameTime = 0;
    float countAppCpuUsage = 0, countTotalCpuUsage = 0;
};
Period gPeriod;
std::atomic<std::uint16_t> gExcessiveCallTimer{0};  // written by the drain, read on the main thread

const std::string kFpsBeginSample = "FPSBeginSample";
const std::string kFpsEndSample = "FPSEndSample";
const std::string kChangeFrameSampler = "ChangeFrameSampler";

std::uint16_t Ms16(double seconds) {
    return Low16(FloorToInt32(seconds * 1000.0));
}

std::uint16_t CpuValue(float x) {
    if (std::isnan(x))
        return 0;
    return Clamp16(static_cast<std::int64_t>(std::clamp(std::floor(static_cast<double>(x)), -1.0,
                                                        65535.0)));
}

std::uint16_t Average(float sum) {
    const auto index = PerfAnalyzer::FrameIndex();
    if (index == 0 || !(sum > 0))
        return 0;
    return Low16(CeilToInt32(static_cast<double>(sum / static_cast<float>(index))));
}

}  // namespace

void SampleEventBatchReturn::operator()(SampleEventBatch* batch) const noexcept {
    if (batch)
        BatchPool::Instance().Return(batch);
}

std::atomic<bool> PerfAnalyzerCPU::isInit{false};
std::atomic<PerfAnalyzerCPU*> PerfAnalyzerCPU::instance{nullptr};

PerfAnalyzerCPU::PerfAnalyzerCPU() = default;
PerfAnalyzerCPU::~PerfAnalyzerCPU() = default;

void PerfAnalyzerCPU::OnInit() {
    instance.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
    gPeriod = {};
    gExcessiveCallTimer = 0;
    ignoreTime = PerfAnalyzer::RealtimeSinceStartup();
    maxCount = kBufferStep;
    writeIndex = 0;
    buffer = BatchPool::Instance().Take(maxCount);
    nowFrameSampler = {};
    keyNames.reserve(64);
    samplerData.reserve(64);
    keyOrder.reserve(64);
}

void PerfAnalyzerCPU::OnStart() {
    isOpenUI = PerfAnalyzerHost::IsOpenUI;
}

void PerfAnalyzerCPU::OnReStart() {
    gPeriod = {};
    gExcessiveCallTimer = 0;
    ignoreTime = PerfAnalyzer::RealtimeSinceStartup();
    frameDelayCount = 0;
}

void PerfAnalyzerCPU::OnClear() {
    isInit.store(false, std::memory_order_release);
    OnReStart();
    buffer.reset();
    BatchPool::Instance().Clear();
    {
        std::lock_guard lock(keyLock);
        keyNames.clear();
    }
    keyIds.clear();
    samplerData.clear();
    keyOrder.clear();
    isOpenUI = false;
    instance.store(nullptr, std::memory_order_release);
}

// Per frame.

void PerfAnalyzerCPU::OnUpdate(bool isChangeFrame) {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    const auto d = static_cast<float>(now - nowFrameSampler.Realtime);
    if (PerfAnalyzerHost::IsOpenUI) {
        PerfAnalyzerGUI::SetLog(kFpsBeginSample, beginSampleCount,
                                static_cast<float>(beginSampleTime * 1000.0));
        PerfAnalyzerGUI::SetLog(kFpsEndSample, endSampleCount,
                                static_cast<float>(endSampleTime * 1000.0));
    }
    beginSampleCount = endSampleCount = 0;
    beginSampleTime = endSampleTime = 0;

    bool isError = false;
    if (now - ignoreTime > 1.0 && frameDelayCount >= 2) {
        float sum = 0;
        for (int i = 0; i < frameDelayCount; ++i) sum += frameDelays[static_cast<std::size_t>(i)];
        const float a = sum / static_cast<float>(frameDelayCount);
        const bool jank = 2 * a < d && d > 0.083f;
        const bool bigJank = 2 * a < d && d > 0.125f;
        const bool console = PerfAnalyzerHost::IsOpenUI;
        if (jank) {
            nowFrameSampler.isJank = true;
            ++gPeriod.jankCount;
            if (console)
                Message_DebugConsole::FpsJank::Send();
        }
        if (bigJank) {
            nowFrameSampler.isBigJank = true;
            ++gPeriod.bigJankCount;
            if (console)
                Message_DebugConsole::FpsBigJank::Send();
        }
        if (jank || bigJank) {
            gPeriod.stutterFrameTime += d;
            isError = true;
            if (console)
                Message_DebugConsole::FpsStutter::Send(d);
        }
        if (isChangeFrame) {
            const float fps = PerfAnalyzer::Fps();
            nowFrameSampler.isDropFps = fps >= 0 && prevFPS - fps >= 8;
            if (nowFrameSampler.isDropFps)
                ++gPeriod.dropFpsCount;
            nowFrameSampler.isLowFps = fps <= 18;
            if (nowFrameSampler.isLowFps)
                ++gPeriod.lowFpsCount;
        }
    }
    if (frameDelayCount == 3) {
        frameDelays[0] = frameDelays[1];
        frameDelays[1] = frameDelays[2];
        frameDelays[2] = d;
    } else {
        frameDelays[static_cast<std::size_t>(frameDelayCount++)] = d;
    }

    if (isChangeFrame) {
        const bool timed = PerfAnalyzerGUI::IsCollecting();
        const double t0 = timed ? PerfAnalyzer::RealtimeSinceStartup() : 0;
        GetCpuUsage();
        ChangeFrameSampler();
        if (timed)
            PerfAnalyzerGUI::SetLog(
                kChangeFrameSampler, 1,
                static_cast<float>((PerfAnalyzer::RealtimeSinceStartup() - t0) * 1000.0));
        const float fps = PerfAnalyzer::Fps();
        if (PerfAnalyzerHost::IsOpenUI)
            Message_DebugConsole::FpsData::Send(
                PerfAnalyzer::FrameIndex(), fps, static_cast<float>(PerfAnalyzer::AvgFps()),
                TimeJankCount(), TimeBigJankCount(), TimeStutter(), isError);
        prevFPS = fps;
    }
    nowFrameSampler.Realtime = now;
}

void PerfAnalyzerCPU::GetCpuUsage() {
    nowFrameSampler.appCpuUsage = CpuValue(DeviceInfoManager::GetAppCpuUsage());
    nowFrameSampler.totalCpuUsage = CpuValue(DeviceInfoManager::GetTotalCpuUsage());
    gPeriod.countAppCpuUsage += nowFrameSampler.appCpuUsage;
    gPeriod.countTotalCpuUsage += nowFrameSampler.totalCpuUsage;
}

void PerfAnalyzerCPU::ChangeFrameSampler() {
    PerfAnalyzerProtoData::CpuFrameData data;
    buffer->count = writeIndex;
    data.sampleEvents.batch = std::move(buffer);
    buffer = BatchPool::Instance().Take(maxCount);
    writeIndex = 0;
    data.fps = Low16(FloorToInt32(static_cast<double>(PerfAnalyzer::Fps()) * 100.0));
    data.appCpuUsage = nowFrameSampler.appCpuUsage;
    data.totalAppCpuUsage = nowFrameSampler.totalCpuUsage;
    data.isJank = nowFrameSampler.isJank;
    data.isBigJank = nowFrameSampler.isBigJank;
    data.isDropFps = nowFrameSampler.isDropFps;
    data.isLowFps = nowFrameSampler.isLowFps;
    PerfAnalyzerFrame::SetCpuFrameData(std::move(data));
    nowFrameSampler.isJank = nowFrameSampler.isBigJank = false;
    nowFrameSampler.isDropFps = nowFrameSampler.isLowFps = false;
}

// Sections (main thread).

std::uint32_t PerfAnalyzerCPU::Intern(std::string_view key) {
    if (auto it = keyIds.find(key); it != keyIds.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(keyIds.size());
    keyIds.emplace(std::string(key), id);
    std::lock_guard lock(keyLock);
    keyNames.emplace_back(key);
    return id;
}

void PerfAnalyzerCPU::Push(SamplerType type, std::string_view key) {
    const auto id = Intern(key);
    if (writeIndex + 1 > maxCount) {
        maxCount += kBufferStep;
        buffer->events.resize(static_cast<std::size_t>(maxCount));
    }
    buffer->events[static_cast<std::size_t>(writeIndex++)] =
        Sampler{id, type, PerfAnalyzer::RealtimeSinceStartup()};
}

void PerfAnalyzerCPU::OnBeginSample(std::string_view key) {
    auto* self = IsInit() ? instance.load(std::memory_order_relaxed) : nullptr;
    if (!self || !self->enabledSample)
        return;
    ++self->beginSampleCount;
    const double t0 = self->isOpenUI ? PerfAnalyzer::RealtimeSinceStartup() : 0;
    self->Push(SamplerType::Begin, key);
    if (self->isOpenUI)
        self->beginSampleTime += PerfAnalyzer::RealtimeSinceStartup() - t0;
}

void PerfAnalyzerCPU::OnEndSample(std::string_view key) {
    auto* self = IsInit() ? instance.load(std::memory_order_relaxed) : nullptr;
    if (!self || !self->enabledSample)
        return;
    ++self->endSampleCount;
    const double t0 = self->isOpenUI ? PerfAnalyzer::RealtimeSinceStartup() : 0;
    self->Push(SamplerType::End, key);
    if (self->isOpenUI)
        self->endSampleTime += PerfAnalyzer::RealtimeSinceStartup() - t0;
}

void PerfAnalyzerCPU::OnEnabledSample(bool enabled) {
    if (auto* self = IsInit() ? instance.load(std::memory_order_relaxed) : nullptr)
        self->enabledSample = enabled;
}

// The drain.

bool PerfAnalyzerCPU::RenderThreadSampleList(PerfAnalyzerProtoData::CpuFrameData& cpu) {
    if (!IsInit())
        return false;
    auto* self = instance.load(std::memory_order_acquire);
    if (!self)
        return false;
    self->BuildList(cpu);
    return true;
}

void PerfAnalyzerCPU::BuildList(PerfAnalyzerProtoData::CpuFrameData& cpu) {
    std::lock_guard lock(keyLock);  // drain lock -> key lock -> pool lock
    errorCount = 0;
    if (samplerData.size() < keyNames.size())
        samplerData.resize(keyNames.size());
    if (const auto* batch = cpu.sampleEvents.batch.get()) {
        for (std::int32_t i = 0; i < batch->count; ++i) {
            const Sampler& ev = batch->events[static_cast<std::size_t>(i)];
            if (ev.key >= keyNames.size() || keyNames[ev.key].empty())
                continue;
            FuncSampler& f = samplerData[ev.key];
            if (ev.type == SamplerType::Begin) {
                if (!f.seen) {
                    f.seen = true;
                    keyOrder.push_back(ev.key);
                }
                if (f.IsEnter)
                    continue;  // a nested begin of the same key
                f.Realtime = ev.time;
                f.IsEnter = true;
                continue;
            }
            if (!f.seen || !f.IsEnter)
                continue;  // an end without its begin
            f.IsEnter = false;
            const double c = ev.time - f.Realtime;
            if (c >= 0.1) {
                const auto calls = gExcessiveCallTimer.load(std::memory_order_relaxed);
                if (calls <= 64999)
                    gExcessiveCallTimer.store(static_cast<std::uint16_t>(calls + 1),
                                              std::memory_order_relaxed);
            }
            f.TotalTime += c;
            f.TotalFrameTime += c;
            f.Count += 1;
            f.MaxTime = std::max(f.MaxTime, c);
            f.MaxFrameTime = std::max(f.MaxFrameTime, f.TotalTime);
            if (!f.HasCheck && f.TotalTime > limiSampleUseTime && errorCount < kMaxListed) {
                ++errorCount;
                f.HasCheck = true;
            }
        }
    }
    auto& list = cpu.samplerFrameList;
    std::size_t n = 0;
    for (const auto id : keyOrder) {
        FuncSampler& f = samplerData[id];
        if (f.HasCheck) {
            if (n == list.size())
                list.emplace_back();
            auto& entry = list[n++];
            entry.key.assign(keyNames[id]);
            entry.count = f.Count;
            entry.maxTime = Ms16(f.MaxTime);
            entry.maxFrameTime = Ms16(f.MaxFrameTime);
            entry.totalFrameTime = Ms16(f.TotalFrameTime);
        }
        f = FuncSampler{};
    }
    list.resize(n);
    keyOrder.clear();
    cpu.sampleEvents.batch.reset();
}

// Figures.

std::uint16_t PerfAnalyzerCPU::CountJank(float count, float seconds) {
    return Low16(FloorToInt32(static_cast<double>(count / std::max(seconds, 1.0f) * 600.0f)));
}

std::int32_t PerfAnalyzerCPU::CountStutter(float stutter, float seconds) {
    return FloorToInt32(static_cast<double>(stutter / std::max(seconds, 1.0f) * 10000.0f));
}

std::uint16_t PerfAnalyzerCPU::CountHourData(float count, float seconds) {
    return Low16(FloorToInt32(
        static_cast<double>(std::min(count * 3600.0f / std::max(seconds, 1.0f), 65000.0f))));
}

std::uint16_t PerfAnalyzerCPU::TimeJankCount() {
    return CountJank(gPeriod.jankCount, PerfAnalyzer::GetReportUseTime());
}
std::uint16_t PerfAnalyzerCPU::TimeBigJankCount() {
    return CountJank(gPeriod.bigJankCount, PerfAnalyzer::GetReportUseTime());
}
std::int32_t PerfAnalyzerCPU::TimeStutter() {
    return CountStutter(gPeriod.stutterFrameTime, PerfAnalyzer::GetReportUseTime());
}
std::uint16_t PerfAnalyzerCPU::HourDropFpsCount() {
    return CountHourData(gPeriod.dropFpsCount, PerfAnalyzer::GetReportUseTime());
}
std::uint16_t PerfAnalyzerCPU::HourLowFpsCount() {
    return CountHourData(gPeriod.lowFpsCount, PerfAnalyzer::GetReportUseTime());
}
std::uint16_t PerfAnalyzerCPU::ExcessiveCallTimer() {
    return gExcessiveCallTimer.load(std::memory_order_relaxed);
}
std::uint16_t PerfAnalyzerCPU::AvgAppCpuUsage() {
    return Average(gPeriod.countAppCpuUsage);
}
std::uint16_t PerfAnalyzerCPU::AvgTotalCpuUsage() {
    return Average(gPeriod.countTotalCpuUsage);
}

std::size_t PerfAnalyzerCPU::PooledEventBatches() {
    return BatchPool::Instance().Size();
}

void RegisterCPUFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerCPU",
                                  [] { return std::make_shared<PerfAnalyzerCPU>(); });
}

}  // namespace Quorvel::Perf
