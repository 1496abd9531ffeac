/*
 * Follows a launch trace through the recorder: Begin or Resume makes it active, stage calls add
 * records and save them, and HandoffOk or Complete ends the recorder's part. Failures are posted
 * at once, while a launch found unfinished by the next Begin goes through the stored queue and is
 * sent in batches. The tests share the preferences and the test server, so what is stored before
 * Begin decides what Begin reports. Time comes from the simulated clock, but requests use real
 * sockets, so results of sending are awaited with PumpUntil or WaitForReport.
 */
#include "launcher/LaunchTraceRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "launcher/LaunchTraceId.h"
#include "launcher/LaunchTraceReporter.h"
#include "platform/net/InFlightRequests.h"
#include "tests/launcher/LaunchTraceTestFixture.h"

namespace {

using namespace Quorvel::Launcher;

class LaunchTraceRecorderTest : public launchtest::LaunchTraceFixture {
protected:
    void SetUp() override {
        LaunchTraceFixture::SetUp();
        // All three report environments answer, so a report sent to the wrong one still arrives
        // and shows up in the path checks.
        for (const char* env : {"dev", "review", "prod"}) {
            server_.Route("POST", std::string("/") + env + "/v1/report", launchtest::Answer(200));
            server_.Route("POST", std::string("/") + env + "/v1/report/batch",
                          launchtest::Answer(200));
        }
    }

    static LaunchTraceEvent EventOf(const testsupport::RecordedRequest& r) {
        return ParseJsonText<LaunchTraceEvent>(r.body);
    }

    // Items of the batch requests, in the order sent.
    std::vector<LaunchTraceEvent> BatchItems() {
        std::vector<LaunchTraceEvent> items;
        for (const auto& r : server_.Requests()) {
            // Single reports are skipped because their body is one event and not a list of items.
            if (r.path.ends_with("/batch")) {
                for (auto& e : ParseJsonText<LaunchTraceBatchRequest>(r.body).items) {
                    items.push_back(std::move(e));
                }
            }
        }
        return items;
    }

    // An unfinished trace as a crashed launch left it.
    static LaunchTraceState Unfinished(std::string env = "prod") {
        LaunchTraceState s;
        s.trace_id = "1767225000000_aaaaaaaaaaaa";
        s.install_id = "anon_old";
        s.uid = "u7";
        s.platform = "android";
        s.channel = "velmarsk";
        s.app_version = 9;
        s.game_version = "0.9.0";
        s.env = std::move(env);
        s.started_at = 1767225000000;
        s.last_stage = "update_manifest";
        // 35 records are more than the 32 an event carries, and the rising names and costs show
        // which ones were kept.
        for (int i = 0; i < 35; ++i) {
            s.stages.push_back({"s" + std::to_string(i), i, true, ""});
        }
        return s;
    }

    std::int64_t Now() { return Clock().UtcNowMs(); }
};

TEST_F(LaunchTraceRecorderTest, BeginStartsANewPersistedTrace) {
    const std::int64_t start = Now();
    LaunchTraceRecorder recorder;
    recorder.Begin();

    const LaunchTraceState& s = recorder.State();
    EXPECT_TRUE(recorder.IsActive());
    EXPECT_TRUE(std::regex_match(s.trace_id, std::regex(std::to_string(start) + "_[0-9a-f]{12}")));
    EXPECT_EQ(s.install_id, LaunchTraceId::GetInstallId());
    EXPECT_EQ(s.uid, "");
    EXPECT_EQ(s.platform, "android");
    EXPECT_EQ(s.channel, "velmarsk");
    EXPECT_EQ(s.app_version, 9);
    EXPECT_EQ(s.game_version, "1.2.3");
    EXPECT_EQ(s.env, "prod");
    EXPECT_EQ(s.started_at, start);
    EXPECT_EQ(s.last_stage, "launcher_start");
    EXPECT_FALSE(s.completed);
    EXPECT_TRUE(s.stages.empty());
    // The restart makes the comparison depend on what Begin wrote to the preferences.
    RestartPlayer();
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), s);
}

