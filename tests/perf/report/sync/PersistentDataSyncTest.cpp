// The sync files on the analyzer with its real report side: what each
// sample mirrors, the rebuilt AppKill report of a run that died, what the
// next start does with missing, empty, unreadable or cut files, and the
// faults of writing, deleting and storing.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "tests/perf/report/sync/SyncFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
namespace fs = std::filesystem;

// Drives the analyzer with its real serializer and report feature over a fault-injecting store,
// and checks the bytes left in the sync files and the reports left in the queue. A run is started,
// samples are mirrored, and it ends either by Kill, which stops the store first so that the
// teardown cannot touch the disk, or by Dispose. The next StartReal recovers the old files in its
// first tick and only then restarts writing. The header file appears only from sample index 10, so
// tests that need a recoverable run mirror at least eleven samples.
class PersistentDataSyncTest : public SyncFixture {
protected:
    // Runs n samples, then dies; returns the meta file as it was then.
    std::string MirrorAndKill(int n) {
        StartReal();
        Mirror(n);
        // Read before the next start, which removes the file once its report is stored, so a test
        // can still compare the recovered header with it.
        const std::string meta = Bytes(Sync::META_URL);
        Kill();
        return meta;
    }
    // Frame ids of a body's records.
    static std::vector<int> FrameIds(const Sync::ReadBack& report) {
        // File order is kept, so comparing with Range also catches gaps, repeats and swapped
        // records.
        std::vector<int> ids;
        for (const auto& r : report.body.frames) ids.push_back(r.frameId);
        return ids;
    }
    // Ids from 0 to n - 1. Frame ids count from 0 while frameIndex counts closed samples, so 30
    // samples give ids 0 to 29 and a frameIndex of 30.
    static std::vector<int> Range(int n) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) ids.push_back(i);
        return ids;
    }
};

TEST_F(PersistentDataSyncTest, EachSampleMirrorsTheReportDataAndTheRecordAndFromIndexTenTheHeader) {
    StartReal();
    // One sample short of the header threshold; the single sample mirrored further down moves the
    // index from 9 to 10 and brings the file.
    Mirror(9);
    EXPECT_FALSE(Exists(Sync::META_URL)) << "no header before sample index 10";
    ASSERT_TRUE(Exists(Sync::REPORT_URL));
    ASSERT_TRUE(Exists(Sync::DATA_URL));
    {
        // Not const, because the cast to a mutable byte pointer would not compile on the data of a
        // const string.
        auto report = Bytes(Sync::REPORT_URL);
        ByteBuffer reader =
            ByteBuffer::Wrap({reinterpret_cast<std::uint8_t*>(report.data()), report.size()});
        EXPECT_EQ(PerfAnalyzerReportData::ReadReportData(reader).frameIndex, 9);
        // Nothing may follow the one report data: the file is rewritten for each sample, unlike
        // the data file, which grows by a record.
        EXPECT_EQ(reader.ReadableLength(), 0);
    }
    // The mask leaves the permission bits of owner, group and others, so equality means that group
    // and others have no access at all.
    EXPECT_EQ(fs::status(File(Sync::DATA_URL)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(File(Sync::REPORT_URL)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Mirror(1);
    ASSERT_TRUE(Exists(Sync::META_URL));
    EXPECT_EQ(Header(Bytes(Sync::META_URL)).frameIndex, 10);
    EXPECT_EQ(fs::status(File(Sync::META_URL)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    auto data = Bytes(Sync::DATA_URL);
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    // The whole-record length equals the file size only if the file ends exactly at the end of a
    // record.
    EXPECT_EQ(Sync::WholeRecordsLength(bytes), static_cast<std::int32_t>(bytes.size()));
    EXPECT_TRUE(Sync::Running()->IsStartSave());
}

TEST_F(PersistentDataSyncTest, ARunKilledAfterThirtySamplesBecomesOneAppKillReport) {
    const std::string meta = MirrorAndKill(30);
    ASSERT_FALSE(meta.empty());
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    const auto report = Read(queued[0]);
    EXPECT_EQ(report.type, ReportType::AppKill);
    EXPECT_EQ(FrameIds(report), Range(30));
    EXPECT_EQ(report.body.data.frameIndex, 30) << "the report data of sample 30";
    EXPECT_EQ(report.header, Header(meta)) << "the header stored at the last sample";
    EXPECT_EQ(report.header.frameIndex, 30);
    EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""})) << "the sync files are gone";
    EXPECT_EQ(Logs().Matching("报告类型 AppKill").size(), 1u);

    // A second start queues nothing more.
    PerfAnalyzerAgent::Dispose();
    // Kill does these restart steps itself. This run ended by Dispose, so the test repeats them,
    // and the device class has to be registered again after each player restart.
    RestartPlayer();
    RegisterDeviceClass();
    StartReal();
    EXPECT_EQ(Queued(), queued);
}

// Eight samples stay below the header threshold, and without a header no report can be rebuilt
// from the other two files.
TEST_F(PersistentDataSyncTest, ARunKilledAfterEightSamplesLeavesNoReportAndItsFilesGo) {
    StartReal();
    Mirror(8);
    EXPECT_FALSE(Exists(Sync::META_URL));
    EXPECT_TRUE(Exists(Sync::DATA_URL));
    EXPECT_TRUE(Exists(Sync::REPORT_URL));
    Kill();
    StartReal();
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}))
        << "the write restart removed the data and report files";
    Mirror(2);
    EXPECT_EQ(PerfAnalyzer::FrameIndex(), 2) << "the new run mirrors its own period";
    EXPECT_TRUE(Exists(Sync::DATA_URL));
}

