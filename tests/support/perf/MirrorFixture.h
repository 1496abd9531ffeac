#pragma once
// The analyzer with every real feature on a data folder of the test's
// choosing (header-only): all switches open, so the logic thread drains;
// samples closed one at a time, each only once the previous one was
// drained (so the ring never overflows and the sync files hold the sample
// just closed); report uploads recorded and never sent. Used by the kill
// tests and by perf_sync_child, which they start on the same folder.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerFeatures.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ReportUpload.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {

class MirrorFixture : public PerfFixture {
protected:
    static constexpr const char* kAllOpen = R"({"feature":"","device_level":2,"time":1767225600})";

    void SetUp() override {
        PerfFixture::SetUp();
        // Nothing leaves the process: a queued report stays queued.
        Quorvel::Perf::ReportUploader::SetTransportForTest([](Quorvel::Perf::UploadJob) {});
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver(
            [this](const Quorvel::Perf::PerfAnalyzerFrame::FrameData&) {
                drained_.fetch_add(1, std::memory_order_acq_rel);
            });
    }
    void TearDown() override {
        Quorvel::Perf::PerfAnalyzerAgent::Dispose();
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver({});
        Quorvel::Perf::ReportUploader::SetTransportForTest({});
        PerfFixture::TearDown();
    }

    // The Player's data folder: folder_ when set (before SetUp or a
    // restart), else the fixture's temp folder.
    platform::PlayerOptions MakeOptions() override {
        auto options = PerfFixture::MakeOptions();
        if (!folder_.empty())
            options.dataFolder = folder_;
        return options;
    }
    std::filesystem::path Folder() const { return folder_.empty() ? dataDir_.Path() : folder_; }

    // Every feature the player registers, every switch open.
    bool StartReal() {
        Quorvel::Perf::RegisterPerfAnalyzerFeatures();
        drained_.store(0, std::memory_order_release);
        return StartAnalyzer(kAllOpen);
    }

    // Records the draining thread has handed on (encoded, mirrored, stored).
    std::int64_t Drained() const { return drained_.load(std::memory_order_acquire); }

    // Closes one sample, then waits (real time, at most `limit`) until the
    // draining thread has handed it on. False when it did not in time.
    bool CloseSampleMirrored(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto want = Drained() + 1;
        RunSamples(1);
        const auto until = std::chrono::steady_clock::now() + limit;
        while (Drained() < want) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::filesystem::path folder_;

private:
    std::atomic<std::int64_t> drained_{0};  // the draining thread counts, any thread reads
};

}  // namespace perftest
