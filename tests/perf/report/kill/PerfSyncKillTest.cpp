// The sync files against real kills. perf_sync_child mirrors samples in
// this test's data folder and is ended with SIGKILL: by itself at a named
// step of a named sample, inside recovery, or by this process at a random
// moment. Then a new start here, on the same folder, must queue exactly
// the report the files it left describe (or none), once: the header the
// meta file held, the whole records of the data file, the report data.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "perf/PerfAnalyzerAgent.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "platform/base/FileStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/perf/MirrorFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Sync = PerfanalyzerPersistentDataSync;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr auto kChildLimit = std::chrono::seconds(60);

std::optional<Bytes> ReadIfThere(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool HoldsBytes(const std::optional<Bytes>& b) {
    return b && !b->empty();
}

// What the three sync files held after a kill (nothing: missing).
struct SyncSnapshot {
    std::optional<Bytes> meta, report, data;

    // A start rebuilds a report only when each of the three holds bytes
    // and the data file at least one whole record.
    bool Rebuilds() const {
        int records = 0;
        return HoldsBytes(meta) && HoldsBytes(report) && HoldsBytes(data) &&
               WholeRecords(&records) > 0;
    }
    // The length of the whole records at the start of the data file.
    std::int32_t WholeRecords(int* count) const {
        Bytes copy = data.value_or(Bytes{});
        auto b = ByteBuffer::Wrap(copy);
        std::int32_t whole = 0;
        *count = 0;
        while (b.ReadableLength() > 0) {
            try {
                PerfAnalyzerFrameRecord::Read(b);
            } catch (const std::exception&) {
                break;
            }
            whole = b.ReadIndex();
            ++*count;
        }
        return whole;
    }
    // The body a start must rebuild: the whole records' length, those
    // records, the report data.
    Bytes ExpectedBody(int* records) const {
        const std::int32_t whole = WholeRecords(records);
        Bytes body(4);
        for (int i = 0; i < 4; ++i) body[i] = static_cast<std::uint8_t>(whole >> (8 * i));
        body.insert(body.end(), data->begin(), data->begin() + whole);
        body.insert(body.end(), report->begin(), report->end());
        return body;
    }
};

class PerfSyncKillTest : public MirrorFixture {
protected:
    void SetUp() override {
        MirrorFixture::SetUp();
        DestroyPlayer();  // the child has the folder first
    }

    fs::path SyncFile(const char* name) const { return Sync::SyncFilePath(Folder(), name); }

    SyncSnapshot Snapshot() const {
        return {ReadIfThere(SyncFile(Sync::META_URL)), ReadIfThere(SyncFile(Sync::REPORT_URL)),
                ReadIfThere(SyncFile(Sync::DATA_URL))};
    }

    std::vector<std::string> Queued() const { return Sync::QueuedReportFiles(Folder()); }

    // The child on this test's folders, to its end.
    testsupport::ChildEnd RunChild(const std::vector<std::string>& args) {
        auto child = StartChild(args);
        auto end = child.WaitFor(kChildLimit);
        EXPECT_TRUE(end) << "the child did not end in time\n" << ChildOutput();
        return end ? *end : child.Kill(SIGKILL);
    }
    testsupport::ChildProcess StartChild(std::vector<std::string> args) {
        std::vector<std::string> all = {"--data", Folder().string(), "--assets",
                                        assetsDir_.Path().string()};
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::ChildProcess(QUORVEL_PERF_SYNC_CHILD, all, {}, OutputPath());
    }
    fs::path OutputPath() const { return assetsDir_.Path() / "child.log"; }
    std::string ChildOutput() const {
        const auto b = ReadIfThere(OutputPath());
        return b ? std::string(b->begin(), b->end()) : std::string("<no output>");
    }

    // A new start in the folder: the analyzer's first tick and a few frames
    // (less than a sample), then it is disposed and the Player ends. True
    // when a sync file still held bytes before the dispose (which deletes
    // them).
    bool StartOnce() {
        RestartPlayer();
        EXPECT_TRUE(StartReal());
        P().RunFrames(3);
        bool held = false;
        for (const char* name : {Sync::META_URL, Sync::REPORT_URL, Sync::DATA_URL})
            held = held || HoldsBytes(ReadIfThere(SyncFile(name)));
        PerfAnalyzerAgent::Dispose();
        DestroyPlayer();
        return held;
    }

    // The report file at `path` is the one `s` describes, whole. Its
    // records counted into `records`.
    void ExpectRebuiltFrom(const SyncSnapshot& s, const std::string& path, int* records) {
        const auto file = ReadIfThere(path);
        ASSERT_TRUE(file) << path;
        const auto parts = PerfAnalyzerReportFile::Split(*file);
        EXPECT_EQ(parts.type, PerfAnalyzerSaveReport::ReportType::AppKill);
        EXPECT_TRUE(parts.meta == *s.meta) << "the header is the last one stored";
        auto body = PerfAnalyzerReportFile::InflateBody(parts.body);
        EXPECT_TRUE(body == s.ExpectedBody(records))
            << "the body is the files' whole records and report data";
        auto b = ByteBuffer::Wrap(body);
        const auto read = PerfAnalyzerReportData::ReadBody(b);
        EXPECT_EQ(b.ReadableLength(), 0) << "the body parses whole";
        ASSERT_EQ(read.frames.size(), static_cast<std::size_t>(*records));
        for (std::size_t i = 0; i < read.frames.size(); ++i)
            ASSERT_EQ(read.frames[i].frameId, i) << "records in order from 0";
        EXPECT_NO_THROW(PerfAnalyzerReportFile::ReadMetaHeader(parts.meta));
    }

    // After a kill that left `s`: one start queues the report `s` describes
    // (or none), leaves no sync file with bytes, and a second start queues
    // nothing more. The records of the report, or -1 for none.
    int ExpectOneRecovery(const SyncSnapshot& s) {
        int records = -1;
        EXPECT_FALSE(StartOnce()) << "a sync file still holds bytes after the start";
        const auto queued = Queued();
        if (s.Rebuilds()) {
            EXPECT_EQ(queued.size(), 1u) << "one AppKill report queued";
            if (queued.size() == 1)
                ExpectRebuiltFrom(s, queued[0], &records);
        } else {
            EXPECT_TRUE(queued.empty()) << "no report without the three files";
        }
        StartOnce();
        EXPECT_EQ(Queued(), queued) << "a second start queues nothing more";
        return records;
    }
};

// The child's own kill points: a step of sample N.
struct KillCase {
    const char* point;
    int sample;
    int records;  // in the rebuilt report; -1: none (fewer than 10 samples mirrored)
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.point << " of sample " << c.sample;
}

std::string CaseName(const testing::TestParamInfo<KillCase>& info) {
    std::string name = info.param.point;
    for (auto& c : name)
        if (c == '-')
            c = '_';
    return name + "_at_" + std::to_string(info.param.sample);
}

class PerfSyncKillPointTest : public PerfSyncKillTest,
                              public testing::WithParamInterface<KillCase> {};

TEST_P(PerfSyncKillPointTest, TheNextStartQueuesTheMirroredSamplesOnce) {
    const auto& c = GetParam();
    const auto end = RunChild({"--kill-at", c.point, "--sample", std::to_string(c.sample)});
    ASSERT_TRUE(end.KilledBy(SIGKILL)) << end.Text() << "\n" << ChildOutput();
    const std::string at = std::string("[child] killed at ") + c.point + " of sample " +
                           std::to_string(c.sample) + "\n";
    EXPECT_NE(ChildOutput().find(at), std::string::npos) << "the kill came at its point";
    const auto s = Snapshot();
    EXPECT_EQ(HoldsBytes(s.meta), c.sample >= 10) << "the meta file is written from sample 10 on";
    const int records = ExpectOneRecovery(s);
    EXPECT_EQ(records, c.records);
}

// Meta, report and record are written in this order for each sample; the
// meta header only once the sample index is above 9.
INSTANTIATE_TEST_SUITE_P(
    Points, PerfSyncKillPointTest,
    testing::Values(KillCase{"after-meta", 10, 9}, KillCase{"after-meta", 11, 10},
                    KillCase{"after-meta", 30, 29}, KillCase{"after-report", 1, -1},
                    KillCase{"after-report", 9, -1}, KillCase{"after-report", 10, 9},
                    KillCase{"after-report", 30, 29}, KillCase{"mid-append", 1, -1},
                    KillCase{"mid-append", 10, 9}, KillCase{"mid-append", 30, 29},
                    KillCase{"after-append", 1, -1}, KillCase{"after-append", 8, -1},
                    KillCase{"after-append", 9, -1}, KillCase{"after-append", 10, 10},
                    KillCase{"after-append", 30, 30}),
    CaseName);

// Rounds in which this process kills, at a random moment, a child that
// closes samples continuously; ten rounds a batch, five batches.
class PerfSyncRandomKillTest : public PerfSyncKillTest, public testing::WithParamInterface<int> {
protected:
    void ClearFolder() {
        for (const auto& e : fs::directory_iterator(Folder())) fs::remove_all(e.path());
    }
};

TEST_P(PerfSyncRandomKillTest, EveryKillLeavesAtMostOneWholeReport) {
    constexpr int kRounds = 10;
    constexpr int kMaxDelayMs = 800;  // about 50 samples; the first 10 within 200 ms
    std::mt19937 random(static_cast<std::uint32_t>(20261227 + GetParam()));
    const auto status = assetsDir_.Path() / "child.status";
    for (int round = 0; round < kRounds; ++round) {
        const int delayMs = std::uniform_int_distribution<int>(0, kMaxDelayMs)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(delayMs) +
                     " ms after the start");
        fs::remove(status);
        {
            auto child = StartChild({"--kill-at", "parent", "--status", status.string()});
            const auto until = std::chrono::steady_clock::now() + kChildLimit;
            while (!fs::exists(status) && !child.Poll() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(fs::exists(status)) << "the child did not start\n" << ChildOutput();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const auto end = child.Kill(SIGKILL);
            ASSERT_TRUE(end.KilledBy(SIGKILL)) << end.Text() << "\n" << ChildOutput();
        }
        const auto s = Snapshot();
        ExpectOneRecovery(s);
        if (HasFailure())
            return;
        ClearFolder();
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, PerfSyncRandomKillTest, testing::Range(0, 5));

// Killed inside recovery once the rebuilt report was stored and queued,
// before the three files were deleted: they are all still there, and the
// next start queues the report again (at most twice in all, never lost).
TEST_F(PerfSyncKillTest, AKillInsideRecoveryAfterTheStoreLosesNothing) {
    auto end = RunChild({"--kill-at", "after-append", "--sample", "30"});
    ASSERT_TRUE(end.KilledBy(SIGKILL)) << end.Text() << "\n" << ChildOutput();
    EXPECT_NE(ChildOutput().find("[child] killed at after-append of sample 30"), std::string::npos);
    const auto s = Snapshot();
    ASSERT_TRUE(s.Rebuilds());

    end = RunChild({"--kill-at", "recovery-stored"});
    ASSERT_TRUE(end.KilledBy(SIGKILL)) << end.Text() << "\n" << ChildOutput();
    EXPECT_NE(ChildOutput().find("[child] killed at recovery-stored"), std::string::npos);
    const auto after = Snapshot();
    EXPECT_TRUE(after.meta == s.meta && after.report == s.report && after.data == s.data)
        << "the three files stay until the report is stored";
    auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u) << "the killed recovery had queued its report";
    int records = 0;
    ExpectRebuiltFrom(s, queued[0], &records);
    EXPECT_EQ(records, 30);

    EXPECT_FALSE(StartOnce()) << "a sync file still holds bytes after the start";
    queued = Queued();
    ASSERT_GE(queued.size(), 1u);
    EXPECT_LE(queued.size(), 2u) << "at most twice";
    for (const auto& path : queued) {
        ExpectRebuiltFrom(s, path, &records);
        EXPECT_EQ(records, 30);
    }
    StartOnce();
    EXPECT_EQ(Queued(), queued) << "a further start queues nothing more";
}

}  // namespace
}  // namespace perftest