TEST_F(PersistentDataSyncTest, AMissingOrEmptyFileStopsRecoveryAndTheStartGoesOn) {
    struct Case {
        const char* file;
        bool remove;  // else emptied
    };
    const Case cases[] = {
        {Sync::META_URL, true},  {Sync::META_URL, false},  {Sync::DATA_URL, true},
        {Sync::DATA_URL, false}, {Sync::REPORT_URL, true}, {Sync::REPORT_URL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.remove ? " missing" : " empty"));
        // Twelve samples pass index 10, so all three files exist and the case takes away just the
        // one it names.
        MirrorAndKill(12);
        if (c.remove)
            fs::remove(File(c.file));
        else
            testsupport::WriteBytes(File(c.file), "");
        StartReal();
        EXPECT_TRUE(Queued().empty());
        // A missing or empty file is an ordinary state and not a read error, so nothing may be
        // logged for it.
        EXPECT_TRUE(Logs().Matching("读取缓存本地报告错误").empty());
        Mirror(1);
        EXPECT_EQ(PerfAnalyzer::FrameIndex(), 1) << "the start went on";
        EXPECT_TRUE(Sync::Running()->IsStartSave());
        // This run did mirror, so Dispose deletes its files and the next case starts without
        // leftovers.
        PerfAnalyzerAgent::Dispose();
        RestartPlayer();
        RegisterDeviceClass();
    }
}

TEST_F(PersistentDataSyncTest, AnUnreadableFileIsLoggedKeptUnchangedAndRecoveredAtTheNextStart) {
    struct Case {
        const char* file;
        bool tooLarge;  // else a read error of the medium
    };
    const Case cases[] = {{Sync::META_URL, false},
                          {Sync::DATA_URL, false},
                          {Sync::REPORT_URL, false},
                          {Sync::DATA_URL, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.tooLarge ? " over the cap" : " unreadable"));
        // The log checks below expect exactly one line per case, so lines of the case before must
        // not be counted.
        Logs().Clear();
        MirrorAndKill(12);
        // The order is header, data, report data, so before[1] is the data file.
        const auto before = Files();
        // Kill has already put in a new store, so the fault is set on the one the next start reads
        // through. With a data file of 1200 bytes the cap becomes 1199, and the strict comparison
        // keeps the other two files at 1199 or less.
        if (c.tooLarge) {
            // One byte short of the data file; the other two fit.
            ASSERT_LT(std::max(before[0].size(), before[2].size()), before[1].size());
            Sync::SetReadCap(before[1].size() - 1);
        } else
            store_->FailReads(File(c.file), -1);
        StartReal();
        EXPECT_TRUE(Queued().empty());
        EXPECT_EQ(
            Logs().Matching(std::string("数据读取失败：") + File(c.file).string() + " E:").size(),
            1u);
        EXPECT_EQ(Logs().Matching("[Perfanalyzer]读取缓存本地报告错误 E:").size(), 1u);
        // Three samples would already change the data and report files if mirroring ran. The
        // header would not show it, as it is not due before index 10.
        Mirror(3);
        EXPECT_EQ(Files(), before) << "kept as they were, nothing mirrored into them";
        EXPECT_FALSE(Sync::Running()->IsStartSave());

        // The next start, the fault gone, rebuilds the report.
        PerfAnalyzerAgent::Dispose();
        EXPECT_EQ(Files(), before) << "an analyzer that did not mirror deletes nothing";
        // The cap is static and outlives the analyzer, so it has to be reset by hand, while the
        // read fault goes away with the replaced store.
        Sync::SetReadCap(Sync::kDefaultReadCap);
        RestartPlayer();
        RegisterDeviceClass();
        NewStore();
        StartReal();
        const auto queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(FrameIds(Read(queued[0])), Range(12));
        PerfAnalyzerAgent::Dispose();
        // The report and the list both go, so that the next case finds an empty queue.
        fs::remove(queued[0]);
        fs::remove(dataDir_.Path() / "perfAnalyzerList.txt");
        RestartPlayer();
        RegisterDeviceClass();
    }
}