TEST_F(LaunchTraceRecorderTest, StageRecordsCarryTheTimeSinceTheStageStarted) {
    LaunchTraceRecorder recorder;
    recorder.Begin();
    P().RunFrame(40);
    // There is no StageStart for this stage: Begin itself starts launcher_start, so the 40 ms
    // frame is counted.
    recorder.StageOk("launcher_start");
    recorder.StageStart("asset_initialize");
    P().RunFrame(250);
    recorder.StageOk("asset_initialize");
    // Without a start time the cost is recorded as 0 instead of the time since some other stage.
    recorder.StageOk("never_started");
    const std::int64_t t = Now();
    recorder.StageStart("clock_back");
    // The clock now stands 5000 ms before the stage's start; the negative difference is recorded
    // as 0.
    Clock().SetUtcMs(t - 5000);
    recorder.StageOk("clock_back");
    recorder.StageStart("long");
    // The stage began at t - 5000, so 3000005000 ms have passed. That exceeds a 32-bit signed
    // integer, and the cost is held at its maximum, 2147483647.
    Clock().SetUtcMs(t + 3000000000LL);
    recorder.StageOk("long");

    const std::vector<LaunchTraceStageData> expected = {
        {"launcher_start", 40, true, ""}, {"asset_initialize", 250, true, ""},
        {"never_started", 0, true, ""},   {"clock_back", 0, true, ""},
        {"long", 2147483647, true, ""},
    };
    EXPECT_EQ(recorder.State().stages, expected);
    EXPECT_EQ(recorder.State().last_stage, "long");
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), recorder.State());
}

TEST_F(LaunchTraceRecorderTest, StageFailurePostsOneFilledEvent) {
    LaunchTraceRecorder recorder;
    recorder.Begin();
    // Forty records, so that the event has to leave some out, and 400 ms that belong to the launch
    // but not to the failing stage.
    for (int i = 0; i < 40; ++i) {
        recorder.StageStart("s" + std::to_string(i));
        P().RunFrame(10);
        recorder.StageOk("s" + std::to_string(i));
    }
    recorder.SetUid("player-1");
    recorder.StageStart("update_manifest");
    P().RunFrame(600);
    // 255 units, then a pair that does not fit into 256, then more.
    const std::string message = std::string(255, 'm') + "\xf0\x9f\x98\x80" + std::string(50, 'z');
    recorder.StageFail("update_manifest", "manifest_update_failed", message);
    WaitForReport(1, "[LaunchTrace] Report success: stage_failed/update_manifest");

    const auto requests = server_.RequestsTo("/prod/v1/report");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    const LaunchTraceEvent e = EventOf(requests[0]);
    const LaunchTraceState& s = recorder.State();
    EXPECT_EQ(e.ver, 1);
    EXPECT_TRUE(
        std::regex_match(e.event_id, std::regex("evt_" + std::to_string(Now()) + "_[0-9a-f]{12}")));
    EXPECT_EQ(e.trace_id, s.trace_id);
    EXPECT_EQ(e.install_id, s.install_id);
    EXPECT_EQ(e.uid, "player-1");
    EXPECT_EQ(e.platform, "android");
    EXPECT_EQ(e.env, "prod");
    EXPECT_EQ(e.channel, "velmarsk");
    EXPECT_EQ(e.app_ver, "9");
    EXPECT_EQ(e.game_ver, "1.2.3");
    EXPECT_EQ(e.type, "stage_failed");
    EXPECT_EQ(e.stage, "update_manifest");
    // Now() is read after the wait for the report, so this holds as long as waiting does not move
    // the simulated clock.
    EXPECT_EQ(e.time, Now());
    EXPECT_EQ(e.cost_ms, 40 * 10 + 600);  // since the launch began, not the stage
    EXPECT_EQ(e.code, "manifest_update_failed");
    // The surrogate pair would take units 256 and 257. Cutting between them would leave half a
    // character, so the text ends one unit early.
    EXPECT_EQ(e.message, std::string(255, 'm'));
    EXPECT_EQ(e.host, "cdn.quorvel.example");
    EXPECT_EQ(e.path_hash, LaunchTraceId::HashPath(launchtest::kContentPath));
    EXPECT_EQ(e.network, "ReachableViaLocalAreaNetwork");
    EXPECT_EQ(e.device, "Quorvel Test Phone");
    EXPECT_EQ(e.os, "Android OS 14 / API-34");
    EXPECT_EQ(e.sdk_ver, "2022.3.9-host");
    // The first 32 records are sent, s0 to s31. The failed stage is not among them, but the event
    // names it in its own stage and code fields.
    ASSERT_EQ(e.steps.size(), 32u);
    EXPECT_EQ(e.steps, std::vector<LaunchTraceStageData>(s.stages.begin(), s.stages.begin() + 32));
    // The stored trace keeps every record, the failure without its message.
    ASSERT_EQ(s.stages.size(), 41u);
    EXPECT_EQ(s.stages.back(),
              (LaunchTraceStageData{"update_manifest", 600, false, "manifest_update_failed"}));
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), s);
}

