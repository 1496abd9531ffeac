#pragma once
// The game-reported collectors on a running analyzer: stand-ins in every
// row but the frame pipeline, the key events and the collectors a test
// registers; the ring drained on the main thread (switch 4 closed), every
// drained record's custom entries kept.
#include <mutex>
#include <vector>

#include "perf/capture/PerfAnalyzerFrame.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {

class GameFixture : public PerfFixture {
protected:
    static constexpr const char* kMainThreadReply =
        R"({"feature":"4","device_level":2,"time":1767225600})";
    using CustomList = std::vector<Quorvel::Perf::PerfAnalyzerProtoData::CustomFrameData>;

    void SetUp() override {
        PerfFixture::SetUp();
        RegisterStandIns();
        Quorvel::Perf::RegisterFrameFeature();
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver(
            [this](const Quorvel::Perf::PerfAnalyzerFrame::FrameData& r) {
                std::lock_guard lock(mutex_);
                drained_.push_back(r.customFrameData);
            });
    }
    void TearDown() override {
        Quorvel::Perf::PerfAnalyzerFrame::SetDrainObserver(nullptr);
        PerfFixture::TearDown();
    }

    // The custom entries of every record drained so far (drains first).
    std::vector<CustomList> Drained() {
        Quorvel::Perf::PerfAnalyzerFrame::SendFrameData();
        std::lock_guard lock(mutex_);
        return drained_;
    }

    std::mutex mutex_;  // guards drained_; the draining thread and the test
    std::vector<CustomList> drained_;
};

}  // namespace perftest
