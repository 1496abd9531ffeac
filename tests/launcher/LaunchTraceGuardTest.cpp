/*
 * Checks the component that watches the boot's current stage frame by frame and has the recorder
 * time it out after 30000 ms. The guard holds a pointer to the fixture's recorder, and the tests
 * change that recorder and the clock, then run frames so that the guard can look at both. Results
 * are read from the recorder's state, the stored trace and the reports at the test server.
 */
#include "launcher/LaunchTraceGuard.h"

#include <gtest/gtest.h>

#include "launcher/LaunchTraceRecorder.h"
#include "tests/launcher/LaunchTraceTestFixture.h"

namespace {

using namespace Quorvel::Launcher;

class LaunchTraceGuardTest : public launchtest::LaunchTraceFixture {
protected:
    void SetUp() override {
        LaunchTraceFixture::SetUp();
        server_.Route("POST", "/prod/v1/report", launchtest::Answer(200));
        auto object = P().CreateObject("AppEntry");
        // The guard is attached before any Begin, so it also has to cope with frames in which the
        // recorder is inactive.
        object->AddComponent<LaunchTraceGuard>().Init(&recorder_);
    }

    std::vector<LaunchTraceStageData> Timeouts() const {
        std::vector<LaunchTraceStageData> out;
        for (const auto& s : recorder_.State().stages) {
            if (s.code == "timeout") {
                out.push_back(s);
            }
        }
        return out;
    }

    LaunchTraceRecorder recorder_;
};

TEST_F(LaunchTraceGuardTest, TimesOutTheLastStageAtExactly30000Ms) {
    recorder_.Begin();
    recorder_.StageOk("launcher_start");
    recorder_.StageStart("package_initialize");
    // 29999 ms in one frame stays below the limit; the 1 ms frame after it reaches 30000 exactly,
    // so the limit itself already counts.
    P().RunFrame(29999);
    EXPECT_TRUE(Timeouts().empty());
    P().RunFrame(1);
    const std::vector<LaunchTraceStageData> expected = {
        {"package_initialize", 30000, false, "timeout"}};
    EXPECT_EQ(Timeouts(), expected);
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), recorder_.State());

    WaitForReport(1, "[LaunchTrace] Report success: stage_timeout/package_initialize");
    const auto e = ParseJsonText<LaunchTraceEvent>(server_.Requests()[0].body);
    EXPECT_EQ(e.type, "stage_timeout");
    EXPECT_EQ(e.code, "timeout");
    EXPECT_EQ(e.message, "Stage timeout");
    // The event's cost runs from the start of the launch. It equals the stage's cost because no
    // time passed before the stage began.
    EXPECT_EQ(e.cost_ms, 30000);
}

TEST_F(LaunchTraceGuardTest, CountsUtcWallTimeNotGameOrRealTime) {
    recorder_.Begin();
    recorder_.StageStart("package_initialize");
    P().SetTimeScale(0);  // game time stands still
    P().RunFrame(29999);
    EXPECT_TRUE(Timeouts().empty());
    Clock().SetUtcMs(Clock().UtcNowMs() + 1);  // wall time only
    // A frame of 0 ms adds no time but lets the guard see the clock that was moved by hand.
    P().RunFrame(0);
    const std::vector<LaunchTraceStageData> expected = {
        {"package_initialize", 30000, false, "timeout"}};
    EXPECT_EQ(Timeouts(), expected);
}

TEST_F(LaunchTraceGuardTest, RecordsOneTimeoutPerRecorderAndTheStageCanStillSucceed) {
    recorder_.Begin();
    recorder_.StageStart("package_initialize");
    // In steps of 500 ms the limit is met exactly at the 60th frame, giving a record of 30000; the
    // success that follows at 31000 is added beside it.
    P().Advance(31000, 500);
    recorder_.StageOk("package_initialize");
    recorder_.StageStart("request_package_version");
    // Twice the limit passes without a second record, because the one timeout belongs to the
    // recorder and not to the stage.
    P().Advance(61000, 500);

    const std::vector<LaunchTraceStageData> expected = {
        {"package_initialize", 30000, false, "timeout"},
        {"package_initialize", 31000, true, ""},
    };
    EXPECT_EQ(recorder_.State().stages, expected);
    WaitForReport(1, "[LaunchTrace] Report success: stage_timeout/package_initialize");
    P().RunFrames(3, 0);
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(LaunchTraceGuardTest, NothingAfterHandoffOrComplete) {
    const std::pair<const char*, void (*)(LaunchTraceRecorder&)> endings[] = {
        {"handoff", [](LaunchTraceRecorder& r) { r.HandoffOk("invoke_game_entry"); }},
        {"complete", [](LaunchTraceRecorder& r) { r.Complete(); }},
    };
    for (const auto& [name, end] : endings) {
        // Assigned in place, so the guard's pointer stays valid and the next ending starts with an
        // unused timeout.
        recorder_ = LaunchTraceRecorder{};
        recorder_.Begin();
        recorder_.StageStart("invoke_game_entry");
        end(recorder_);
        P().Advance(40000, 1000);
        EXPECT_FALSE(recorder_.TimeoutReported()) << name;
        EXPECT_TRUE(Timeouts().empty()) << name;
    }
}

}  // namespace