TEST_F(LaunchTraceRecorderTest, LongMessagesKeepTheirFirst256Units) {
    LaunchTraceRecorder recorder;
    recorder.Begin();
    recorder.StageFail("a", "c", std::string(300, 'x'));
    // The same stage and code again, now with an empty message: a repeated failure is neither
    // merged with the first nor dropped.
    recorder.StageFail("a", "c", "");
    WaitForReport(2, "[LaunchTrace] Report success: stage_failed/a");
    const auto requests = server_.RequestsTo("/prod/v1/report");
    ASSERT_EQ(requests.size(), 2u);
    // The two reports are sent at once and may reach the server in either order.
    std::multiset<std::string> messages;
    for (const auto& r : requests) {
        messages.insert(EventOf(r).message);
    }
    // Each 'x' is one UTF-16 unit, so 300 of them are cut at exactly 256.
    EXPECT_EQ(messages, (std::multiset<std::string>{std::string(256, 'x'), ""}));
    EXPECT_EQ(recorder.State().stages.size(), 2u);  // a stage that fails twice: two records
}

TEST_F(LaunchTraceRecorderTest, UnfinishedLaunchIsQueuedAndFlushedOnceUnlimited) {
    // Has to be stored before Begin, which reads the old trace and then puts its own in its place.
    LaunchTraceStorage::WriteTrace(Unfinished());
    // A full daily counter of that kind does not hold it back.
    P().Prefs().SetString("launch_trace_limit_anon_old_9_update_manifest_previous_unfinished",
                          "20260101|3");
    // Taken before Begin, because the event is stamped there and the checks below compare with
    // this moment.
    const std::int64_t now = Now();
    LaunchTraceRecorder recorder;
    recorder.Begin();

    // Both conditions are needed: an empty queue alone does not tell that the server accepted the
    // batch, and the log line does.
    ASSERT_TRUE(PumpUntil([&] {
        return LaunchTraceStorage::ReadQueue().events.empty() &&
               Logs().Contains("[LaunchTrace] Report batch success: 1");
    }));
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/prod/v1/report/batch");
    const auto items = BatchItems();
    ASSERT_EQ(items.size(), 1u);
    const LaunchTraceEvent& e = items[0];
    // A fresh copy, since the stored one has been replaced by the new launch's trace.
    const LaunchTraceState old = Unfinished();
    EXPECT_EQ(e.type, "previous_unfinished");
    EXPECT_EQ(e.stage, "update_manifest");
    EXPECT_EQ(e.code, "unfinished");
    EXPECT_EQ(e.message, "Previous launch unfinished");
    EXPECT_EQ(e.trace_id, old.trace_id);
    EXPECT_EQ(e.install_id, "anon_old");
    // Who and what was running comes from the old trace: the event says 0.9.0 although the present
    // game version is 1.2.3.
    EXPECT_EQ(e.uid, "u7");
    EXPECT_EQ(e.game_ver, "0.9.0");
    EXPECT_EQ(e.app_ver, "9");
    EXPECT_EQ(e.env, "prod");
    EXPECT_EQ(e.time, now);
    // The cost spans from the old launch's start to this one, so it includes the time the game was
    // not running.
    EXPECT_EQ(e.cost_ms, now - old.started_at);
    // Host, path and device are not part of the stored trace and are filled in from the present
    // launch.
    EXPECT_EQ(e.host, "cdn.quorvel.example");
    EXPECT_EQ(e.path_hash, LaunchTraceId::HashPath(launchtest::kContentPath));
    EXPECT_EQ(e.device, "Quorvel Test Phone");
    EXPECT_EQ(e.steps,
              std::vector<LaunchTraceStageData>(old.stages.begin(), old.stages.begin() + 32));
    EXPECT_NE(recorder.State().trace_id, old.trace_id);
    EXPECT_EQ(LaunchTraceStorage::ReadTrace().trace_id, recorder.State().trace_id);
}

