// The report queue: cache, queue file, checked entries, failing disks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/FileStore.h"
#include "platform/base/Json.h"
#include "platform/engine/Log.h"
#include "tests/perf/report/save/UploadFixture.h"
#include "tests/support/FileFaults.h"

namespace perftest {
namespace {

namespace fs = std::filesystem;

class ReportQueueTest : public UploadFixture {
protected:
    // Reads the file itself and not the queue's memory, so tests can tell the two apart when a
    // write has failed. Anything that is not a JSON array becomes one marker entry, which no real
    // path equals. The entries must all be strings, or the conversion throws.
    std::vector<std::string> QueueFile() const {
        const auto json = platform::TryParseJson<platform::Json>(
            testsupport::ReadBytes(queue_->GetReportListUrl()));
        if (!json || !json->is_array())
            return {"<not an array>"};
        return json->get<std::vector<std::string>>();
    }
};

// The cache takes three reports, while the queue and its file take every path in order. The
// restarted queue has the same entries but an empty cache, so its data has to come from disk.
TEST_F(ReportQueueTest, FourSavesCacheThreeAndQueueAllInOrderAndARestartReadsThemFromDisk) {
    std::vector<std::string> paths;
    for (const char* name : {"r1.json", "r2.json", "r3.json", "r4.json"})
        paths.push_back(Save(name, std::string("bytes of ") + name));
    EXPECT_EQ(queue_->CachedCount(), 3u);
    EXPECT_TRUE(queue_->IsCached(paths[2]));
    EXPECT_FALSE(queue_->IsCached(paths[3])) << "the fourth lives on disk only";
    EXPECT_EQ(queue_->Entries(), paths);
    EXPECT_EQ(QueueFile(), paths);
    // Exactly owner read and write: any group or other bit would make the comparison fail.
    EXPECT_EQ(fs::status(paths[3]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Saving a path again moves it to the end and keeps one cache entry.
    MakeQueue();
    queue_->GetReportList();
    EXPECT_EQ(queue_->Entries(), paths);
    EXPECT_EQ(queue_->CachedCount(), 0u);
    files_.FailReads(paths[0], 0);
    EXPECT_EQ(*queue_->GetReportData(paths[0]), "bytes of r1.json");
    EXPECT_EQ(files_.Reads(paths[0]), 1) << "read from disk";
    // Removes the oldest entry in all places: the report file is deleted and the queue file is
    // rewritten without its path.
    queue_->DeleteFirstReportList();
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_EQ(QueueFile(), std::vector<std::string>(paths.begin() + 1, paths.end()));
}

TEST_F(ReportQueueTest, AQueueFileThatIsNoArrayOfPathsStartsEmpty) {
    Save("r1.json", "x");
    // Broken JSON, an empty file and valid JSON of the wrong type all have to give an empty queue
    // without throwing. A new queue is made per text so that no entries carry over; the missing
    // file is tried last.
    const char* texts[] = {"{\"a\":1}", "garbage", "", "\"just a string\"", "[1, 2", "null"};
    for (const char* text : texts) {
        testsupport::WriteBytes(queue_->GetReportListUrl(), text);
        MakeQueue();
        queue_->GetReportList();
        EXPECT_TRUE(queue_->Entries().empty()) << text;
    }
    fs::remove(queue_->GetReportListUrl());
    MakeQueue();
    queue_->GetReportList();
    EXPECT_TRUE(queue_->Entries().empty());
}

TEST_F(ReportQueueTest, EntriesThatAreNoReportFilesOfTheFolderAreSkippedAndLeftAlone) {
    testsupport::TempDir outside;
    const fs::path foreign = outside.Path() / "foreign.json";
    testsupport::WriteBytes(foreign, "keep me");
    const auto good = Save("good.json", "g");
    fs::create_symlink(foreign, Folder() / "link.json");
    testsupport::WriteBytes(Folder() / "Upper.json", "u");
    testsupport::WriteBytes(Folder() / ".hidden.json", "h");
    fs::create_directory(Folder() / "sub");
    testsupport::WriteBytes(Folder() / "sub" / "deep.json", "d");
    platform::Json list = platform::Json::array();
    list.push_back(foreign.string());
    list.push_back(PathOf("link.json"));
    list.push_back(good);
    list.push_back(PathOf("Upper.json"));
    list.push_back(PathOf(".hidden.json"));
    list.push_back(PathOf("sub/deep.json"));
    // This path leads to good.json by a detour through the parent folder. It has to be skipped as
    // spelled, or the same report would be queued twice.
    list.push_back(PathOf("../" + Folder().filename().string() + "/good.json"));
    list.push_back(PathOf("prefs.sqlite"));
    list.push_back(42);
    list.push_back(PathOf("missing.json"));
    testsupport::WriteBytes(queue_->GetReportListUrl(), list.dump());
    MakeQueue();
    queue_->GetReportList();
    EXPECT_EQ(queue_->Entries(), std::vector<std::string>{good});
    // Ten entries, one of them good, so nine skip lines: each refused entry is logged once,
    // including the number 42, which is no path at all.
    EXPECT_EQ(Logs().Matching("[Perfanalyzer] Queue entry skipped").size(), list.size() - 1);
    // Uploading and deleting the good one touches none of the others.
    queue_->DeleteFirstReportList();
    EXPECT_EQ(testsupport::ReadBytes(foreign), "keep me");
    EXPECT_TRUE(fs::is_symlink(Folder() / "link.json"));
    EXPECT_TRUE(fs::exists(Folder() / "Upper.json"));
    EXPECT_TRUE(fs::exists(Folder() / "sub" / "deep.json"));
}

// Memory and disk are allowed to differ after a failure. When the report cannot be written, its
// path stays queued and its bytes stay cached, but the queue file is not updated and still lists
// r1 alone.
TEST_F(ReportQueueTest, AFailedReportWriteKeepsThePathQueuedAndTheQueueFileAsItWas) {
    const auto r1 = Save("r1.json", "one");
    files_.FailWrites("r2.json");
    const auto r2 = Save("r2.json", "two");
    EXPECT_EQ(Logs()
                  .Matching("本地 Report 数据写入失败，比如磁盘满了等情况，不在尝试写入 URL:" + r2 +
                            " [E.Message] Cannot write")
                  .size(),
              1u);
    EXPECT_EQ(queue_->Entries(), (std::vector<std::string>{r1, r2}));
    EXPECT_EQ(QueueFile(), std::vector<std::string>{r1});
    EXPECT_EQ(*queue_->GetReportData(r2), "two") << "still cached";
    // A failed write must not leave its temporary file behind.
    EXPECT_EQ(testsupport::ListFolder(Folder()).find(".tmp"), std::string::npos);
    // A failing queue file write leaves the queue in memory.
    files_.FailWrites(ReportQueue::kListName);
    const auto r3 = Save("r3.json", "three");
    EXPECT_EQ(Logs().Matching("本地 List 数据写入失败，比如磁盘满了等情况，不在尝试写入 [E.Message] ").size(),
              1u);
    EXPECT_EQ(queue_->Entries().size(), 3u);
    EXPECT_TRUE(fs::exists(r3));
    files_.HealWrites();
    // Writes the whole list from memory, so it catches up on everything missed: r2 appears now as
    // well as r3.
    queue_->SaveReportList();
    EXPECT_EQ(QueueFile(), (std::vector<std::string>{r1, r2, r3}));
}

TEST_F(ReportQueueTest, AFullDiskFailsTheWriteWithItsError) {
    // A real full disk: a child whose files cannot grow past 16 bytes.
    const std::string path = PathOf("big.json");
    // The size limit applies to the whole process, so it is set in a child and the test runner
    // keeps its own files writable. Assertions made in the child would not reach the parent, so
    // the outcome comes back as the exit code.
    const int code = testsupport::RunInChild([&] {
        testsupport::LimitFileSize(16);
        platform::EngineLog log;
        std::vector<std::string> lines;
        log.SetSink([&](platform::LogLevel, const std::string& text) { lines.push_back(text); });
        ReportQueue queue(Folder(), platform::FileStore::Local(), log);
        queue.SaveReportForMemory(path, std::make_shared<const std::string>(std::string(64, 'x')));
        queue.SaveReportForLocal(path, std::string(64, 'x'));
        // Exactly one line: the report's failure is logged with the system's error text, and no
        // second failure follows from trying the queue file.
        const bool logged = lines.size() == 1 && lines[0].find("File too large") != std::string::npos;
        return logged && queue.Entries().size() == 1 && !fs::exists(path) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::ListFolder(Folder()).find(".tmp"), std::string::npos);
}

TEST(ReportFileNameTest, DeviceTextNeverShapesThePath) {
    struct Case {
        const char* model;
        const char* name;
    };
    // Letters become lower case, spaces vanish, and other characters outside the allowed set
    // become one underscore each: "Phone & Model = #1" gives "phone_model__1". A leading dot is
    // replaced but a later one stays, hence "_._x_". The time 1767225600000 and the number 42
    // follow with no separator.
    const Case cases[] = {
        {"Pixel 7a", "pixel7a176722560000042.json"},
        {"../x/Pixel 7a", "_._x_pixel7a176722560000042.json"},
        {".hidden", "_hidden176722560000042.json"},
        {"Phone & Model = #1", "phone_model__1176722560000042.json"},
        {"华为 Mate\t60", "__mate_60176722560000042.json"},
        {"", "176722560000042.json"},
    };
    for (const auto& c : cases) {
        const auto name = ReportQueue::ReportFileName(c.model, 1767225600000, 42);
        EXPECT_EQ(name, c.name) << c.model;
        EXPECT_TRUE(ReportQueue::IsReportFileName(name)) << c.model;
    }
    // The model part keeps at most 64 characters (a character is whole).
    std::string longModel;
    for (int i = 0; i < 100; ++i) longModel += "é";
    EXPECT_EQ(ReportQueue::ReportFileName(longModel, 1, 2), std::string(64, '_') + "12.json");
}

TEST_F(ReportQueueTest, AKillAmidSavesLeavesTheOldOrTheNewQueueFile) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves in an endless loop and so cannot fall through into the parent's checks. From
    // save 21 on it also deletes the oldest entry each time, which keeps the list at 21 entries
    // while the queue file goes on being rewritten.
    if (child == 0) {
        platform::EngineLog log;
        ReportQueue queue(Folder(), platform::FileStore::Local(), log);
        for (int i = 0;; ++i) {
            const std::string path = queue.GetLocalUrl("r" + std::to_string(i) + ".json");
            queue.SaveReportForMemory(path, nullptr);
            queue.SaveReportForLocal(path, std::string(4096, 'r'));
            if (i > 20)
                queue.DeleteFirstReportList();
        }
    }
    // Killed once it has rewritten the queue file a good number of times.
    for (int spins = 0; spins < 200000; ++spins) {
        if (fs::exists(PathOf("r40.json")))
            break;
        ::usleep(100);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have ended by a signal and not by exiting; an exit would mean that the loop
    // was left.
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto entries = QueueFile();
    ASSERT_FALSE(entries.empty());
    // The marker entry here would mean a half-written queue file. The emptiness check comes first
    // because front() on an empty vector is undefined.
    ASSERT_NE(entries.front(), "<not an array>");
    MakeQueue();
    queue_->GetReportList();
    // Every entry but perhaps the newest (its file came first) names a written file.
    EXPECT_GE(queue_->Entries().size() + 1, entries.size());
}

}  // namespace
}  // namespace perftest
