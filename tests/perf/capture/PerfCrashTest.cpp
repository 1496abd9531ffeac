// The crash marker: stored on a main-thread exception, deleted 3 s later,
// found by the next run (also after a SIGKILL of a child player).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "platform/prefs/PreferenceStore.h"
#include "tests/perf/capture/CaptureFixture.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace Quorvel::Perf;

// Checks the crash feature through a preference key that outlives the process. The fixture starts
// the analyzer with the real crash feature, makes a component throw during a frame, then reads the
// key through the running player and, for what was really saved, through a second connection to
// the same store. What a run reports is read back from its key events. The kill test starts this
// same test binary as a child on the shared data folder, kills it while the key is stored, and
// starts a new run that must report the exception.
constexpr const char* kKey = PerfAnalyzerCrash::kExceptionKey;
// Does two jobs: its value is the data folder the child must use, and its absence makes the child
// test skip itself in an ordinary run.
constexpr const char* kChildEnv = "QUORVEL_PERF_CRASH_CHILD";

// Throws from its first Update only.
class ThrowOnce : public platform::Component {
public:
    explicit ThrowOnce(std::string what) : what_(std::move(what)) {}
    void Update() override {
        if (!thrown_) {
            // Set before the throw, because the throw leaves the function; otherwise the flag
            // would stay false and later frames would throw again.
            thrown_ = true;
            throw std::runtime_error(what_);
        }
    }

private:
    std::string what_;
    bool thrown_ = false;
};

// The device layer's crash information is given by the test.
class CrashWithInfo : public PerfAnalyzerCrash {
public:
    explicit CrashWithInfo(std::string info) : info_(std::move(info)) {}

protected:
    std::string CrashInfo() override { return info_; }

private:
    std::string info_;
};

class PerfCrashTest : public perftest::CaptureFixture {
protected:
    void Run() { Start({&RegisterCrashFeature}); }
    // Adds a new ThrowOnce each time, so a second call throws again. The exception comes out of
    // Update during the frame run here, so the analyzer must already be running.
    void Throw(const std::string& what) {
        P().CreateObject("thrower")->AddComponent<ThrowOnce>(what);
        P().RunFrame(16);
    }
    bool SavedKey() {
        // Another connection sees only what was saved.
        platform::PreferenceStore other(dataDir_.Path() / "prefs.sqlite", {});
        return other.HasKey(kKey);
    }
    // Matches the phrase shared by both report forms, the one for a stored key and the one for
    // device crash information, so the result also shows how many reports were made.
    std::vector<std::string> CrashLines() {
        std::vector<std::string> out;
        for (const auto& text : Events("CustomLog"))
            if (text.find("捕获上次崩溃了") != std::string::npos)
                out.push_back(text);
        return out;
    }
};

TEST_F(PerfCrashTest, TheKeyIsSavedAtTheExceptionAndDeletedAfter3Seconds) {
    Run();
    Throw("boom");
    ASSERT_TRUE(SavedKey());
    const std::string stored = P().Prefs().GetString(kKey);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". The rest of the stack trace is left open.
    EXPECT_EQ(stored.rfind("Condition:std::runtime_error: boom  \nStackTrace: at ", 0), 0u) << stored;
    EXPECT_NE(stored.find("\"thrower\""), std::string::npos) << stored;
    // 2900 ms falls short of the 3 s and the next 200 ms bring it to 3100 ms, so the deletion must
    // happen between the two checks.
    P().Advance(2900);
    EXPECT_TRUE(P().Prefs().HasKey(kKey));
    P().Advance(200);
    EXPECT_FALSE(P().Prefs().HasKey(kKey));
    EXPECT_FALSE(SavedKey());
}

TEST_F(PerfCrashTest, OnlyTheFirstOfTwoExceptionsIsStored) {
    Run();
    Throw("first");
    P().Advance(1000);
    Throw("second");
    EXPECT_NE(P().Prefs().GetString(kKey).find("first"), std::string::npos);
    P().Advance(2100);  // 3 s after the first
    // Only about 2.1 s have passed since the second exception, so the key would still be here if
    // that one had restarted the 3 s.
    EXPECT_FALSE(P().Prefs().HasKey(kKey));
}

TEST_F(PerfCrashTest, ExceptionsOfOtherThreadsAndOtherTypesStoreNothing) {
    Run();
    std::thread worker([this] { P().Log().Exception("worker failed", "std::runtime_error: w", "at W"); });
    worker.join();
    P().Log().Error("an error");
    P().Log().Message(platform::LogType::Assert, "an assert");
    // Gives anything that is put off until a frame the chance to run before the key is checked.
    P().RunFrame(16);
    EXPECT_FALSE(P().Prefs().HasKey(kKey));
}

TEST_F(PerfCrashTest, AStoredKeyIsReportedAtTheNextStartUntilTheFirstRestart) {
    // Plays the part of an earlier run: the key is already saved when the analyzer starts. The
    // report must repeat this text unchanged after its heading.
    P().Prefs().SetString(kKey, "Condition:x  \nStackTrace: y");
    P().Prefs().Save();
    Run();
    RunSamples(1);
    EXPECT_EQ(CrashLines(), (std::vector<std::string>{"Quorvel 捕获上次崩溃了:\nCondition:x  \nStackTrace: y"}));
    EXPECT_TRUE(PerfAnalyzerCrash::IsCrash());
    // Reporting consumes the key in the saved store too, while the IsCrash flag stays set until
    // the restart below.
    EXPECT_FALSE(SavedKey());
    PerfAnalyzer::ALLReStart();
    EXPECT_FALSE(PerfAnalyzerCrash::IsCrash());
}