TEST_F(LaunchTraceRecorderTest, BeginFlushesTheQueueAndKeepsRetriesAndReportsMadeMeanwhile) {
    // The dev batch is held by the server until the live report below has
    // been queued, so that report lands in the queue while the flush waits.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The handler shares ownership of the flag, so it stays valid even if a failed assertion ends
    // the test while a request is still being held.
    server_.Route("POST", "/dev/v1/report/batch", [release](const testsupport::RecordedRequest&) {
        // The limit lets the handler finish when the test ends early and never sets the flag.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release->load() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return launchtest::Answer(200);
    });
    // The refused batch has to return to the queue, and the flush has to go on to the next
    // environment all the same.
    server_.Route("POST", "/review/v1/report/batch", launchtest::Answer(503));
    // The live failure is refused too, which is what puts it into the queue during the flush.
    server_.Route("POST", "/prod/v1/report", launchtest::Answer(503));
    LaunchTraceQueue queue;
    queue.events = {MakeEvent("e_stage", "staging"), MakeEvent("e_dev", "dev"),
                    MakeEvent("e_review", "trial")};
    LaunchTraceStorage::WriteQueue(queue);
    // Begin turns this into a fourth event, queued behind the three above with the environment
    // "prod".
    LaunchTraceStorage::WriteTrace(Unfinished());

    LaunchTraceRecorder recorder;
    recorder.Begin();
    EXPECT_TRUE(recorder.IsActive());  // the flush does not hold up the boot
    recorder.StageFail("launcher_start", "E9", "live");
    ASSERT_TRUE(PumpUntil([&] {
        return Logs().Contains(
            "[LaunchTrace] Report queued send failed: stage_failed/launcher_start");
    }));
    // Released only after the log shows the live report in the queue; any earlier and the flush
    // might end before there was anything to preserve.
    release->store(true);
    // The prod batch is the last of the three and carries two events, so this line marks the end
    // of the sending.
    ASSERT_TRUE(
        PumpUntil([&] { return Logs().Contains("[LaunchTrace] Report batch success: 2"); }));

    std::vector<std::string> batches;
    std::vector<std::vector<std::string>> ids;
    for (const auto& r : server_.Requests()) {
        if (!r.path.ends_with("/batch")) {
            continue;
        }
        batches.push_back(r.path);
        ids.emplace_back();
        for (const auto& item : ParseJsonText<LaunchTraceBatchRequest>(r.body).items) {
            // The unfinished event gets a generated id, so it is recognised by its type.
            ids.back().push_back(item.type == "previous_unfinished" ? "previous" : item.event_id);
        }
    }
    // One request for each environment, in the order dev, review, prod, and not in the order of
    // the queue, which began with "staging".
    EXPECT_EQ(batches, (std::vector<std::string>{"/dev/v1/report/batch", "/review/v1/report/batch",
                                                 "/prod/v1/report/batch"}));
    // An unknown env goes to "prod", the fallback of the boot's flush.
    EXPECT_EQ(ids, (std::vector<std::vector<std::string>>{
                       {"e_dev"}, {"e_review"}, {"e_stage", "previous"}}));

    const LaunchTraceQueue left = LaunchTraceStorage::ReadQueue();
    // Writing back just the retries would lose the live report, and leaving the queue as it was
    // would send the accepted events again.
    ASSERT_EQ(left.events.size(), 2u);
    EXPECT_EQ(left.events[0].event_id, "e_review");  // the retried batch
    // Queued as "trial", it comes back under the mapped name.
    EXPECT_EQ(left.events[0].env, "review");
    EXPECT_EQ(left.events[1].type, "stage_failed");  // queued while the flush ran
    EXPECT_EQ(left.events[1].trace_id, recorder.State().trace_id);
}

TEST_F(LaunchTraceRecorderTest, UnfinishedEnvIsMappedToAReportEnv) {
    // When the unfinished event is made, the unknown "staging" becomes "dev", unlike in the flush
    // of an already queued event, where it falls back to "prod".
    const std::pair<const char*, const char*> cases[] = {{"trial", "review"},
                                                         {"release", "prod"},
                                                         {"develop", "dev"},
                                                         {"staging", "dev"},
                                                         {"", "dev"}};
    // No flush: the server's quick answer could empty the queue inside Begin.
    Quorvel::Launcher::AppConfig::SetLaunchTraceReportBaseUrl("");
    for (const auto& [stored, sent] : cases) {
        // Replaces the trace that the previous turn's Begin left, which would otherwise be the
        // unfinished one found here.
        LaunchTraceStorage::WriteTrace(Unfinished(stored));
        LaunchTraceRecorder recorder;
        recorder.Begin();
        const auto queue = LaunchTraceStorage::ReadQueue();
        ASSERT_EQ(queue.events.size(), 1u);
        EXPECT_EQ(queue.events[0].env, sent) << stored;
        // Emptied so that the next turn again finds exactly one event.
        LaunchTraceStorage::WriteQueue({});
    }
}

