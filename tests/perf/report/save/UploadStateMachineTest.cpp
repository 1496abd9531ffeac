// The upload ticks on the manual clock, with the requests answered by the
// test through the same hand-over the worker uses.
#include <filesystem>

#include "tests/perf/report/save/UploadFixture.h"
#include "tests/support/FileFaults.h"

namespace perftest {
namespace {

using Quorvel::Perf::FinishUpload;

// Replaces the network by jobs_, so a test decides when and how a request ends, and time passes in
// the steps it takes.
class UploadStateMachineTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        Script();
    }
    // Answers the newest request, then ticks once to consume it.
    void Answer(const platform::HttpResponse& response) {
        ASSERT_FALSE(jobs_.empty());
        // Takes the newest request; a late answer to an abandoned one goes through FinishUpload
        // directly.
        FinishUpload(jobs_.back(), response);
        uploader_->UploadEvent();
    }
};

// The pause is 30 s times the failures in a row, capped at 600 s: 3 failures give 90, 19 give 570,
// 20 reach the cap and 25 stay there.
TEST_F(UploadStateMachineTest, ConsecutiveFailuresBackOffThirtySecondsEachUpToTenMinutes) {
    Save("a.json", "report-a");
    struct Row {
        int failures;
        float pause;
    };
    const Row rows[] = {{1, 30}, {2, 60}, {3, 90}, {19, 570}, {20, 600}, {25, 600}};
    std::size_t row = 0;
    uploader_->UploadEvent();
    for (int n = 1; n <= 25; ++n) {
        ASSERT_EQ(jobs_.size(), static_cast<std::size_t>(n)) << "failure " << n;
        ASSERT_EQ(uploader_->State(), UploadState::UpLoading);
        Answer(Status(500));
        const float pause = uploader_->WaitTime() - Now();
        // The table holds selected counts; row moves on once its count has been checked.
        if (row < std::size(rows) && rows[row].failures == n) {
            EXPECT_NEAR(pause, rows[row].pause, 0.01) << "after " << n << " failures";
            ++row;
        }
        EXPECT_EQ(uploader_->State(), UploadState::Wait);
        // Nothing before the pause is over, the same report right after.
        TickAfter(pause - 1);
        EXPECT_EQ(jobs_.size(), static_cast<std::size_t>(n));
        // Ends about 10 ms past the pause, a margin for the clock's cut to whole milliseconds.
        // This tick starts the request that the next pass expects as job n + 1.
        TickAfter(1.01);
    }
    EXPECT_EQ(bus_->Outcomes(), std::vector<bool>(25, false));
    for (const auto& job : jobs_) EXPECT_EQ(*job.bytes, "report-a");
    EXPECT_EQ(queue_->Entries().size(), 1u);
}