TEST_F(PersistentDataSyncTest, StoringTheRebuiltReportFailsAndEverythingStaysForTheNextStart) {
    MirrorAndKill(15);
    const auto before = Files();
    // A store of its own for the report feature: the sync files keep going through store_ and stay
    // readable, so only storing the rebuilt report fails.
    testsupport::FaultyFileStore reports;
    reports.FailWrites(".json");  // the disk is full for the report file
    PerfAnalyzerSaveReport::SetFileStoreForTest(&reports);
    StartReal();
    EXPECT_EQ(Logs().Matching("[Perfanalyzer]读取缓存本地报告错误 E:").size(), 1u);
    EXPECT_TRUE(Queued().empty());
    Mirror(3);
    EXPECT_EQ(Files(), before);
    PerfAnalyzerAgent::Dispose();
    EXPECT_EQ(Files(), before);

    // Unhooks the local store before it goes out of scope, and lets the next start store the
    // report.
    PerfAnalyzerSaveReport::SetFileStoreForTest(nullptr);
    RestartPlayer();
    RegisterDeviceClass();
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(FrameIds(Read(queued[0])), Range(15));
    EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PersistentDataSyncTest, FilesThatCannotBeDeletedAfterStoringGiveTheReportOnceMoreNeverNone) {
    MirrorAndKill(15);
    // The report is stored before the sync files are deleted. A failure between the two leaves
    // both, which costs a duplicate and not the report.
    store_->FailDeletes(EIO);
    StartReal();
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Logs().Matching("(the report is queued; the sync files left stay)").size(), 1u);
    Mirror(2);
    EXPECT_FALSE(Sync::Running()->IsStartSave()) << "nothing is mirrored over them";
    PerfAnalyzerAgent::Dispose();
    RestartPlayer();
    RegisterDeviceClass();
    // The new store can delete again, so this start stores the same run a second time and then
    // clears the files.
    NewStore();
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(FrameIds(Read(queued[1])), FrameIds(Read(queued[0])));
    EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PersistentDataSyncTest, AFailedWriteDeletesTheThreeFilesAndMirroringStopsForTheRun) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and convert
        // to it.
        void (*fault)(testsupport::FaultyFileStore&);
        const char* failedFile;
    };
    // Faults count from the moment they are set. Past index 10 a sample replaces the header and
    // then the report data, so the second replace is the report's. A read-only error on an append
    // stops mirroring just as a full disk does; only on a delete is it a mere warning.
    const Case cases[] = {
        {"append, disk full", [](auto& s) { s.FailNthAppend(1, ENOSPC); }, Sync::DATA_URL},
        {"append, read-only", [](auto& s) { s.FailNthAppend(1, EROFS); }, Sync::DATA_URL},
        {"meta rewrite", [](auto& s) { s.FailWrites("SyncFileMeta.txt"); }, Sync::META_URL},
        {"report rewrite", [](auto& s) { s.FailNthReplace(2); }, Sync::REPORT_URL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Logs().Clear();
        StartReal();
        // Eleven samples bring the header into being, so the next sample touches all three files
        // and each case can reach its fault.
        Mirror(11);
        ASSERT_TRUE(Exists(Sync::META_URL));
        c.fault(*store_);
        Mirror(1);
        EXPECT_EQ(Logs()
                      .Matching(std::string("[Perfanalyzer] 数据写入失败：") +
                                File(c.failedFile).string() + "  E:")
                      .size(),
                  1u);
        EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}));
        EXPECT_TRUE(Sync::Running()->IsError());
        EXPECT_FALSE(Sync::Running()->IsStartSave());
        // With the store working again, files that stay away show that the error state holds
        // mirroring back and not the fault itself.
        store_->HealWrites();
        Mirror(2);
        PerfAnalyzerAgent::SaveReport();  // a period restart does not reopen them
        // Enough samples to pass index 10 again, so a reopened header file would show up too.
        Mirror(12);
        EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}));
        EXPECT_EQ(Logs().Matching("[Perfanalyzer] 数据写入失败：").size(), 1u);
        PerfAnalyzerAgent::Dispose();
        NewStore();
    }
}