TEST_F(LaunchTraceRecorderTest, CompletedOrIdlessTraceGivesNoUnfinishedEvent) {
    LaunchTraceState completed = Unfinished();
    completed.completed = true;
    LaunchTraceState idless = Unfinished();
    idless.trace_id = "";
    for (const LaunchTraceState& stored : {completed, idless}) {
        LaunchTraceStorage::WriteTrace(stored);
        LaunchTraceRecorder recorder;
        recorder.Begin();
        EXPECT_TRUE(LaunchTraceStorage::ReadQueue().events.empty());

        // Stored a second time because Begin has replaced it with an active trace, which Resume
        // would take over.
        LaunchTraceStorage::WriteTrace(stored);
        LaunchTraceRecorder resumed;
        resumed.Resume();
        EXPECT_FALSE(resumed.IsActive());
    }
}

TEST_F(LaunchTraceRecorderTest, CompleteDeletesTheTraceAndReportsNothing) {
    LaunchTraceRecorder recorder;
    recorder.Begin();
    recorder.StageOk("launcher_start");
    recorder.Complete();
    EXPECT_FALSE(recorder.IsActive());
    // The state in memory stays readable after Complete; only the stored copy is deleted.
    EXPECT_TRUE(recorder.State().completed);
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));
    // A late failure must not bring the deleted trace back, or the next start would report a
    // launch that had finished.
    recorder.StageFail("x", "c", "m");
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));

    ExpectNextStartReportsNothing();
}

TEST_F(LaunchTraceRecorderTest, InactiveRecorderDoesNothingButUsesUpItsTimeout) {
    LaunchTraceRecorder recorder;
    recorder.StageStart("a");
    recorder.StageOk("a");
    recorder.StageFail("a", "c", "m");
    recorder.SetUid("u");
    recorder.SetGameVersion("g");
    recorder.HandoffOk("a");
    recorder.Complete();
    // A tick on an inactive recorder leaves the timeout unused, whereas the direct StageTimeout
    // call below uses it up without recording anything.
    recorder.TickTimeout();
    EXPECT_FALSE(recorder.TimeoutReported());
    recorder.StageTimeout("a", "timeout", "Stage timeout");
    EXPECT_TRUE(recorder.TimeoutReported());
    EXPECT_EQ(recorder.State(), LaunchTraceState{});
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));
    // Gives a request started by mistake the chance to go out before the server's list is checked.
    P().RunFrames(3, 0);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(LaunchTraceRecorderTest, ResumeTakesOverAnUnfinishedTrace) {
    LaunchTraceStorage::WriteTrace(Unfinished());
    LaunchTraceRecorder recorder;
    recorder.Resume();
    ASSERT_TRUE(recorder.IsActive());
    // The 120 ms count from Resume, because the trace stores no start time for its last stage.
    P().RunFrame(120);
    recorder.StageOk("update_manifest");  // its start time is the moment of the take-over
    recorder.SetGameVersion(std::string(300, 'v'));
    recorder.SetUid("u\xf0\x9f\x98\x80");
    const LaunchTraceState stored = LaunchTraceStorage::ReadTrace();
    EXPECT_EQ(stored.trace_id, Unfinished().trace_id);
    // 35 stored records and the new one; taking a trace over neither drops nor shortens its list.
    EXPECT_EQ(stored.stages.size(), 36u);
    EXPECT_EQ(stored.stages.back(), (LaunchTraceStageData{"update_manifest", 120, true, ""}));
    EXPECT_EQ(stored.game_version, std::string(256, 'v'));
    // The uid is well below 256 units, so its surrogate pair is kept whole.
    EXPECT_EQ(stored.uid, "u\xf0\x9f\x98\x80");
}

