/*
 * Runs the game's static launch trace client against a trace that a boot recorder has begun and
 * handed over, with simulated frames and a test server. The boot's recorder is gone by then, so
 * the trace reaches the client through the preferences: the first client call takes it over, and
 * the tests read the result back from storage. Stage watches are spawned as tasks and need frames
 * to run, so time is advanced after the spawn. Two parameterised suites build on the same fixture,
 * one for how a watch ends and one for which calls take the trace over.
 */
#include "launcher/LaunchTraceClient.h"

#include <gtest/gtest.h>

#include <functional>

#include "launcher/LaunchTraceRecorder.h"
#include "tests/launcher/LaunchTraceTestFixture.h"

namespace {

using namespace Quorvel::Launcher;

class LaunchTraceClientTest : public launchtest::LaunchTraceFixture {
protected:
    void SetUp() override {
        LaunchTraceFixture::SetUp();
        server_.Route("POST", "/prod/v1/report", launchtest::Answer(200));
        server_.Route("POST", "/prod/v1/report/batch", launchtest::Answer(200));
    }

    // The boot's part of a launch: begun and handed over.
    void BootHandsOver() {
        // The recorder is a local and dies on return, so the client can continue the launch only
        // from what HandoffOk left in storage.
        LaunchTraceRecorder boot;
        boot.Begin();
        boot.StageStart("invoke_game_entry");
        boot.HandoffOk("invoke_game_entry");
    }

    static std::vector<LaunchTraceStageData> TimeoutsOf(const LaunchTraceState& s) {
        std::vector<LaunchTraceStageData> out;
        for (const auto& stage : s.stages) {
            // Selects by code, because a stage can hold several records and an ordinary failure
            // differs from a timeout in nothing but that code.
            if (stage.code == "timeout") {
                out.push_back(stage);
            }
        }
        return out;
    }
};

TEST_F(LaunchTraceClientTest, ContinuesTheBootTraceAndCompletesIt) {
    BootHandsOver();
    // Read before the first client call, so the comparison below shows that the client kept the
    // boot's trace instead of starting its own.
    const std::string traceId = LaunchTraceStorage::ReadTrace().trace_id;
    LaunchTraceClient::StageStart("load_loading_scene");
    // This frame is the only time that passes between start and success, hence the cost of 70 in
    // the record.
    P().RunFrame(70);
    LaunchTraceClient::StageOk("load_loading_scene");
    LaunchTraceClient::SetUid("u-1");
    LaunchTraceClient::SetGameVersion("2.0.1");

    const LaunchTraceState stored = LaunchTraceStorage::ReadTrace();
    EXPECT_EQ(stored.trace_id, traceId);
    EXPECT_EQ(stored.uid, "u-1");
    EXPECT_EQ(stored.game_version, "2.0.1");
    EXPECT_EQ(stored.stages.back(), (LaunchTraceStageData{"load_loading_scene", 70, true, ""}));

    LaunchTraceClient::Complete();
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));
    // Calls after Complete must not write the trace again, or the next start would report this
    // finished launch as unfinished.
    LaunchTraceClient::StageStart("platform_login");
    LaunchTraceClient::StageFail("platform_login", "c", "m");
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));

    ExpectNextStartReportsNothing();
}

TEST_F(LaunchTraceClientTest, WithoutAStoredTraceNothingIsVisibleAndTheWatchUsesUpTheTimeout) {
    LaunchTraceClient::StageStart("load_font");
    platform::Spawn(LaunchTraceClient::WatchStage("load_font"));
    LaunchTraceClient::StageFail("load_font", "c", "m");
    // 31000 ms is more than a watch's 30000 ms, so the watch has ended before the next one starts.
    P().Advance(31000, 1000);
    // No client call follows this watch, so it runs its full time. The recorder then counts its
    // one timeout as reported although it is inactive and has nothing to store or send.
    platform::Spawn(LaunchTraceClient::WatchStage("load_stage"));
    P().Advance(31000, 1000);
    EXPECT_TRUE(LaunchTraceClient::Recorder().TimeoutReported());
    EXPECT_FALSE(LaunchTraceClient::Recorder().IsActive());
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));
    EXPECT_TRUE(server_.Requests().empty());
}

