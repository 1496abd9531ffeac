// The engine's per-frame figures: profiler markers timed by the Player's
// own phases (only while recording), the game's markers and figures, the
// render counters of the last completed frame, and the battery level.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/SystemFiles.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::ProfilerMarkers;

// Takes `ms` of real time in each Update, or in LateUpdate.
class Busy : public platform::Component {
public:
    // Both amounts are nanoseconds: 5000000 is 5 ms.
    Busy(std::int64_t updateNs, std::int64_t lateNs) : updateNs_(updateNs), lateNs_(lateNs) {}
    // Moves the manual clock instead of sleeping, so a marker open around this call measures
    // exactly this amount. It needs a Player built with a manual clock.
    void Update() override { GetPlayer().Manual()->AdvanceRealtimeNs(updateNs_); }
    void LateUpdate() override { GetPlayer().Manual()->AdvanceRealtimeNs(lateNs_); }

private:
    std::int64_t updateNs_, lateNs_;
};

class FrameFiguresTest : public testsupport::PlayerFixture {};

TEST_F(FrameFiguresTest, PlayerPhasesAreTimedOnlyWhileRecording) {
    auto& markers = P().Markers();
    P().CreateObject("busy")->AddComponent<Busy>(5000000, 2000000);
    P().RunFrame(16);
    P().RunFrame(16);
    // Two busy frames have passed, so a zero here means their time was not collected.
    EXPECT_EQ(markers.LastFrameNs(ProfilerMarkers::kBehaviourUpdate), 0);  // not recording
    markers.SetRecording(true);
    P().RunFrame(16);  // timed
    P().RunFrame(16);  // the timed frame is the last completed one
    EXPECT_EQ(markers.LastFrameNs(markers.Find("BehaviourUpdate")), 5000000);
    EXPECT_EQ(markers.LastFrameNs(markers.Find("LateBehaviourUpdate")), 2000000);
    // A known marker under which no clock time passed reads zero.
    EXPECT_EQ(markers.LastFrameNs(markers.Find("RenderLoop.Draw")), 0);
}

TEST_F(FrameFiguresTest, MarkersByNameBeginEndAndScope) {
    auto& markers = P().Markers();
    EXPECT_EQ(markers.Find("Unknown.Marker"), -1);
    // These numbers pin positions in the marker table; inserting or reordering built-in markers
    // before them changes the result.
    EXPECT_EQ(markers.Find("UI.UpdateBatches"), 20);
    EXPECT_EQ(markers.Find("UI.RenderOverlays"), 23);
    EXPECT_EQ(markers.Find("Shader.CreateGPUProgram"), 31);
    markers.SetRecording(true);
    const int physics = markers.Find("Physics.Simulate");
    markers.End(physics);  // no begin: ignored
    markers.Begin(physics);
    Clock().AdvanceRealtimeNs(1000);
    // The first start time stands, so the End below yields 1000 + 2000 = 3000 ns.
    markers.Begin(physics);  // already open: ignored
    Clock().AdvanceRealtimeNs(2000);
    markers.End(physics);
    {
        // The scope closes its marker at the end of the block, which adds 4000 ns to the same
        // frame.
        ProfilerMarkers::Scope scope(markers, physics);
        Clock().AdvanceRealtimeNs(4000);
    }
    markers.Add(physics, 10);
    EXPECT_EQ(markers.LastFrameNs(physics), 0);  // the running frame's
    P().RunFrame(0);
    // 3000 from the pair, 4000 from the scope and 10 added directly. The next frame records
    // nothing, so the figure falls back to zero instead of accumulating.
    EXPECT_EQ(markers.LastFrameNs(physics), 7010);
    P().RunFrame(0);
    EXPECT_EQ(markers.LastFrameNs(physics), 0);
    markers.RemoveForTest("Physics.Simulate");
    EXPECT_EQ(markers.Find("Physics.Simulate"), -1);
}

TEST_F(FrameFiguresTest, RenderCountersOfTheLastCompletedFrame) {
    auto& counters = P().RenderCounters();
    const int draws = counters.Find(platform::kDrawCallsCount);
    ASSERT_GE(draws, 0);
    EXPECT_EQ(counters.Find("Draw Calls"), -1);
    counters.Set(draws, 12);
    counters.Add(draws, 3);
    // Set and Add work on the running frame: 12 + 3 shows up as 15 only once that frame completes.
    EXPECT_EQ(counters.Last(draws), 0);
    P().RunFrame(16);
    EXPECT_EQ(counters.Last(draws), 15);
    P().RunFrame(16);
    EXPECT_EQ(counters.Last(draws), 0);
    // Find returns -1 for an unknown name, and reading that index gives zero.
    EXPECT_EQ(counters.Last(-1), 0);
}

TEST_F(FrameFiguresTest, BatteryLevelFromTheFirstBatteryElseTheSetting) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // entry, capacity text
        float expected;
    };
    // BAT1 is written before BAT0, yet BAT0's 57 wins, so the name decides and not the order of
    // creation. "full" is no number, so the search moves on to BAT1 and 88 becomes 0.88. The
    // adapter's "1" is not taken as a level.
    const Case cases[] = {
        {"no power supply: the setting", {}, 0.25f},
        {"an adapter only: the setting", {{"AC", "1\n"}}, 0.25f},
        {"the first battery by name", {{"BAT1", "40\n"}, {"BAT0", "57\n"}}, 0.57f},
        {"an unreadable capacity is skipped", {{"BAT0", "full"}, {"BAT1", "88"}}, 0.88f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps one case's batteries out of the next.
        testsupport::TempDir root;
        for (const auto& [entry, text] : c.files) {
            const auto dir = root.Path() / "sys/class/power_supply" / entry;
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "capacity") << text;
        }
        testsupport::TempDir data;
        platform::PlayerOptions options;
        options.dataFolder = data.Path();
        options.manualClock = true;
        // Stands for the root of the file system, so the lookup reads the entries written above
        // and not the machine's own.
        options.systemRoot = root.Path();
        options.batteryLevel = 0.25f;
        // The fixture's Player goes before another is built.
        DestroyPlayer();
        platform::Player player(options);
        EXPECT_FLOAT_EQ(player.BatteryLevel(), c.expected);
    }
}

}  // namespace