TEST_F(LaunchTraceRecorderTest, HandoffSavesOnlyWhenTheStoredTraceHasNotMovedOn) {
    LaunchTraceRecorder boot;
    boot.Begin();
    boot.StageStart("invoke_game_entry");
    boot.HandoffOk("invoke_game_entry");
    EXPECT_FALSE(boot.IsActive());
    // The stored trace still had the boot's id and last stage, so the hand-over added its own
    // record.
    EXPECT_EQ(LaunchTraceStorage::ReadTrace().stages.back(),
              (LaunchTraceStageData{"invoke_game_entry", 0, true, ""}));

    // The game's client resumes during the entry call and records a stage.
    LaunchTraceRecorder boot2;
    boot2.Begin();
    boot2.StageStart("invoke_game_entry");
    LaunchTraceRecorder client;
    client.Resume();
    client.StageStart("load_loading_scene");
    // boot2 still holds invoke_game_entry as its last stage while storage already says
    // load_loading_scene. Saving its copy now would wipe out the client's progress.
    boot2.HandoffOk("invoke_game_entry");
    EXPECT_FALSE(boot2.IsActive());
    const LaunchTraceState stored = LaunchTraceStorage::ReadTrace();
    EXPECT_EQ(stored.last_stage, "load_loading_scene");
    // The success of the hand-over is given up in favour of the newer trace, so no record of it
    // appears.
    EXPECT_TRUE(stored.stages.empty());

    // Another launch's trace stored meanwhile at the same stage stays too.
    LaunchTraceRecorder boot3;
    boot3.Begin();
    boot3.StageStart("invoke_game_entry");
    LaunchTraceState other = LaunchTraceStorage::ReadTrace();
    // The last stage stays equal, so only the comparison of ids can keep boot3 from overwriting
    // this trace.
    other.trace_id = "1767225000000_bbbbbbbbbbbb";
    LaunchTraceStorage::WriteTrace(other);
    boot3.HandoffOk("invoke_game_entry");
    EXPECT_FALSE(boot3.IsActive());
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), other);
}

// A report server answering in 0.8 s, later than the game's quick quit (0.3 s
// after the hand-over) but within the quit's wait of at most 2000 ms for
// the reports on their way: over three starts, each failing a stage and
// quitting early, the server gets every launch report once.
TEST_F(LaunchTraceRecorderTest, ASlowServerGetsEachLaunchReportOnceAcrossThreeStarts) {
    server_.Route("POST", "/prod/v1/report", launchtest::Answer(200, 800));
    server_.Route("POST", "/prod/v1/report/batch", launchtest::Answer(200, 800));
    // No start calls Complete, so the second and the third each find the trace of the one before
    // and send it as unfinished.
    for (int start = 1; start <= 3; ++start) {
        if (start > 1) {
            RestartPlayer();
        }
        LaunchTraceRecorder recorder;
        recorder.Begin();
        recorder.StageStart("update_manifest");
        recorder.StageFail("update_manifest", "manifest_update_failed",
                           "Update package manifest failed");
        P().RunFrame(300);  // the quit
        // As the player's exit: frames until a whole frame ran with no
        // request on its way, at most 2000 ms (real time: real sockets).
        int quietFrames = 0;
        ASSERT_TRUE(PumpUntil(
            [&] {
                // A request on its way sets the count back to 0. Two idle checks in a row mean
                // that a whole frame lay between them, in which finished requests could be handled
                // or new ones begun.
                quietFrames = platform::InFlightRequests::Count() > 0 ? 0 : quietFrames + 1;
                return quietFrames > 1;
            },
            std::chrono::milliseconds(2000)))
            << "start " << start;
        P().SendQuit();
    }

    std::map<std::string, int> received;  // event id -> times received
    std::vector<std::string> kinds;
    // Batch items and single reports are counted in one map, so an event sent live and again from
    // the queue would show up as 2.
    for (const auto& e : BatchItems()) {
        ++received[e.event_id];
        kinds.push_back(e.type);
    }
    for (const auto& r : server_.RequestsTo("/prod/v1/report")) {
        const LaunchTraceEvent e = EventOf(r);
        ++received[e.event_id];
        kinds.push_back(e.type);
    }
    // Three failures, one from each start, but only two unfinished launches: the third start's
    // trace is still stored for a start that does not come.
    EXPECT_THAT(kinds, ::testing::UnorderedElementsAre("previous_unfinished", "previous_unfinished",
                                                       "stage_failed", "stage_failed",
                                                       "stage_failed"));
    for (const auto& [id, times] : received) {
        EXPECT_EQ(times, 1) << id;
    }
    // Anything left here would be sent again by the next Begin, although the server already has
    // it.
    EXPECT_TRUE(LaunchTraceStorage::ReadQueue().events.empty());
}

}  // namespace