// Two failures pause 30 and 60 s and the success 1 s. The next failure pauses 30 s again, where a
// count that went on would give 90.
TEST_F(UploadStateMachineTest, SuccessDropsTheReportPausesOneSecondAndResetsTheBackOff) {
    const auto a = Save("a.json", "report-a");
    Save("b.json", "report-b");
    uploader_->UploadEvent();
    Answer(Status(500));
    TickAfter(30);
    Answer(Status(500));
    TickAfter(60);
    ASSERT_EQ(jobs_.size(), 3u);
    Answer(Status(200, "{\"ok\":1}"));
    EXPECT_NEAR(uploader_->WaitTime() - Now(), 1, 0.01);
    EXPECT_FALSE(std::filesystem::exists(a));
    ASSERT_EQ(queue_->Entries().size(), 1u);
    EXPECT_EQ(queue_->Entries().front(), PathOf("b.json"));
    // The list on disk is rewritten too, so a restart would not look for the uploaded report.
    EXPECT_EQ(testsupport::ReadBytes(queue_->GetReportListUrl()),
              "[\"" + PathOf("b.json") + "\"]");
    TickAfter(0.5);
    EXPECT_EQ(jobs_.size(), 3u);
    TickAfter(0.5);
    ASSERT_EQ(jobs_.size(), 4u);
    EXPECT_EQ(*jobs_.back().bytes, "report-b");
    Answer(Status(503));
    EXPECT_NEAR(uploader_->WaitTime() - Now(), 30, 0.01) << "one failure after a success";
    EXPECT_EQ(bus_->Outcomes(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(UploadStateMachineTest, AStuckRequestIsSentAgainAfter33SecondsAndItsLateAnswerChangesNothing) {
    const auto a = Save("a.json", "report-a");
    uploader_->UploadEvent();
    ASSERT_EQ(jobs_.size(), 1u);
    TickAfter(32.9);
    EXPECT_EQ(jobs_.size(), 1u);
    // 32.9 + 0.11 = 33.01 s, just past the limit after which the request counts as stuck and is
    // cancelled.
    TickAfter(0.11);
    ASSERT_EQ(jobs_.size(), 2u) << "the same report again";
    EXPECT_EQ(*jobs_[1].bytes, "report-a");
    EXPECT_TRUE(jobs_[0].cancel.IsCancelled());
    // The abandoned request's success arrives late: no state, count or "1_25".
    FinishUpload(jobs_[0], Status(200, "late"));
    EXPECT_EQ(uploader_->State(), UploadState::UpLoading);
    // A late success taken for the running request would delete the report on this tick.
    uploader_->UploadEvent();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(bus_->Outcomes().empty());
    // A late failure neither counts.
    FinishUpload(jobs_[0], Status(500));
    EXPECT_EQ(uploader_->SendErrorCount(), 0);
    // Answers the second request, the one the uploader is waiting for.
    Answer(Status(200, "ok"));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(bus_->Outcomes(), std::vector<bool>{true});
}

// A success belongs to the report that was sent. Deleting whatever is first would lose b, which
// has not been uploaded.
TEST_F(UploadStateMachineTest, ASuccessForAnotherFirstEntryDeletesNothing) {
    Save("a.json", "report-a");
    uploader_->UploadEvent();
    ASSERT_EQ(jobs_.size(), 1u);
    // The queue changed under the request (the entry went and came back behind another).
    queue_->DeleteFirstReportList();
    const auto b = Save("b.json", "report-b");
    Answer(Status(200));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(queue_->Entries(), std::vector<std::string>{b});
}

// The tick that finds no network sets the pause, and the pause runs to its end although the
// network is back earlier: nothing at 29 s, a request at 30 s.
TEST_F(UploadStateMachineTest, OfflineTicksPauseThirtySeconds) {
    Save("a.json", "report-a");
    P().Facts().reachability = platform::InternetReachability::NotReachable;
    uploader_->UploadEvent();
    EXPECT_TRUE(jobs_.empty());
    EXPECT_NEAR(uploader_->WaitTime() - Now(), 30, 0.01);
    P().Facts().reachability = platform::InternetReachability::ReachableViaCarrierDataNetwork;
    TickAfter(29);
    EXPECT_TRUE(jobs_.empty());
    TickAfter(1);
    EXPECT_EQ(jobs_.size(), 1u);
}

// No tick runs while offline, so the hold comes from HoldForNetwork alone. The ticks in between
// neither shorten nor extend it.
TEST_F(UploadStateMachineTest, ASaveWhileOfflineHoldsEveryTickThirtySeconds) {
    P().Facts().reachability = platform::InternetReachability::NotReachable;
    Save("a.json", "report-a");
    uploader_->HoldForNetwork();
    P().Facts().reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
    for (int i = 0; i < 29; ++i) TickAfter(1);
    EXPECT_TRUE(jobs_.empty());
    TickAfter(1);
    EXPECT_EQ(jobs_.size(), 1u);
    // Online, the same save holds nothing.
    uploader_->HoldForNetwork();
    EXPECT_LE(uploader_->WaitTime(), Now());
}

// A save during the pause does not cut it short: the report waits for the full second.
TEST_F(UploadStateMachineTest, AnEmptyQueueIsLookedAtOnceASecond) {
    uploader_->UploadEvent();
    EXPECT_NEAR(uploader_->WaitTime() - Now(), 1, 0.01);
    Save("a.json", "report-a");
    TickAfter(0.5);
    EXPECT_TRUE(jobs_.empty());
    TickAfter(0.5);
    EXPECT_EQ(jobs_.size(), 1u);
}

// Dropping the entry sets no pause: the second tick comes at the same time on the clock and sends
// b.
TEST_F(UploadStateMachineTest, AMissingFileIsDroppedWithoutARequest) {
    const auto a = Save("a.json", "report-a");
    const auto b = Save("b.json", "report-b");
    MakeQueue();  // a restart: nothing cached
    queue_->GetReportList();
    std::filesystem::remove(a);
    uploader_->UploadEvent();
    EXPECT_TRUE(jobs_.empty());
    EXPECT_EQ(queue_->Entries(), std::vector<std::string>{b});
    uploader_->UploadEvent();
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(*jobs_[0].bytes, "report-b");
}

// Unlike a missing file, an unreadable one gets three reads, 33 s apart. The third failure removes
// both file and entry, so one bad file cannot block the reports behind it.
TEST_F(UploadStateMachineTest, AnUnreadableFileIsKeptAndRetriedAndDroppedAfterThreeFailedReads) {
    const auto a = Save("a.json", "report-a");
    Save("b.json", "report-b");
    MakeQueue();
    queue_->GetReportList();
    // With -1 the reads keep failing for as long as the test goes on.
    files_.FailReads(a, -1);
    for (int read = 1; read <= 3; ++read) {
        uploader_->UploadEvent();
        EXPECT_TRUE(jobs_.empty());
        EXPECT_EQ(uploader_->State(), UploadState::Wait);
        EXPECT_NEAR(uploader_->WaitTime() - Now(), 33, 0.01);
        EXPECT_EQ(files_.Reads(a), read);
        EXPECT_EQ(std::filesystem::exists(a), read < 3) << "read " << read;
        EXPECT_EQ(queue_->Entries().size(), read < 3 ? 2u : 1u);
        // Moves the clock without a tick; the next read is left to the next pass.
        P().RunFrame(33000);
    }
    EXPECT_EQ(Logs().Matching("从本地获取数据异常 Key:" + a + " -- [E.Message]").size(), 3u);
    uploader_->UploadEvent();
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(*jobs_[0].bytes, "report-b");
}

// Four reads fail in all, but no three in a row: the good read at 66 s sets the count back, so the
// two later failures leave the file in place. The 500 in between brings its own 30 s pause.
TEST_F(UploadStateMachineTest, AReadThatRecoversResetsTheFailureCount) {
    const auto a = Save("a.json", "report-a");
    MakeQueue();
    queue_->GetReportList();
    files_.FailReads(a, 2);
    uploader_->UploadEvent();
    TickAfter(33);
    TickAfter(33);
    ASSERT_EQ(jobs_.size(), 1u);
    Answer(Status(500));
    files_.FailReads(a, 2);
    TickAfter(30);
    TickAfter(33);
    EXPECT_TRUE(std::filesystem::exists(a)) << "two failures since the last good read";
    TickAfter(33);
    EXPECT_EQ(jobs_.size(), 2u);
}

TEST_F(UploadStateMachineTest, StatusLineNamesThePathAndThePlatform) {
    const auto a = Save("a.json", "report-a");
    uploader_->UploadEvent();
    EXPECT_EQ(bus_->Status(),
              std::vector<std::string>{"[Perfanalyzer] 开始上传 " + a + "， IsWebGL ：False"});
}

// After Stop even a success is ignored, so the file and its entry are still there for the next run
// and no outcome is sent.
TEST_F(UploadStateMachineTest, StopDropsTheRunningOutcomeAndKeepsTheReportQueued) {
    const auto a = Save("a.json", "report-a");
    uploader_->UploadEvent();
    ASSERT_EQ(jobs_.size(), 1u);
    uploader_->Stop();
    EXPECT_TRUE(jobs_[0].cancel.IsCancelled());
    FinishUpload(jobs_[0], Status(200));
    uploader_->UploadEvent();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(queue_->Entries(), std::vector<std::string>{a});
    EXPECT_TRUE(bus_->Outcomes().empty());
}

}  // namespace
}  // namespace perftest