TEST_F(PersistentDataSyncTest, AReadOnlyDeleteWarnsAndWritingGoesOn) {
    StartReal();
    Mirror(12);
    store_->FailDeletes(EROFS);
    PerfAnalyzerAgent::SaveReport();  // the period restart deletes the files
    EXPECT_EQ(Logs()
                  .Matching(std::string("[Perfanalyzer] 删除文件失败（可能是只读文件系统）：") +
                            File(Sync::DATA_URL).string() + " E:")
                  .size(),
              1u);
    // One warning for each of the three files: the first failed delete does not keep the others
    // from being tried.
    EXPECT_EQ(Logs().Matching("[Perfanalyzer] 删除文件失败（可能是只读文件系统）：").size(), 3u);
    EXPECT_TRUE(Sync::Running()->IsStartSave());
    store_->FailDeletes(0);
    // The twelve old records must be gone although their file could not be deleted, so the data
    // file may hold records 0 and 1 and nothing else.
    Mirror(2);
    auto data = Bytes(Sync::DATA_URL);
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    EXPECT_EQ(Sync::WholeRecordsLength(bytes), static_cast<std::int32_t>(bytes.size()));
    ByteBuffer reader = ByteBuffer::Wrap(bytes);
    EXPECT_EQ(PerfAnalyzerFrameRecord::Read(reader).frameId, 0) << "the new period's records only";
    EXPECT_EQ(PerfAnalyzerFrameRecord::Read(reader).frameId, 1);
    EXPECT_EQ(reader.ReadableLength(), 0);
}

TEST_F(PersistentDataSyncTest, ADeleteFailingOtherwisePropagatesAndMirroringStops) {
    StartReal();
    Mirror(12);
    // Unlike the read-only error, this one counts as a write failure: it is logged as such and
    // sets the error state.
    store_->FailDeletes(EIO);
    PerfAnalyzerAgent::SaveReport();
    EXPECT_TRUE(Logs().Matching("可能是只读文件系统").empty()) << "not a warning";
    EXPECT_FALSE(Logs().Matching("[Perfanalyzer] 数据写入失败：").empty());
    EXPECT_TRUE(Sync::Running()->IsError());
    EXPECT_FALSE(Sync::Running()->IsStartSave());
}

TEST_F(PersistentDataSyncTest, ACutLastRecordIsDroppedAtEveryOffset) {
    StartReal();
    Mirror(4);
    const std::string four = Bytes(Sync::DATA_URL);
    Mirror(1);
    const std::string five = Bytes(Sync::DATA_URL);
    ASSERT_GT(five.size(), four.size());
    // The fifth sample only appends, so the first four records stay byte for byte the same and
    // their length is the expected result for each cut.
    ASSERT_EQ(five.compare(0, four.size(), four), 0);
    // Starts with nothing of the fifth record and ends one byte short of it. If four records took
    // 400 bytes and five took 500, the cuts 400 to 499 would all have to give 400.
    for (std::size_t cut = four.size(); cut < five.size(); ++cut) {
        std::vector<std::uint8_t> bytes(five.begin(), five.begin() + cut);
        EXPECT_EQ(Sync::WholeRecordsLength(bytes), static_cast<std::int32_t>(four.size()))
            << "cut at " << cut;
    }
    // Here the tail is not a shortened record but bytes that form none; they must be left out as
    // well, without an exception.
    std::vector<std::uint8_t> garbage(four.begin(), four.end());
    garbage.insert(garbage.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Sync::WholeRecordsLength(garbage), static_cast<std::int32_t>(four.size()));
}

