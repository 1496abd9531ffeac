/*
 * Drives LaunchTraceReporter against a loopback HTTP server and checks the requests that arrive,
 * the events left in the stored queue and the log lines. Report counts an event against a daily
 * limit, stores it, posts it and takes it out of the queue again unless the outcome calls for
 * another try; FlushQueue later sends what stayed behind, one batch per env. Routes are set before
 * the call that sends, and a delayed answer is how a test holds a request on its way while it
 * restarts the player or touches the queue.
 */
#include "launcher/LaunchTraceReporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/launcher/LaunchTraceTestFixture.h"

namespace {

using namespace Quorvel::Launcher;

// The first path segment is the event's env, so this route only fits events made with "prod".
constexpr const char* kReportPath = "/prod/v1/report";

class LaunchTraceReporterTest : public launchtest::LaunchTraceFixture {
protected:
    // Builds the preference key of the daily counter and has to match the reporter's own format.
    // The event id is not part of it: events with the same install, app version, stage and type
    // share one counter.
    static std::string LimitKey(const LaunchTraceEvent& e) {
        return "launch_trace_limit_" + e.install_id + "_" + e.app_ver + "_" + e.stage + "_" +
               e.type;
    }
    std::vector<std::string> QueuedIds() { return EventIds(LaunchTraceStorage::ReadQueue()); }
};

TEST_F(LaunchTraceReporterTest, ReportPostsTheEventJsonToItsEnv) {
    server_.Route("POST", "/review/v1/report", launchtest::Answer(200));
    const LaunchTraceEvent event = MakeEvent("evt_1", "review");
    RunToEnd(LaunchTraceReporter::Report(event));

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/review/v1/report");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, ToJsonText(event));
    EXPECT_TRUE(Logs().Contains("[LaunchTrace] Report send: stage_failed/load_font"));
    EXPECT_TRUE(Logs().Contains("[LaunchTrace] Report success: stage_failed/load_font"));
    // Report stores the event before it sends, so an empty queue here means that the 200 took it
    // out again.
    EXPECT_TRUE(QueuedIds().empty());
}

// One row of the outcome table: what the server does, and whether the event must still be stored
// afterwards. PrintTo makes GoogleTest show the row's name in its messages in place of raw bytes.
struct OutcomeCase {
    const char* name;
    int status;   // 0: nothing listens on the port
    int delayMs;  // answer later than the 1 s time-out when > 1000
    bool queued;
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchTraceReportOutcomeTest : public LaunchTraceReporterTest,
                                     public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(LaunchTraceReportOutcomeTest, OutcomeDecidesWhetherTheEventIsQueued) {
    const OutcomeCase& c = GetParam();
    // A port without a listener makes the connection itself fail, so this row has no HTTP status
    // at all.
    if (c.status == 0) {
        AppConfig::SetLaunchTraceReportBaseUrl(
            "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()));
    } else {
        server_.Route("POST", kReportPath, launchtest::Answer(c.status, c.delayMs));
    }
    RunToEnd(LaunchTraceReporter::Report(MakeEvent("evt_1", "prod")));

    // A 400 or 404 is a final refusal and the event is dropped. With 503, 302, a refused
    // connection or a time-out it stays queued for a later flush.
    EXPECT_EQ(QueuedIds(),
              c.queued ? std::vector<std::string>{"evt_1"} : std::vector<std::string>{});
    EXPECT_EQ(Logs().Contains("[LaunchTrace] Report queued send failed: stage_failed/load_font"),
              c.queued);
    // The status alone is not enough: the slower_than_timeout row answers 200 too, but after 1500
    // ms, when the client has already given up.
    EXPECT_EQ(Logs().Contains("[LaunchTrace] Report success: stage_failed/load_font"),
              c.status == 200 && c.delayMs == 0);
    // A dropped event is logged as failed just like a queued one, so every row but "ok" expects
    // exactly one such line.
    EXPECT_EQ(Logs().Matching("[LaunchTrace] Report failed: ").size(),
              c.status == 200 && c.delayMs == 0 ? 0u : 1u);
}

// The names become part of the test names, where GoogleTest wants unique ones made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, LaunchTraceReportOutcomeTest,
                         ::testing::Values(OutcomeCase{"ok", 200, 0, false},
                                           OutcomeCase{"not_found", 404, 0, false},
                                           OutcomeCase{"bad_request", 400, 0, false},
                                           OutcomeCase{"unavailable", 503, 0, true},
                                           OutcomeCase{"redirect", 302, 0, true},
                                           OutcomeCase{"refused", 0, 0, true},
                                           OutcomeCase{"slower_than_timeout", 200, 1500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The four events differ only in id and so share one counter. The limit is spent although nothing
// is sent: three events are queued and the fourth is skipped and not stored, which keeps a build
// without a URL from filling the queue with one kind.
TEST_F(LaunchTraceReporterTest, EmptyBaseUrlQueuesWithoutARequestWithinTheDailyLimit) {
    AppConfig::SetLaunchTraceReportBaseUrl("");
    for (const char* id : {"evt_1", "evt_2", "evt_3", "evt_4"}) {
        RunToEnd(LaunchTraceReporter::Report(MakeEvent(id, "prod")));
    }
    EXPECT_EQ(
        Logs().Matching("[LaunchTrace] Report queued url empty: stage_failed/load_font").size(),
        3u);
    EXPECT_EQ(
        Logs().Matching("[LaunchTrace] Report skipped by limit: stage_failed/load_font").size(),
        1u);
    EXPECT_EQ(QueuedIds(), (std::vector<std::string>{"evt_1", "evt_2", "evt_3"}));
    EXPECT_TRUE(server_.Requests().empty());
}

// Report takes the env as it stands and drops "staging", whereas FlushQueue maps such a value to
// its fallback. The second event uses another stage so that it has a counter of its own.
TEST_F(LaunchTraceReporterTest, InvalidEnvOrMissingIdIsDroppedWithoutARequest) {
    RunToEnd(LaunchTraceReporter::Report(MakeEvent("evt_1", "staging")));
    RunToEnd(LaunchTraceReporter::Report(MakeEvent("", "prod", "other_stage")));
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(QueuedIds().empty());
}

TEST_F(LaunchTraceReporterTest, FourthReportOfAKindOnOneUtcDayIsSkipped) {
    server_.Route("POST", kReportPath, launchtest::Answer(503));  // attempts count, not successes
    const LaunchTraceEvent event = MakeEvent("evt_1", "prod");
    // One second before midnight UTC, so that the step to 1767312000000 below crosses the day by
    // exactly 1000 ms.
    Clock().SetUtcMs(1767311999000);  // 2026-01-01T23:59:59Z
    for (int i = 0; i < 4; ++i) {
        RunToEnd(LaunchTraceReporter::Report(event));
    }
    EXPECT_EQ(server_.Requests().size(), 3u);
    EXPECT_EQ(
        Logs().Matching("[LaunchTrace] Report skipped by limit: stage_failed/load_font").size(),
        1u);
    // The value is the UTC day and the count, joined by a pipe. The skipped fourth report leaves
    // it at 3.
    EXPECT_EQ(P().Prefs().GetString(LimitKey(event)), "20260101|3");

    // Another kind has its own counter.
    RunToEnd(LaunchTraceReporter::Report(MakeEvent("evt_2", "prod", "load_font_2")));
    EXPECT_EQ(server_.Requests().size(), 4u);

    Clock().SetUtcMs(1767312000000);  // next UTC day
    RunToEnd(LaunchTraceReporter::Report(event));
    EXPECT_EQ(server_.Requests().size(), 5u);
    // A new day starts again at 1 under the same key, so old counters are overwritten and do not
    // pile up per day.
    EXPECT_EQ(P().Prefs().GetString(LimitKey(event)), "20260102|1");
}

// Persist first: the counter and the event are stored before the request
// goes out, so a kill while it is on its way loses nothing.
TEST_F(LaunchTraceReporterTest, CounterAndEventAreSavedBeforeTheRequestGoesOut) {
    // The 500 ms delay leaves time to restart the player after the server has seen the request and
    // before the answer arrives.
    server_.Route("POST", kReportPath, launchtest::Answer(200, 500));
    const LaunchTraceEvent event = MakeEvent("evt_1", "prod");
    platform::Spawn(LaunchTraceReporter::Report(event));
    ASSERT_TRUE(PumpUntil([&] { return server_.Requests().size() == 1; }));
    RestartPlayer();  // killed while the request is on its way
    EXPECT_EQ(P().Prefs().GetString(LimitKey(event)), "20260101|1");
    EXPECT_EQ(QueuedIds(), std::vector<std::string>{"evt_1"});
}

// A live report still on its way when a flush reads the queue is left to its
// own send: the server gets it once.
TEST_F(LaunchTraceReporterTest, AFlushLeavesALiveReportOnItsWayToItsOwnSend) {
    // The delay keeps the live report unanswered while the flush reads the queue, which by then
    // holds both events.
    server_.Route("POST", kReportPath, launchtest::Answer(200, 300));
    server_.Route("POST", "/prod/v1/report/batch", launchtest::Answer(200));
    launchtest::TaskEnd live, flush;
    platform::Spawn(launchtest::Observed(LaunchTraceReporter::Report(MakeEvent("evt_live", "prod")),
                                         &live));
    LaunchTraceStorage::AddQueue(MakeEvent("evt_old", "prod"));
    // Holds without any pumping: Spawn has already run Report up to its send, so evt_live was
    // stored ahead of evt_old.
    ASSERT_EQ(QueuedIds(), (std::vector<std::string>{"evt_live", "evt_old"}));
    platform::Spawn(launchtest::Observed(LaunchTraceReporter::FlushQueue("prod"), &flush));
    ASSERT_TRUE(PumpUntil([&] { return live.done && flush.done; }));

    // Gathers the ids from single reports and batches alike. The matcher below ignores order but
    // not repeats, so evt_live going out twice would fail.
    std::vector<std::string> sent;
    for (const auto& r : server_.Requests()) {
        if (r.path == kReportPath) {
            sent.push_back(ParseJsonText<LaunchTraceEvent>(r.body).event_id);
        } else {
            for (const auto& item : ParseJsonText<LaunchTraceBatchRequest>(r.body).items) {
                sent.push_back(item.event_id);
            }
        }
    }
    EXPECT_THAT(sent, ::testing::UnorderedElementsAre("evt_live", "evt_old"));
    EXPECT_TRUE(QueuedIds().empty());
}

TEST_F(LaunchTraceReporterTest, StoredCounterNotDatePipeNumberRestartsAtOne) {
    server_.Route("POST", kReportPath, launchtest::Answer(200));
    const LaunchTraceEvent event = MakeEvent("evt_1", "prod");
    // Most of these are malformed; "20251231|3" is well formed but belongs to another day. Reading
    // "20260101|3|1" as a count of 3 would block the report, so the request count at the end also
    // shows that no text used up the limit.
    const char* const stored[] = {"garbage",      "20260101",   "20260101|", "20260101|x",
                                  "20260101|3|1", "20251231|3", "|3"};
    for (const char* text : stored) {
        P().Prefs().SetString(LimitKey(event), text);
        RunToEnd(LaunchTraceReporter::Report(event));
        EXPECT_EQ(P().Prefs().GetString(LimitKey(event)), "20260101|1") << text;
    }
    EXPECT_EQ(server_.Requests().size(), std::size(stored));
}

TEST_F(LaunchTraceReporterTest, FlushSendsDevReviewProdBatchesInOrder) {
    for (const char* env : {"dev", "review", "prod"}) {
        server_.Route("POST", std::string("/") + env + "/v1/report/batch", launchtest::Answer(200));
    }
    LaunchTraceQueue queue;
    // Stored out of env order, with older env names mixed in: develop goes to dev, trial to
    // review, release to prod, and the unknown staging to the fallback given to FlushQueue. The
    // event without an id is dropped.
    queue.events = {MakeEvent("e_staging", "staging"), MakeEvent("e_dev", "dev"),
                    MakeEvent("e_trial", "trial"),     MakeEvent("", "dev"),
                    MakeEvent("e_develop", "develop"), MakeEvent("e_release", "release")};
    LaunchTraceStorage::WriteQueue(queue);

    RunToEnd(LaunchTraceReporter::FlushQueue("prod"));

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Within a batch the queue order holds, so e_staging comes before e_release although only the
    // fallback put it in prod.
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"dev", {"e_dev", "e_develop"}},
        {"review", {"e_trial"}},
        {"prod", {"e_staging", "e_release"}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [env, ids] = expected[i];
        EXPECT_EQ(requests[i].path, std::string("/") + env + "/v1/report/batch");
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
        // rfind with position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(requests[i].body.rfind(R"({"ver":1,"items":[)", 0), 0u) << requests[i].body;
        const auto batch = ParseJsonText<LaunchTraceBatchRequest>(requests[i].body);
        std::vector<std::string> got;
        for (const auto& item : batch.items) {
            got.push_back(item.event_id);
            // The env inside each item is rewritten as well: e_develop arrives as "dev", in line
            // with the path it was posted to.
            EXPECT_EQ(item.env, env);
        }
        EXPECT_EQ(got, ids);
    }
    EXPECT_TRUE(Logs().Contains("[LaunchTrace] Report batch success: 2"));
    EXPECT_TRUE(Logs().Contains("[LaunchTrace] Report batch success: 1"));
    EXPECT_TRUE(QueuedIds().empty());
}

TEST_F(LaunchTraceReporterTest, FlushKeepsRetryItemsAndItemsQueuedWhileItRuns) {
    // The 200 ms delay on the first batch keeps the flush running while e_live is added below.
    server_.Route("POST", "/dev/v1/report/batch", launchtest::Answer(200, 200));
    server_.Route("POST", "/review/v1/report/batch", launchtest::Answer(503));
    server_.Route("POST", "/prod/v1/report/batch", launchtest::Answer(404));
    LaunchTraceQueue queue;
    queue.events = {MakeEvent("e_dev", "dev"), MakeEvent("e_review1", "review"),
                    MakeEvent("e_prod", "prod"), MakeEvent("e_review2", "trial")};
    LaunchTraceStorage::WriteQueue(queue);

    launchtest::TaskEnd end;
    platform::Spawn(launchtest::Observed(LaunchTraceReporter::FlushQueue("prod"), &end));
    ASSERT_FALSE(end.done);
    LaunchTraceStorage::AddQueue(MakeEvent("e_live", "prod"));  // a live report queued meanwhile
    ASSERT_TRUE(PumpUntil([&end] { return end.done; }));
    ASSERT_FALSE(end.error);

    // e_dev was accepted and e_prod refused with 404, so both are gone; the 503 keeps the two
    // review events. e_live is queued before the prod batch goes out but is not part of it, or the
    // 404 would have removed it too.
    const std::vector<std::string> expected = {"e_review1", "e_review2", "e_live"};
    EXPECT_EQ(QueuedIds(), expected);
    // This is e_review2, stored as "trial" before the flush: kept events are saved with the mapped
    // env.
    EXPECT_EQ(LaunchTraceStorage::ReadQueue().events[1].env, "review");
    EXPECT_EQ(Logs().Matching("[LaunchTrace] Report batch failed: ").size(), 2u);
}

// Each batch's events leave the stored queue as soon as the server accepted
// or refused them: a kill before the last answer keeps only what got none.
TEST_F(LaunchTraceReporterTest, AKillDuringTheFlushKeepsOnlyTheEventsWithoutAnAnswer) {
    server_.Route("POST", "/dev/v1/report/batch", launchtest::Answer(200));
    server_.Route("POST", "/review/v1/report/batch", launchtest::Answer(400));
    server_.Route("POST", "/prod/v1/report/batch", launchtest::Answer(200, 800));
    LaunchTraceQueue queue;
    queue.events = {MakeEvent("e_dev", "dev"), MakeEvent("e_review", "review"),
                    MakeEvent("e_prod", "prod"), MakeEvent("", "prod"),
                    MakeEvent("e_staging", "staging")};
    LaunchTraceStorage::WriteQueue(queue);

    platform::Spawn(LaunchTraceReporter::FlushQueue("prod"));
    // Batches go out one after another, so once the prod request is seen, dev and review have had
    // their answers.
    ASSERT_TRUE(PumpUntil([&] { return server_.RequestsTo("/prod/v1/report/batch").size() == 1; }));
    RestartPlayer();  // killed before the prod batch was answered

    // The accepted e_dev, the refused e_review and the event without an id have left the store.
    // e_staging went out in the unanswered prod batch and stays, now with env "prod".
    EXPECT_EQ(QueuedIds(), (std::vector<std::string>{"e_prod", "e_staging"}));
    EXPECT_EQ(LaunchTraceStorage::ReadQueue().events[1].env, "prod");
}

// A refused connection counts as no answer for each batch, so both events stay, in their old
// order.
TEST_F(LaunchTraceReporterTest, FlushToARefusedPortKeepsTheQueue) {
    AppConfig::SetLaunchTraceReportBaseUrl(
        "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()));
    LaunchTraceQueue queue;
    queue.events = {MakeEvent("e_dev", "dev"), MakeEvent("e_prod", "prod")};
    LaunchTraceStorage::WriteQueue(queue);
    RunToEnd(LaunchTraceReporter::FlushQueue("prod"));
    EXPECT_EQ(QueuedIds(), (std::vector<std::string>{"e_dev", "e_prod"}));
}

// Compares the whole queue, not just the ids: without a URL the flush neither maps "staging" nor
// drops the event with no id.
TEST_F(LaunchTraceReporterTest, FlushWithoutBaseUrlLeavesTheQueueUntouched) {
    AppConfig::SetLaunchTraceReportBaseUrl("");
    LaunchTraceQueue queue;
    queue.events = {MakeEvent("e1", "staging"), MakeEvent("", "prod")};
    LaunchTraceStorage::WriteQueue(queue);
    RunToEnd(LaunchTraceReporter::FlushQueue("prod"));
    EXPECT_EQ(LaunchTraceStorage::ReadQueue(), queue);
    EXPECT_TRUE(server_.Requests().empty());
}

// Matching is case-sensitive, so "PROD" counts as unknown, and the fallback is returned unchecked,
// even "x". IsValidEnv accepts no older names: "trial" has to go through NormalizeEnv first.
TEST(LaunchTraceEnvTest, NormalizeAndValidate) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"dev", "prod", "dev"},      {"review", "prod", "review"}, {"prod", "dev", "prod"},
        {"develop", "prod", "dev"},  {"trial", "prod", "review"},  {"release", "dev", "prod"},
        {"staging", "prod", "prod"}, {"", "dev", "dev"},           {"PROD", "x", "x"},
    };
    for (const auto& [value, fallback, expected] : cases) {
        EXPECT_EQ(LaunchTraceReporter::NormalizeEnv(value, fallback), expected) << value;
    }
    EXPECT_TRUE(LaunchTraceReporter::IsValidEnv("review"));
    EXPECT_FALSE(LaunchTraceReporter::IsValidEnv("trial"));
}

}  // namespace