struct WatchCase {
    const char* name;
    std::function<void()> before;  // client calls before the watch starts
    std::function<void()> during;  // client calls 10 s into the watch
    bool timesOut;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchTraceWatchTest : public LaunchTraceClientTest,
                             public ::testing::WithParamInterface<WatchCase> {};

// A watch remembers how many operations its stage had when it started and times out if that count
// is unchanged 30000 ms later.
TEST_P(LaunchTraceWatchTest, WatchComparesTheStageCounter) {
    const WatchCase& c = GetParam();
    BootHandsOver();
    c.before();
    platform::Spawn(LaunchTraceClient::WatchStage("load_font"));
    P().Advance(10000, 1000);
    c.during();
    // 10000 + 19999 = 29999 ms, one short of the limit, so even the cases that time out must have
    // no record yet.
    P().RunFrame(19999);
    EXPECT_TRUE(TimeoutsOf(LaunchTraceStorage::ReadTrace()).empty());
    P().RunFrame(1);

    const auto timeouts = TimeoutsOf(LaunchTraceStorage::ReadTrace());
    if (c.timesOut) {
        // Stops the test here if the list is empty, since the next line reads its first element.
        ASSERT_EQ(timeouts.size(), 1u);
        EXPECT_EQ(timeouts[0].stage, "load_font");
        WaitForReport(1, "[LaunchTrace] Report success: stage_timeout/load_font");
    } else {
        EXPECT_TRUE(timeouts.empty());
        EXPECT_TRUE(Logs().Matching("stage_timeout").empty());
    }
}

// The count belongs to one stage and is taken at the start of the watch. A success before the
// watch therefore does not end it, and neither does a call for load_stage during a watch on
// load_font, while a failure of load_font does.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchTraceWatchTest,
    ::testing::Values(
        WatchCase{"ok_within_the_watch", [] { LaunchTraceClient::StageStart("load_font"); },
                  [] { LaunchTraceClient::StageOk("load_font"); }, false},
        WatchCase{"nothing_happens", [] { LaunchTraceClient::StageStart("load_font"); }, [] {},
                  true},
        WatchCase{"watch_after_the_last_operation", [] { LaunchTraceClient::StageOk("load_font"); },
                  [] {}, true},
        WatchCase{"other_stage_only", [] { LaunchTraceClient::StageStart("load_font"); },
                  [] { LaunchTraceClient::StageStart("load_stage"); }, true},
        WatchCase{"failure_counts_as_an_operation", [] {},
                  [] { LaunchTraceClient::StageFail("load_font", "c", "m"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whichever client operation comes first takes over the boot's trace.
struct FirstCallCase {
    const char* name;
    std::function<void()> call;
    // The stored trace after the call and 30000 ms; null when it was deleted.
    std::function<void(const LaunchTraceState*)> check;
    friend void PrintTo(const FirstCallCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchTraceFirstCallTest : public LaunchTraceClientTest,
                                 public ::testing::WithParamInterface<FirstCallCase> {};

TEST_P(LaunchTraceFirstCallTest, TakesOverTheBootTrace) {
    const FirstCallCase& c = GetParam();
    BootHandsOver();
    c.call();
    // The wait matters to the WatchStage case, whose watch has to run out before there is a record
    // to check. The other calls have their effect at once.
    P().Advance(30000, 1000);
    const bool stored = P().Prefs().HasKey(LaunchTraceStorage::TraceKey);
    const LaunchTraceState trace = LaunchTraceStorage::ReadTrace();
    // ReadTrace returns a state by value even when the key is gone, so the null pointer is what
    // tells a check that the trace was deleted.
    c.check(stored ? &trace : nullptr);
}

// Each case makes a single client call after the hand-over, so that call alone must have resumed
// the trace for its check to pass.
INSTANTIATE_TEST_SUITE_P(
    Operations, LaunchTraceFirstCallTest,
    ::testing::Values(
        FirstCallCase{"StageStart", [] { LaunchTraceClient::StageStart("load_font"); },
                      [](const LaunchTraceState* s) {
                          // ASSERT_NE returns from this lambda only, which is enough to keep the
                          // lines below it from using a null pointer.
                          ASSERT_NE(s, nullptr);
                          EXPECT_EQ(s->last_stage, "load_font");
                      }},
        FirstCallCase{"StageFail", [] { LaunchTraceClient::StageFail("load_font", "c", "m"); },
                      [](const LaunchTraceState* s) {
                          ASSERT_NE(s, nullptr);
                          // The stage was never started, so its cost is 0. Of the failure's two
                          // texts the record keeps the code "c" and not the message "m".
                          EXPECT_EQ(s->stages.back(),
                                    (LaunchTraceStageData{"load_font", 0, false, "c"}));
                      }},
        FirstCallCase{"SetUid", [] { LaunchTraceClient::SetUid("u-1"); },
                      [](const LaunchTraceState* s) {
                          ASSERT_NE(s, nullptr);
                          EXPECT_EQ(s->uid, "u-1");
                      }},
        FirstCallCase{"SetGameVersion", [] { LaunchTraceClient::SetGameVersion("2.0.1"); },
                      [](const LaunchTraceState* s) {
                          ASSERT_NE(s, nullptr);
                          EXPECT_EQ(s->game_version, "2.0.1");
                      }},
        FirstCallCase{"Complete", [] { LaunchTraceClient::Complete(); },
                      [](const LaunchTraceState* s) { EXPECT_EQ(s, nullptr); }},
        FirstCallCase{"WatchStage",
                      [] { platform::Spawn(LaunchTraceClient::WatchStage("load_font")); },
                      [](const LaunchTraceState* s) {
                          ASSERT_NE(s, nullptr);
                          // A watch does not start its stage, so the cost is 0 here although 30000
                          // ms have passed.
                          EXPECT_EQ(s->stages.back(),
                                    (LaunchTraceStageData{"load_font", 0, false, "timeout"}));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTraceClientTest, OneTimeoutOnlyThenLaterWatchesRecordNothing) {
    BootHandsOver();
    LaunchTraceClient::StageStart("load_font");
    platform::Spawn(LaunchTraceClient::WatchStage("load_font"));
    P().Advance(30000, 1000);
    platform::Spawn(LaunchTraceClient::WatchStage("load_stage"));
    // The first watch has used up the recorder's single timeout, so neither this direct call nor
    // the second watch adds a record.
    LaunchTraceClient::StageTimeout("load_config_files", "timeout", "Stage timeout");
    P().Advance(30000, 1000);
    const auto timeouts = TimeoutsOf(LaunchTraceStorage::ReadTrace());
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].stage, "load_font");
}

TEST_F(LaunchTraceClientTest, WatchWaitsScaledGameTime) {
    BootHandsOver();
    LaunchTraceClient::StageStart("load_font");
    P().SetTimeScale(0.5);
    platform::Spawn(LaunchTraceClient::WatchStage("load_font"));
    P().Advance(30000, 1000);  // 15000 ms of game time
    EXPECT_FALSE(LaunchTraceClient::Recorder().TimeoutReported());
    // Another 15000 ms of game time makes 30000, which ends the watch after 60000 ms of unscaled
    // time. LaunchTraceGuard differs: it goes by the UTC clock.
    P().Advance(30000, 1000);
    EXPECT_TRUE(LaunchTraceClient::Recorder().TimeoutReported());
    EXPECT_EQ(TimeoutsOf(LaunchTraceStorage::ReadTrace()).size(), 1u);
}

}  // namespace