TEST_F(PersistentDataSyncTest, AnAppendCutHalfwayRecoversTheWholeRecordsWithOneWarning) {
    StartReal();
    Mirror(12);
    store_->CutNthAppend(1);  // the 13th record: half of it, then the process is gone
    Mirror(1);
    // Taken before the restart, which deletes the file, because the expected lengths are worked
    // out from these cut bytes.
    const std::string data = Bytes(Sync::DATA_URL);
    Kill();
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    const auto report = Read(queued[0]);
    EXPECT_EQ(FrameIds(report), Range(12));
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    const auto whole = Sync::WholeRecordsLength(bytes);
    EXPECT_EQ(report.body.frameSectionLength, whole) << "whole records only";
    const auto warnings = Logs().Matching("[Perfanalyzer] 同步数据文件末尾记录不完整");
    ASSERT_EQ(warnings.size(), 1u);
    // The warning has to name exactly the bytes behind the last whole record.
    const auto dropped = data.size() - static_cast<std::size_t>(whole);
    EXPECT_NE(warnings[0].find("已丢弃 " + std::to_string(dropped) + " 字节"), std::string::npos)
        << warnings[0];
}

TEST_F(PersistentDataSyncTest, ADataFileCutInsideItsLastRecordBecomesAReportOfTheRecordsBefore) {
    MirrorAndKill(12);
    const std::string data = Bytes(Sync::DATA_URL);
    // Where the last record starts.
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    ByteBuffer reader = ByteBuffer::Wrap(bytes);
    // Takes the read position before each record, so after the loop it holds the start of the last
    // one. Three records of 40 bytes set it to 0, 40 and then 80, leaving a length of 40.
    std::size_t last = 0;
    while (reader.ReadableLength() > 0) {
        last = static_cast<std::size_t>(reader.ReadIndex());
        PerfAnalyzerFrameRecord::Read(reader);
    }
    const std::size_t length = data.size() - last;
    ASSERT_GT(length, 2u);
    // A single byte, about half, and all but one byte: for a record of 40 bytes that is 1, 20 and
    // 39. The kept bytes are also the ones the warning reports as dropped.
    for (const std::size_t keep : {std::size_t{1}, length / 2, length - 1}) {
        SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(length));
        Logs().Clear();
        testsupport::WriteBytes(File(Sync::DATA_URL), data.substr(0, last + keep));
        StartReal();
        const auto queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        const auto report = Read(queued[0]);
        EXPECT_EQ(FrameIds(report), Range(11));
        EXPECT_EQ(report.body.frameSectionLength, static_cast<std::int32_t>(last));
        EXPECT_EQ(Logs().Matching("已丢弃 " + std::to_string(keep) + " 字节").size(), 1u);
        // The next round starts from the same killed run.
        PerfAnalyzerAgent::Dispose();
        fs::remove(queued[0]);
        fs::remove(dataDir_.Path() / "perfAnalyzerList.txt");
        RestartPlayer();
        RegisterDeviceClass();
        MirrorAndKill(12);
    }
}

TEST_F(PersistentDataSyncTest, ALeftoverTempFileLeavesThePreviousWholeFileInUse) {
    const std::string meta = MirrorAndKill(14);
    // An interrupted rewrite of each: the temp files hold a cut header / report.
    const fs::path metaTemp = File(Sync::META_URL).string() + ".tmp-0123456789ab";
    // The two temp names end differently, so the cleanup cannot depend on one fixed name.
    const fs::path reportTemp = File(Sync::REPORT_URL).string() + ".tmp-ba9876543210";
    testsupport::WriteBytes(metaTemp, meta.substr(0, meta.size() / 2));
    testsupport::WriteBytes(reportTemp, "x");
    // Recovery reads the files under their real names, then the write restart removes the temp
    // files.
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    const auto report = Read(queued[0]);
    EXPECT_EQ(report.header, Header(meta));
    EXPECT_EQ(report.body.data.frameIndex, 14);
    EXPECT_FALSE(fs::exists(metaTemp)) << "removed at the write restart";
    EXPECT_FALSE(fs::exists(reportTemp));
}

