/*
 * Feeds scripted time and device readings through the analyzer and gathers the records that come
 * out. A test sets fields of the shared device object, starts the analyzer with a canned reply and
 * advances the clock frame by frame; when a sample closes, its record travels through the drain
 * observer into records_. The reading helpers force a drain before they look, so a closed sample
 * is not missed. The draining thread and the test share records_ under mutex_.
 */
#pragma once
// The frame pipeline with the real per-frame collectors (stand-ins in the
// other rows), drained on the main thread (switch 4 closed) unless a test
// asks for the thread, a scripted device layer, and a sink keeping a copy
// of every drained record.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerModel.h"
#include "perf/capture/device/DeviceInfoDefaults.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {

// Device readings the test sets (any thread).
struct ScriptedDevice {
    std::atomic<std::int32_t> useMemoryMB{100};
    std::atomic<std::int32_t> cpuTemperature{300};
    std::atomic<std::int32_t> batteryTemperature{250};
    std::atomic<float> appCpu{0};
    std::atomic<float> totalCpu{-1};
};

// Reads the shared values at the moment of the call, so a change made by a test shows up in the
// next reading. The Java and native heap figures are fixed at 7 and 9, which the memory test
// expects back.
class ScriptedDeviceLayer final : public Quorvel::Perf::DeviceInfoDefaults {
public:
    explicit ScriptedDeviceLayer(std::shared_ptr<ScriptedDevice> d) : d_(std::move(d)) {}
    std::int32_t GetTotalAllocatedMemory(bool) override { return d_->useMemoryMB; }
    std::int32_t GetCpuTemperature() override { return d_->cpuTemperature; }
    std::int32_t GetBatteryTemperature() override { return d_->batteryTemperature; }
    float GetAppCpuUsage() override { return d_->appCpu; }
    float GetTotalCpuUsage() override { return d_->totalCpu; }
    std::int32_t GetJavaHeap() override { return 7; }
    std::int32_t GetNativeHeap() override { return 9; }

private:
    // Shared ownership keeps the readings alive for as long as a layer exists, even if the fixture
    // has let go of them.
    std::shared_ptr<ScriptedDevice> d_;
};

class CollectorFixture : public PerfFixture {
protected:
    using FrameData = Quorvel::Perf::PerfAnalyzerFrame::FrameData;
    static constexpr const char* kThreadReply =
        R"({"feature":"","device_level":2,"time":1767225600})";
    static constexpr const char* kMainThreadReply =
        R"({"feature":"4","device_level":2,"time":1767225600})";

    void SetUp() override {
        PerfFixture::SetUp();
        RegisterStandIns();
        Quorvel::Perf::RegisterFrameFeature();
        Quorvel::Perf::RegisterCPUFeature();
        Quorvel::Perf::RegisterGCFrameFeature();
        Quorvel::Perf::RegisterMemoryFeature();
        Quorvel::Perf::RegisterBatteryLevelFeature();
        Quorvel::Perf::RegisterGFXFeature();
        Quorvel::Perf::RegisterModelFeature();
        // The lambda holds its own copy of the shared pointer rather than the fixture's address,
        // so every layer it makes reads the same device object as the test.
        Quorvel::Perf::DeviceInfoManager::SetLayerFactoryForTest(
            [d = device] { return std::make_unique<ScriptedDeviceLayer>(d); });
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver([this](const FrameData& r) {
            std::lock_guard lock(mutex_);
            records_.push_back(r);
        });
    }
    void TearDown() override {
        // The observer captures the fixture's address, so it is detached before anything else is
        // torn down.
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver(nullptr);
        PerfFixture::TearDown();
        Quorvel::Perf::DeviceInfoManager::SetLayerFactoryForTest(nullptr);
        // The flag is not part of the fixture object, so a test that set it would otherwise leave
        // it on for the next one.
        Quorvel::Perf::PerfAnalyzer::SetIsDevelopmentForTest(false);
    }

    bool Start(const char* reply = kMainThreadReply) { return StartAnalyzer(reply); }

    // One frame of `ms` milliseconds of real time (fractions kept in ns).
    void Frame(double ms) {
        // Time moves before the frame runs, so the frame sees `ms` as its own duration. Rounding
        // matters for fractions: 1000.0 / 60 becomes 16666667 ns.
        Clock().AdvanceRealtimeNs(std::llround(ms * 1e6));
        P().RunFrame(0);
    }
    // Frames of `ms` until `n` samples closed.
    void Samples(int n, double ms = 1000.0 / 60) {
        int closed = 0;
        // The guard ends the loop when samples do not close, for example because the analyzer is
        // not running: with n = 3 it gives up after 3000 frames. The loop stops right at a close,
        // so the next frame opens a new sample.
        for (int guard = 0; closed < n && guard < n * 1000; ++guard) {
            const auto before = Quorvel::Perf::PerfAnalyzer::FrameIndex();
            Frame(ms);
            if (Quorvel::Perf::PerfAnalyzer::FrameIndex() != before)
                ++closed;
        }
    }
    // Everything closed reaches the sink now.
    std::vector<FrameData> Drained() {
        // The drain has to come before the lock: the observer locks mutex_ itself, and on this
        // same thread a second lock of a std::mutex would hang.
        Quorvel::Perf::PerfAnalyzerFrame::SendFrameData();
        std::lock_guard lock(mutex_);
        return records_;
    }
    FrameData Last() {
        auto all = Drained();
        // With no record yet this gives a default FrameData, so a test reads default values
        // instead of touching an empty vector.
        return all.empty() ? FrameData{} : all.back();
    }
    void ClearRecords() {
        // Draining first sends records that are closed but still waiting into the list about to be
        // emptied, so they cannot appear among later results.
        Quorvel::Perf::PerfAnalyzerFrame::SendFrameData();
        std::lock_guard lock(mutex_);
        records_.clear();
    }

    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    std::mutex mutex_;  // guards records_; main and logic thread
    // Grows over the whole test until ClearRecords(), so Drained() returns earlier samples too,
    // not just the newest.
    std::vector<FrameData> records_;
};

}  // namespace perftest