TEST_F(PerfCrashTest, DeviceCrashInfoCountsOnlyBeyondFiveCharacters) {
    struct Row {
        std::string info;
        bool crash;
    };
    // The third row is five characters but 15 bytes in UTF-8, so it would count as a crash if
    // bytes were measured. "12345" and "123456" sit on either side of the limit.
    for (const auto& row : std::vector<Row>{{"", false}, {"12345", false}, {"崩溃了吗呀", false},
                                            {"123456", true}}) {
        SCOPED_TRACE(row.info);
        RegisterStandIns();
        PerfAnalyzer::RegisterFeature("PerfAnalyzerCrash", [info = row.info] {
            return std::make_shared<CrashWithInfo>(info);
        });
        ASSERT_TRUE(StartAnalyzer(kAllOpen));
        RunSamples(1);
        EXPECT_EQ(PerfAnalyzerCrash::IsCrash(), row.crash);
        EXPECT_EQ(CrashLines().size(), row.crash ? 1u : 0u);
        if (row.crash) {
            EXPECT_EQ(CrashLines()[0], "IOS 捕获上次崩溃了:\n" + row.info);
        }
        // Ends this row's analyzer, so the next row starts one of its own with its own
        // information.
        PerfAnalyzerAgent::Dispose();
    }
}

// The child of the kill test: a player of its own on the given data folder
// throws once, runs on for 1 s and waits for its SIGKILL.
TEST(PerfCrashChild, ThrowsThenWaitsForItsKill) {
    const char* folder = std::getenv(kChildEnv);
    if (!folder)
        GTEST_SKIP() << "runs only as the child of the kill test";
    platform::PlayerOptions options;
    options.dataFolder = folder;
    options.manualClock = true;
    options.facts.platform = platform::RuntimePlatform::LinuxPlayer;
    platform::Player player(options);
    player.Log().SetSink([](platform::LogLevel, const std::string&) {});
    testsupport::LoopbackServer server;
    testsupport::ScriptedResponse reply;
    reply.body = R"({"feature":"","device_level":2,"time":1767225600})";
    server.Route("GET", "/1.0/report/get_config", reply);
    PerfAnalyzerURI::SetReportBaseUrl(server.BaseUrl() + "/");
    PerfanalyzerConfigManager::SetTimingForTest(0, 3000);
    RegisterKeyEventMessageFeature();
    RegisterCrashFeature();
    PerfAnalyzerAgent::Init("child-token", 1, "Main", false);
    // The configuration comes over a real socket, so each round also sleeps in real time: 500
    // rounds of 10 ms allow at least 5 s.
    for (int i = 0; i < 500 && !PerfAnalyzer::IsInit(); ++i) {
        player.RunFrame(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(PerfAnalyzer::IsInit());
    player.CreateObject("doomed")->AddComponent<ThrowOnce>("killed soon");
    player.RunFrame(16);
    // One second on the manual clock stays below the 3 s after which the key would be deleted, so
    // it is still stored when the kill comes.
    player.Advance(1000);
    // Tells the parent that the exception has been handled, so it must come after the frames
    // above. The temporary stream closes the file at the end of the statement.
    std::ofstream(std::filesystem::path(folder) / "thrown") << "1";
    // Waits up to 60 s in real time. No frames run here, so the manual clock stands still and the
    // key's 3 s cannot run out.
    for (int i = 0; i < 600; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    FAIL() << "not killed";
}

TEST_F(PerfCrashTest, AKilledPlayersExceptionIsReportedByTheNextRun) {
    // Releases the data folder before the child opens a player of its own on it.
    DestroyPlayer();
    const std::string folder = dataDir_.Path().string();
    // On Linux this link names the running executable, so the child is this test binary, limited
    // by the filter to the one child test.
    testsupport::ChildProcess child(std::filesystem::read_symlink("/proc/self/exe"),
                                    {"--gtest_filter=PerfCrashChild.ThrowsThenWaitsForItsKill"},
                                    {std::string(kChildEnv) + "=" + folder});
    const auto marker = dataDir_.Path() / "thrown";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < limit) {
        // Stops waiting as soon as the child has ended, instead of using up the 60 s, and lets the
        // failure say which of the two happened.
        if (child.Poll()) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(exited) << "the child ended by itself";
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the child never threw";
    // SIGKILL cannot be caught, so no cleanup runs in the child and the next run finds only what
    // was already saved.
    EXPECT_TRUE(child.Kill(SIGKILL).KilledBy(SIGKILL));

    RestartPlayer();
    Run();
    RunSamples(1);
    const auto lines = CrashLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Quorvel 捕获上次崩溃了:\nCondition:std::runtime_error: killed soon  \nStackTrace: at ", 0), 0u)
        << lines[0];
    EXPECT_TRUE(PerfAnalyzerCrash::IsCrash());
    EXPECT_FALSE(P().Prefs().HasKey(kKey));
    PerfAnalyzer::ALLReStart();
    EXPECT_FALSE(PerfAnalyzerCrash::IsCrash());
}

}  // namespace