TEST_F(PersistentDataSyncTest, ANormalSaveEmptiesTheFilesAndClearingDeletesThem) {
    StartReal();
    Mirror(12);
    ASSERT_EQ(Queued().size(), 0u);
    PerfAnalyzerAgent::SaveReport();
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Read(Queued()[0]).type, ReportType::Normal);
    // Files() gives an empty string for a missing file and an empty one alike, so this shows only
    // that no bytes are left. The Exists checks after Dispose prove the deletion.
    EXPECT_EQ(Files(), (std::vector<std::string>{"", "", ""}));
    Mirror(1);
    EXPECT_FALSE(Bytes(Sync::DATA_URL).empty());
    EXPECT_FALSE(Bytes(Sync::REPORT_URL).empty());
    PerfAnalyzerAgent::Dispose();
    EXPECT_FALSE(Exists(Sync::DATA_URL));
    EXPECT_FALSE(Exists(Sync::REPORT_URL));
    EXPECT_FALSE(Exists(Sync::META_URL));
}

TEST_F(PersistentDataSyncTest, TheForcedLastSampleIsMirroredWithItsOwnReportData) {
    StartReal();
    Mirror(11);
    PerfAnalyzer::SaveFrameData();  // the save's forced sample, drained at once
    // Eleven samples and the forced one make 12. No further drain is called here, so both files
    // must already carry that index.
    ASSERT_EQ(PerfAnalyzer::FrameIndex(), 12);
    auto report = Bytes(Sync::REPORT_URL);
    ByteBuffer reader =
        ByteBuffer::Wrap({reinterpret_cast<std::uint8_t*>(report.data()), report.size()});
    EXPECT_EQ(PerfAnalyzerReportData::ReadReportData(reader).frameIndex, 12);
    EXPECT_EQ(Header(Bytes(Sync::META_URL)).frameIndex, 12);
}

// The draining thread can take the first sample's record before the main
// thread published that sample's snapshot: the record is held and appended
// before the next one, so the rebuilt report still starts at frame 0.
TEST_F(PersistentDataSyncTest, AFirstRecordDrainedBeforeItsSnapshotIsHeldForTheNext) {
    StartReal();
    // Builds a record with only its frame id set, to hand to the sync directly as the draining
    // thread would.
    const auto record = [](std::uint16_t frameId) {
        PerfAnalyzerFrameRecord::Proto::FrameData frame;
        frame.frameId = frameId;
        auto buffer = ByteBuffer::Allocate(256);
        PerfAnalyzerFrameRecord::Write(buffer, frame);
        return buffer;
    };
    Sync::OnAddFrameData(record(7));  // no snapshot: of the period before, dropped
    Sync::OnAddFrameData(record(0));  // no snapshot yet: held
    EXPECT_FALSE(Exists(Sync::DATA_URL));
    Mirror(11);
    Kill();
    StartReal();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    // Id 0 comes twice: the held record first, then the run's own samples 0 to 10, twelve entries
    // in all. The record with id 7 must not appear.
    std::vector<int> expected = {0};
    for (int id : Range(11)) expected.push_back(id);
    EXPECT_EQ(FrameIds(Read(queued[0])), expected);
}

TEST_F(PersistentDataSyncTest, OnlyOnAndroidAndIPhone) {
    struct Case {
        platform::RuntimePlatform platform;
        bool mirrors;
    };
    const Case cases[] = {{platform::RuntimePlatform::Android, true},
                          {platform::RuntimePlatform::IPhonePlayer, true},
                          {platform::RuntimePlatform::LinuxPlayer, false},
                          {platform::RuntimePlatform::WindowsPlayer, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        // Set before the start, because the start decides whether the sync runs at all.
        P().Facts().platform = c.platform;
        StartReal();
        Mirror(2);
        EXPECT_EQ(Sync::Running() != nullptr, c.mirrors);
        EXPECT_EQ(Exists(Sync::DATA_URL), c.mirrors);
        // Deletes the files of a mirroring case; left behind, they would make the later cases seem
        // to mirror.
        PerfAnalyzerAgent::Dispose();
    }
}

}  // namespace
}  // namespace perftest
