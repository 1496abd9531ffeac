// The boot end to end with real game-logic modules against the development
// backend: stages and records, hand-over, retries, time-outs, destroy,
// verification of the module bytes and the hand-over contract.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "launcher/AOTMetadataLoader.h"
#include "launcher/LaunchTraceClient.h"
#include "launcher/LaunchTraceRecorder.h"
#include "launcher/LaunchTraceStorage.h"
#include "platform/modules/Assembly.h"
#include "tests/launcher/AppEntryFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SqliteFullDisk.h"

namespace boottest {
namespace {

using Quorvel::Launcher::AOTMetadataLoader;
using Quorvel::Launcher::LaunchTraceClient;
using Quorvel::Launcher::LaunchTraceStorage;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using BootState = AppEntry::BootState;
using platform::LogLevel;

// What one undisturbed boot records, in stage order. Other tests reuse slices of it: the first
// five entries are the stages before the module download.
const std::vector<Record> kBootRecords = {
    {"asset_initialize", true, ""},        {"package_initialize", true, ""},
    {"request_package_version", true, ""}, {"update_manifest", true, ""},
    {"load_aot_metadata", true, ""},       {"download_hotfix_dll", true, ""},
    {"load_hotfix_assembly", true, ""},    {"invoke_game_entry", true, ""},
};

// Both lookups are dereferenced unchecked, so the type and the property must exist in the loaded
// module. The callers ask only after a hand-over and only for members of the sample game.
std::string TextProperty(const platform::modules::Assembly& a, const char* type, const char* name) {
    return a.GetType(type)->GetProperty(name)->GetText();
}

class AppEntryTest : public BootFixture {};

TEST_F(AppEntryTest, BootsTheSampleGameAndHandsOverThenAWarmCacheDownloadsNothing) {
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);

    ASSERT_EQ(entry.State(), BootState::HandedOver);
    // Comparing whole vectors also rules out extra records, for instance from a step that was
    // silently retried.
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords);
    EXPECT_FALSE(entry.LaunchTrace().IsActive());
    EXPECT_EQ(entry.PackageVersion(), kPackageVersion);
    const auto assembly = entry.GameAssembly();
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(TextProperty(*assembly, "GameEntryState", "Channel"), "velmarsk");
    EXPECT_EQ(assembly->GetType("GameEntryState")->GetProperty("AppVersion")->GetInt(), 9);
    EXPECT_EQ(TextProperty(*assembly, "GameEntryState", "RemoteMainURL"), server_->ContentUrl());
    // The values read above could have been set at any time; this line, written by the game's
    // Start, shows they were already in place when it ran.
    EXPECT_THAT(LinesStarting(LogLevel::Info, "[GameEntry] Start:"),
                ElementsAre("[GameEntry] Start: channel=velmarsk, app version=9, content=" +
                            server_->ContentUrl()));
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1);

    // The module runs on this process's engine and launcher: its client
    // recorder is ours, continues the boot's trace and completes it.
    P().Advance(1000);  // the game's own stages run on game time
    ASSERT_TRUE(LaunchTraceClient::Recorder().State().completed);
    const auto& client = LaunchTraceClient::Recorder().State();
    // The same id on both sides shows that the game's recorder took over the boot's trace instead
    // of starting one of its own.
    EXPECT_EQ(client.trace_id, entry.LaunchTrace().State().trace_id);
    EXPECT_EQ(client.stages.back().stage, "wait_all_ready");
    EXPECT_TRUE(LaunchTraceStorage::ReadTrace().trace_id.empty()) << "Complete deletes the trace";
    EXPECT_THAT(server_->Reports(), IsEmpty()) << "a successful launch sends nothing";

    // A new player on the same folders: the downloaded bundle is still in the cache. The server
    // and its request counters stay too, so the counts below cover both launches.
    Relaunch();
    AppEntry& again = AddAppEntry();
    BootToEnd(again);
    ASSERT_EQ(again.State(), BootState::HandedOver);
    EXPECT_EQ(Records(again.LaunchTrace().State().stages), kBootRecords);
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1) << "warm cache";
    // The log also spans both launches, so one line in total means the second boot did not
    // announce a download.
    EXPECT_EQ(LinesStarting(LogLevel::Info, "[AppEntry] Download hot update DLL bundles:").size(),
              1u);
    // The metadata is already registered in this process: code 5 is success.
    EXPECT_EQ(LinesStarting(LogLevel::Info, "[AOTMetadataLoader] Metadata QuorvelCore.dll:"),
              (std::vector<std::string>{"[AOTMetadataLoader] Metadata QuorvelCore.dll: OK",
                                        "[AOTMetadataLoader] Metadata QuorvelCore.dll: "
                                        "AOT_ASSEMBLY_DUPLICATE"}));
}

// A step whose server requests keep failing: the exact warnings, the waits
// on game time (nothing before the delay is over, nothing after the fifth
// failure), the give-up record and report, and no later stage.
struct FailingStep {
    const char* name;
    devserver::RequestKind kind;
    // Multiplied by five to fail every request of all attempts. A value too small would let a late
    // attempt succeed, one too large would hide a sixth attempt.
    int requestsPerAttempt;
    const char* failedPrefix;               // error line of each failed attempt
    const char* retryPattern;               // warning, {0} delay and {1} attempt
    const char* giveUpLine;                 // nullptr: none
    // Its length is also the number of failed records expected in the whole boot.
    std::vector<Record> tail;               // the last records
    // Parallel to tail: the entry at index i is the message reported for tail[i], so both lists
    // need the same length.
    std::vector<std::string> tailMessages;  // their messages, as reported
    const char* nextStageLine;              // must never appear
};

void PrintTo(const FailingStep& c, std::ostream* os) {
    *os << c.name;
}

class AppEntryFailingStepTest : public AppEntryTest,
                                public ::testing::WithParamInterface<FailingStep> {};

TEST_P(AppEntryFailingStepTest, RetriesFiveTimesWithGrowingWaitsThenGivesUp) {
    const FailingStep& step = GetParam();
    // For a bundle this is 5 * 3 = 15 failures, for the version or the manifest 5 * 2 = 10. After
    // that the server answers normally, so a sixth attempt would succeed and change the end state.
    server_->SetFailFirst(step.kind, 5 * step.requestsPerAttempt);
    AppEntry& entry = AddAppEntry();
    // One error line per failed attempt; the give-up line starts differently and is not counted.
    const auto failures = [&] { return LinesStarting(LogLevel::Error, step.failedPrefix).size(); };

    for (int attempt = 1; attempt <= 4; ++attempt) {
        // The count must be hit exactly. The clock stands still while pumping, so the next attempt
        // cannot start and push the count past it.
        ASSERT_TRUE(Pump([&] { return failures() == static_cast<std::size_t>(attempt); }));
        const int delay = AppConfig::GetRetryDelayMs(attempt);
        // Fills the delay into {0} and the attempt into {1}, so attempt 2 gives "... in 2000ms
        // (2/5)". The braces are escaped because they are special in a regular expression.
        const std::string warning =
            std::regex_replace(std::regex_replace(std::string(step.retryPattern),
                                                  std::regex("\\{0\\}"), std::to_string(delay)),
                               std::regex("\\{1\\}"), std::to_string(attempt));
        ASSERT_EQ(LinesStarting(LogLevel::Warning, warning).size(), 1u) << warning;
        // Taken after the attempt has failed, when its main and fallback tries are already
        // counted; a higher number can only come from a new attempt.
        const int requests = server_->RequestCount(step.kind);
        // Stops 1 ms before the wait ends. Settle then gives an early request the real time to
        // reach the server before the counts are compared.
        P().RunFrame(delay - 1);
        Settle();
        EXPECT_EQ(server_->RequestCount(step.kind), requests) << "attempt before its wait ended";
        P().RunFrame(1);
        // Greater, not equal to one more: the first try fails at once and its fallback may have
        // arrived before the count is read.
        ASSERT_TRUE(Pump([&] { return server_->RequestCount(step.kind) > requests; }));
    }
    // The fifth failure is followed by no wait, so the boot has to end without the clock moving.
    ASSERT_TRUE(Pump([&] { return BootEnded(entry); }));
    EXPECT_EQ(entry.State(), BootState::GaveUp);
    EXPECT_EQ(failures(), 5u);
    EXPECT_THAT(Logs().Matching("(5/5)"), IsEmpty());
    if (step.giveUpLine != nullptr) {
        EXPECT_EQ(LinesStarting(LogLevel::Error, step.giveUpLine).size(), 1u);
    }
    // Exactly the failures that were set up: no request was left over and none came on top.
    EXPECT_EQ(server_->RequestCount(step.kind), 5 * step.requestsPerAttempt);
    const auto records = Records(entry.LaunchTrace().State().stages);
    ASSERT_GE(records.size(), step.tail.size());
    // Only the last records are compared, because the stages before the failing step differ from
    // case to case.
    EXPECT_EQ(std::vector<Record>(records.end() - static_cast<std::ptrdiff_t>(step.tail.size()),
                                  records.end()),
              step.tail);
    // The four retried attempts leave no failed record; only the give-up writes the ones in tail.
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const Record& r) { return !r.ok; }),
              static_cast<long>(step.tail.size()))
        << "no failure records before the give-up";
    EXPECT_THAT(Logs().Matching(step.nextStageLine), IsEmpty());
    ASSERT_TRUE(WaitForReports(step.tail.size()));
    std::vector<std::string> reported, expected;
    // Reports travel independently of each other and may arrive in another order than the records,
    // so they are compared without regard to order.
    for (const auto& r : server_->Reports()) {
        reported.push_back(r.type + " " + r.stage + ": " + r.message);
    }
    // Guards the loop below, which indexes both lists with one counter.
    ASSERT_EQ(step.tail.size(), step.tailMessages.size());
    for (std::size_t i = 0; i < step.tail.size(); ++i) {
        expected.push_back("stage_failed " + step.tail[i].stage + ": " + step.tailMessages[i]);
    }
    EXPECT_THAT(reported, ::testing::UnorderedElementsAreArray(expected));
}

// The download differs from the other two: giving up on it fails two stages, the download and the
// load that depended on it, so two reports are expected, and it writes no give-up line of its own.
INSTANTIATE_TEST_SUITE_P(
    Steps, AppEntryFailingStepTest,
    ::testing::Values(
        FailingStep{"Version",
                    devserver::RequestKind::Version,
                    kMetaTriesPerAttempt,
                    "[AppEntry] Request version failed: ",
                    "[AppEntry] Retry request version in {0}ms ({1}/5)",
                    "[AppEntry] Request version failed too many times, abort",
                    {{"request_package_version", false, "package_version_failed"}},
                    {"Request package version failed"},
                    "[AppEntry] Update package manifest"},
        FailingStep{"Manifest",
                    devserver::RequestKind::Manifest,
                    kMetaTriesPerAttempt,
                    "[AppEntry] Update manifest failed: ",
                    "[AppEntry] Retry update manifest in {0}ms ({1}/5)",
                    "[AppEntry] Update manifest failed too many times, abort",
                    {{"update_manifest", false, "manifest_update_failed"}},
                    {"Update package manifest failed"},
                    "[AOTMetadataLoader]"},
        FailingStep{"Download",
                    devserver::RequestKind::Bundle,
                    kBundleTriesPerAttempt,
                    "[AppEntry] Download hot update DLL bundles failed: ",
                    "[AppEntry] Retry download hot update DLL bundles in {0}ms ({1}/5)",
                    nullptr,
                    {{"download_hotfix_dll", false, "hotfix_download_failed"},
                     {"load_hotfix_assembly", false, "hotfix_assembly_failed"}},
                    {"Download hot update DLL bundles failed", "Hot update assembly load failed"},
                    "[AppEntry] Invoke game entry"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppEntryTest, DownloadErrorsAreWarnedPerFileAndTheDownloadRecoversOnTheNextAttempt) {
    // Three failures use up the three tries of the first attempt, so the second attempt succeeds
    // at its first request.
    server_->SetFailFirst(devserver::RequestKind::Bundle, kBundleTriesPerAttempt);
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    // All three tries failed, yet the file is warned about once per attempt and not once per
    // request.
    EXPECT_EQ(LinesStarting(LogLevel::Warning, "[AppEntry] Download error: " + bundle_.name + ", ")
                  .size(),
              1u);
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords)
        << "a failed download attempt before the fifth records nothing";
}

// Package initialisation has its own time-out on real time (30000 ms); the
// waits of the other steps run on game time.
TEST_F(AppEntryTest, PackageInitialisationEndingInTheFrameItsTimeOutFiresIsATimeout) {
    AppEntry& entry = AddAppEntry();
    P().RunFrame(0);  // the boot starts and begins the initialisation
    ASSERT_EQ(Logs().Matching("[AppEntry] Init package").size(), 1u);
    P().RunFrame(AppConfig::InitPackageTimeoutMs);  // the operation ends in this frame too
    // When both fall due in one frame the time-out wins: the attempt counts as failed and is
    // retried, although its operation has ended.
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AppEntry] Package init failed: "),
                ElementsAre("[AppEntry] Package init failed: Timeout"));
    EXPECT_EQ(LinesStarting(LogLevel::Warning, "[AppEntry] Retry init package in").size(), 1u);
    // RunBoot finds the retry warning and answers it with one frame of 1000 ms, after which the
    // second attempt goes through.
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
}

// Destroys the asset system's driver object in the frame it is created, so
// the operations started in that frame never advance: they hang.
class AssetDriverStopper : public platform::Component {
public:
    bool stopped = false;
    // A later operation brings a new driver object. With false only the first one is destroyed, so
    // later attempts work; with true they hang as well.
    bool everyTime = false;     // also the drivers made for later operations
    std::function<bool()> when;  // only once this holds; empty: from the start
    bool released = false;       // stops for good
    // Works late in the frame, so a driver created earlier in the same frame is caught before it
    // has advanced an operation.
    void LateUpdate() override {
        // The order matters little for the result but keeps the condition, which may read the
        // stored trace, from being evaluated after the release.
        if (released || (when && !when())) {
            return;
        }
        auto driver = GetPlayer().Find("[AssetSystem]");
        // The driver is looked up again each frame because it may have been replaced; one that is
        // already destroyed is left alone.
        if (driver && !driver->IsDestroyed() && (!stopped || everyTime)) {
            GetPlayer().Destroy(*driver);
            stopped = true;
        }
    }
};

TEST_F(AppEntryTest, HangingPackageInitialisationTimesOutAfter30sAndALaterAttemptWorks) {
    // Without everyTime only the first initialisation hangs, which is what lets the second attempt
    // succeed.
    auto& stopper = P().CreateObject("stopper")->AddComponent<AssetDriverStopper>();
    AppEntry& entry = AddAppEntry();
    P().RunFrame(0);  // the boot starts the initialisation
    // Confirms that the driver existed in this frame and was destroyed; otherwise the
    // initialisation would simply finish and the time-out would test nothing.
    ASSERT_TRUE(stopper.stopped);
    // 29999 ms: the last moment at which no time-out may have fired. The following millisecond
    // must bring it.
    P().RunFrame(AppConfig::InitPackageTimeoutMs - 1);
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AppEntry] Package init failed"), IsEmpty());
    P().RunFrame(1);
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AppEntry] Package init failed"),
                ElementsAre("[AppEntry] Package init failed: Timeout"));
    EXPECT_THAT(LinesStarting(LogLevel::Warning, "[AppEntry] Retry init package in"),
                ElementsAre("[AppEntry] Retry init package in 1000ms (1/5)"));

    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    const auto records = Records(entry.LaunchTrace().State().stages);
    // The guard timed the stage out at 30000 ms; the stage went on and ended ok.
    ASSERT_GE(records.size(), 3u);
    // Index 0 is asset_initialize. The same stage then appears twice, first as timed out and then
    // as ok, because the time-out record does not close the stage.
    EXPECT_EQ(records[1], (Record{"package_initialize", false, "timeout"}));
    EXPECT_EQ(records[2], (Record{"package_initialize", true, ""}));
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(server_->Reports()[0].type, "stage_timeout");
}

// Every initialisation hangs. With game time at half speed each attempt
// still times out after 30000 ms of real time, the waits between attempts
// take twice their length of real time, and the fifth time-out gives up.
TEST_F(AppEntryTest, PackageInitTimesOutOnRealTimeRetriesOnGameTimeAndGivesUpAfterFive) {
    // Set before the boot starts, so each new driver is destroyed and no attempt can finish.
    P().CreateObject("stopper")->AddComponent<AssetDriverStopper>().everyTime = true;
    // A frame of N ms of real time now moves game time by N / 2 ms, which makes the two clocks
    // distinguishable below.
    P().SetTimeScale(0.5);
    AppEntry& entry = AddAppEntry();
    P().RunFrame(0);  // the boot starts the first initialisation
    // The prefix includes ": Timeout", so the final "failed too many times" line does not add to
    // the count.
    const auto timeouts = [&] {
        return LinesStarting(LogLevel::Error, "[AppEntry] Package init failed: Timeout").size();
    };
    for (std::size_t attempt = 1; attempt <= 5; ++attempt) {
        // If the time-out ran on game time, these 29999 + 1 ms would count as only 15000 and the
        // assertion after the second frame would fail.
        P().RunFrame(AppConfig::InitPackageTimeoutMs - 1);
        ASSERT_EQ(timeouts(), attempt - 1) << "attempt " << attempt << " timed out early";
        P().RunFrame(1);
        ASSERT_EQ(timeouts(), attempt) << "attempt " << attempt << " did not time out";
        if (attempt < 5) {
            const int delay = AppConfig::GetRetryDelayMs(static_cast<int>(attempt));
            // Traced for attempt 1: 2 * 1000 - 1 = 1999 ms of real time are 999.5 ms of game time,
            // just short of the delay; the next frame brings it to 1000. The new attempt starts
            // there, so its 30000 ms count from that frame.
            P().RunFrame(2 * delay - 1);  // game time: delay - 0.5 ms
            P().RunFrame(1);              // the wait ends, the next attempt starts
        }
    }

    EXPECT_EQ(entry.State(), BootState::GaveUp);
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AppEntry] Package init failed"),
                ElementsAre("[AppEntry] Package init failed: Timeout",
                            "[AppEntry] Package init failed: Timeout",
                            "[AppEntry] Package init failed: Timeout",
                            "[AppEntry] Package init failed: Timeout",
                            "[AppEntry] Package init failed: Timeout",
                            "[AppEntry] Package init failed too many times, abort"));
    EXPECT_THAT(LinesStarting(LogLevel::Warning, "[AppEntry] Retry init package in"),
                ElementsAre("[AppEntry] Retry init package in 1000ms (1/5)",
                            "[AppEntry] Retry init package in 2000ms (2/5)",
                            "[AppEntry] Retry init package in 4000ms (3/5)",
                            "[AppEntry] Retry init package in 8000ms (4/5)"));
    EXPECT_THAT(Logs().Matching("[AppEntry] Request package version"), IsEmpty());
    // Five attempts timed out, but the stage has a single timeout record; the give-up adds the
    // second failed one.
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages),
              (std::vector<Record>{{"asset_initialize", true, ""},
                                   {"package_initialize", false, "timeout"},
                                   {"package_initialize", false, "asset_init_failed"}}));
    ASSERT_TRUE(WaitForReports(2));
    std::vector<std::string> reported;
    // Both reports belong to the same stage, so type and message are what tells them apart.
    for (const auto& r : server_->Reports()) reported.push_back(r.type + ": " + r.message);
    EXPECT_THAT(reported,
                ::testing::UnorderedElementsAre("stage_timeout: Stage timeout",
                                                "stage_failed: Package initialize failed"));
}

TEST_F(AppEntryTest, FailedLoadsAreEachRecordedAndRetriedUpToTheGiveUp) {
    const std::string notAModule = "this is not a shared library";
    // Replaces the package that SetUp packed. This has to happen before the boot reads the
    // manifest, which then carries the size and hash of the new bytes, so the failure comes from
    // loading them.
    PackContent(notAModule);  // the manifest lists these bytes: they pass the check
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);

    EXPECT_EQ(entry.State(), BootState::GaveUp);
    // The five stages before the download succeed as usual. Then five pairs of download and failed
    // load follow and one more failure for the give-up, 5 + 10 + 1 = 16 records.
    std::vector<Record> expected(kBootRecords.begin(), kBootRecords.begin() + 5);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        expected.push_back({"download_hotfix_dll", true, ""});
        expected.push_back({"load_hotfix_assembly", false, "hotfix_assembly_failed"});
    }
    expected.push_back({"load_hotfix_assembly", false, "hotfix_assembly_failed"});
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), expected);
    const auto failures =
        LinesStarting(LogLevel::Error, "[AppEntry] Download hot update DLL failed: ");
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_THAT(failures[0], HasSubstr("failed: BadImageFormatException: "));
    EXPECT_EQ(
        LinesStarting(LogLevel::Warning, "[AppEntry] Retry download hot update DLL in").size(), 4u);
    // Later attempts find the bundle in the cache with the right hash, so a failed load alone does
    // not cause a new download.
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1) << "downloaded once";
    // The download stage started once: each of its records counts from that
    // start, through the waits of 1000, 2000, 4000 and 8000 ms.
    std::vector<int> downloadCosts;
    for (const auto& stage : entry.LaunchTrace().State().stages) {
        if (stage.stage == "download_hotfix_dll") {
            downloadCosts.push_back(stage.cost_ms);
        }
    }
    // Running sums of the waits: 1000, then 1000 + 2000 = 3000, then 7000, then 15000. The other
    // frames take 0 ms, so the values are exact.
    EXPECT_EQ(downloadCosts, (std::vector<int>{0, 1000, 3000, 7000, 15000}));
    // Six failures of one kind: the reporter lets three a day through and
    // skips the rest; all six stay in the trace.
    ASSERT_TRUE(Pump([&] {
        return Logs()
                   .Matching("[LaunchTrace] Report success: stage_failed/load_hotfix_assembly")
                   .size() == 3;
    }));
    // Three successes may just be the first three to arrive; these frames give a fourth report
    // time to show up.
    Settle();
    const auto reports = server_->Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& report : reports) {
        EXPECT_THAT(report.message, HasSubstr("BadImageFormatException: "));
    }
    // Six failures less the three that were sent.
    EXPECT_EQ(
        Logs()
            .Matching("[LaunchTrace] Report skipped by limit: stage_failed/load_hotfix_assembly")
            .size(),
        3u);
}

// The cache checks the size of a cached bundle: a truncated module is
// downloaded again at the next start instead of failing every load.
TEST_F(AppEntryTest, ATruncatedCachedModuleIsDownloadedAgain) {
    AppEntry& first = AddAppEntry();
    BootToEnd(first);
    ASSERT_EQ(first.State(), BootState::HandedOver);
    // Cuts the file to half its size, so the size check alone is enough to notice it.
    std::filesystem::resize_file(CachedBundlePath(), static_cast<std::uintmax_t>(bundle_.size / 2));

    Relaunch();
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords);
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 2) << "downloaded again";
}

// On a full disk the boot hands over with the cached module: the preference
// store keeps what it cannot write in memory (its one error line), and a
// launch-trace save that fails all the same is one warning line.
TEST_F(AppEntryTest, AFullDiskCostsWarningLinesNotTheLaunch) {
    // The first launch runs with room on the disk and fills the cache, so the launch under test
    // needs no download.
    AppEntry& first = AddAppEntry();
    BootToEnd(first);
    ASSERT_EQ(first.State(), BootState::HandedOver);
    P().Advance(1000);  // the game completes its launch

    // Installed only after the first launch has stored its data, and before the relaunch opens the
    // preferences again.
    testsupport::SqliteFullDisk::Install();
    testsupport::SqliteFullDisk::SetFull("prefs.sqlite");
    Relaunch();
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords);
    // Proves that the simulated condition was really met; without it the test could pass on a disk
    // that never refused a write.
    EXPECT_THAT(Logs().Matching("disk is full"), ::testing::Not(IsEmpty()));
    // No such warning is accepted as well. If there are any, each one must be a failed save of the
    // trace caused by the full disk.
    for (const auto& line : LinesStarting(LogLevel::Warning, "[LaunchTrace] ")) {
        EXPECT_THAT(line, ::testing::StartsWith("[LaunchTrace] Save of launch_trace failed: "));
        EXPECT_THAT(line, HasSubstr("disk is full"));
    }
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AppEntry]"), IsEmpty());
    EXPECT_THAT(Logs().Matching("Unobserved"), IsEmpty());

    testsupport::SqliteFullDisk::SetFull("");  // room again: the next start boots as ever
    Relaunch();
    AppEntry& next = AddAppEntry();
    BootToEnd(next);
    EXPECT_EQ(next.State(), BootState::HandedOver);
    // Read back from the store, so the trace of this launch was saved and not just kept in memory.
    EXPECT_EQ(LaunchTraceStorage::ReadTrace().trace_id, next.LaunchTrace().State().trace_id);
}

// The version request carries time ticks, so no cache on the way answers
// with an old version.
TEST_F(AppEntryTest, TheVersionRequestCarriesTimeTicks) {
    // A scripted server of its own, because the test needs the query string of the request and not
    // just a count per kind.
    testsupport::LoopbackServer content;
    // The path is taken from the development server, so it is the one the launcher will ask for;
    // only the base URL changes.
    const std::string versionPath = server_->ContentPath() + "DefaultPackage.version";
    testsupport::ScriptedResponse version;
    version.body = kPackageVersion;
    version.contentType = "text/plain";
    content.Route("GET", versionPath, version);
    AppConfig::SetContentServerBaseUrl(content.BaseUrl());
    AddAppEntry();
    ASSERT_TRUE(Pump([&] { return !content.RequestsTo(versionPath).empty(); }));
    // Pump does not move the clock, so the current time still equals the time at which the request
    // was built, and the query can be compared exactly.
    EXPECT_EQ(content.RequestsTo(versionPath)[0].query,
              "t=" + std::to_string(Clock().UtcNowMs()));
    // The boot would otherwise go on with requests to the local server, which is destroyed when
    // the test returns. The frame lets the destroy take effect while the server still exists.
    P().Destroy(*entryObject_);
    P().RunFrame(0);
}

// Downloaded code is never run unchecked: a cached module whose bytes do not
// match the manifest's SHA-256 (the cache's size check passes) is removed and
// downloaded again, never loaded.
TEST_F(AppEntryTest, ModuleBytesNotMatchingTheManifestAreNeverLoadedAndDownloadedAgain) {
    AppEntry& first = AddAppEntry();
    BootToEnd(first);
    ASSERT_EQ(first.State(), BootState::HandedOver);

    std::string impostor = VariantModuleBytes("impostor");
    ASSERT_LT(impostor.size(), static_cast<std::size_t>(bundle_.size));
    impostor.resize(static_cast<std::size_t>(bundle_.size), '\0');  // same size as the real one
    // Written between the two launches, when the cache holds the real module and no boot is
    // reading it.
    WriteFile(CachedBundlePath(), impostor);

    Relaunch();
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    EXPECT_THAT(Logs().Matching("[ImpostorGame] Start"), IsEmpty());
    // One Start of the real game per launch; the log covers both.
    EXPECT_EQ(LinesStarting(LogLevel::Info, "[GameEntry] Start:").size(), 2u);
    const auto records = Records(entry.LaunchTrace().State().stages);
    // Skips the five stages before the download. What follows shows the whole recovery: the cached
    // file counts as downloaded, fails at the load, is fetched again and then loads.
    EXPECT_THAT(std::vector<Record>(records.begin() + 5, records.end()),
                ElementsAre(Record{"download_hotfix_dll", true, ""},
                            Record{"load_hotfix_assembly", false, "hotfix_assembly_failed"},
                            Record{"download_hotfix_dll", true, ""},
                            Record{"load_hotfix_assembly", true, ""},
                            Record{"invoke_game_entry", true, ""}));
    const auto failures =
        LinesStarting(LogLevel::Error, "[AppEntry] Download hot update DLL failed: ");
    ASSERT_EQ(failures.size(), 1u);
    // The expected hash is the one in the manifest, so the error line lets the two be compared by
    // hand.
    EXPECT_THAT(failures[0], HasSubstr("failed the SHA-256 check: GameLogic.dll (expected " +
                                       bundle_.sha256 + ", got "));
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 2) << "downloaded again";
    // The cache now holds the genuine bytes again, which keeps the next launch from repeating the
    // download.
    EXPECT_EQ(ReadFile(CachedBundlePath()), SampleModuleBytes());
}

TEST_F(AppEntryTest, ManifestNamingAPathOutsideTheCacheIsRefused) {
    // A name of its own: the data folder's parent is shared with other programs.
    const std::string escaped = dataDir_.Path().filename().string() + "-escaped";
    // Size and hash are those of the real bundle, which leaves the name as the only reason to
    // refuse this manifest.
    const std::string manifest = R"({"package":"DefaultPackage","version":"1.0.0","bundles":[)"
                                 R"({"name":"../)" + escaped + R"(","size":)" +
                                 std::to_string(bundle_.size) + R"(,"sha256":")" + bundle_.sha256 +
                                 R"(","assets":["GameLogic.dll"]}]})";
    WriteFile(contentDir_.Path() / "DefaultPackage_1.0.0.json", manifest);
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);

    EXPECT_EQ(entry.State(), BootState::GaveUp);
    const auto failures = LinesStarting(LogLevel::Error, "[AppEntry] Update manifest failed: ");
    // A refused manifest is treated like a failed request: it is fetched and refused in all five
    // attempts before the boot gives up.
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_THAT(failures[0], HasSubstr("not a safe file name"));
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages).back(),
              (Record{"update_manifest", false, "manifest_update_failed"}));
    EXPECT_FALSE(std::filesystem::exists(dataDir_.Path().parent_path() / escaped));
    // The refusal comes before the download step, so the bundle is never asked for.
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 0);
}

// Names the server chose travel escaped: a version and a bundle with "#",
// "?" and a space are fetched as the files they name.
TEST_F(AppEntryTest, VersionAndBundleNamesWithUrlCharactersAreFetchedAsNamed) {
    const std::string version = "1.0 #rc?2";
    const std::string bundleName = "Game Logic #1?x=2.bundle";
    // The folder is built by hand because PackContent uses a fixed version and leaves the bundle's
    // name to the packer.
    std::filesystem::remove_all(contentDir_.Path());
    std::filesystem::create_directories(contentDir_.Path());
    WriteFile(contentDir_.Path() / "DefaultPackage.version", version);
    WriteFile(contentDir_.Path() / bundleName, SampleModuleBytes());
    // The version is part of the manifest's file name: DefaultPackage_1.0 #rc?2.json. In an
    // unescaped URL the "#" would start a fragment, and the server would be asked for a file
    // ending at "1.0 ".
    WriteFile(contentDir_.Path() / ("DefaultPackage_" + version + ".json"),
              R"({"package":"DefaultPackage","version":")" + version + R"(","bundles":[)" +
                  R"({"name":")" + bundleName + R"(","size":)" + std::to_string(bundle_.size) +
                  R"(,"sha256":")" + bundle_.sha256 + R"(","assets":[")" + kDllName + R"("]}]})");
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);

    ASSERT_EQ(entry.State(), BootState::HandedOver);
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords);
    EXPECT_EQ(entry.PackageVersion(), version);
    // One request each: the first URL was right, and neither the fallback nor a retry was needed.
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Manifest), 1);
    EXPECT_EQ(server_->RequestCount(devserver::RequestKind::Bundle), 1);
    EXPECT_TRUE(std::filesystem::exists(
        platform::assets::AssetSystem::GetPackage(AppConfig::PackageName).CacheRoot() / "bundles" /
        bundleName))
        << "the cache file keeps the manifest's name";
}

TEST_F(AppEntryTest, AnEmptyMetadataFileIsLoggedAndTheMetadataStageStillEndsOk) {
    WriteFile(assetsDir_.Path() / "AOTDlls" / "QuorvelTasks.dll.bytes", "");
    AppEntry& entry = AddAppEntry();
    // The loader's own "Retry in" warnings match the pattern in RunBoot too, so its four waits
    // pass without further help here.
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    // The stage ends ok even though one module was given up after five reads; the single error
    // line is the only trace of it.
    EXPECT_EQ(Records(entry.LaunchTrace().State().stages), kBootRecords);
    EXPECT_THAT(LinesStarting(LogLevel::Error, "[AOTMetadataLoader]"),
                ElementsAre("[AOTMetadataLoader] Failed to load metadata: QuorvelTasks.dll"));
}

// The hand-over contract: what a module must export.
struct ContractCase {
    // The file name of the built module without extension, and at the same time the suffix of the
    // test's name.
    const char* variant;
    BootState end;
    std::vector<Record> tail;
    const char* errorLine;      // nullptr: none
    const char* reportMessage;  // nullptr: no report
    // Needed in all cases, unlike the two fields above: the test searches for it without checking
    // for nullptr.
    const char* otherLine;      // another line that must appear
};

void PrintTo(const ContractCase& c, std::ostream* os) {
    *os << c.variant;
}

class AppEntryContractTest : public AppEntryTest,
                             public ::testing::WithParamInterface<ContractCase> {};

TEST_P(AppEntryContractTest, EndsAsTheModuleAllows) {
    const ContractCase& c = GetParam();
    // Packed before the AppEntry is added, because the boot starts in the next frame and would
    // otherwise fetch the sample game.
    PackContent(VariantModuleBytes(c.variant));
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);

    EXPECT_EQ(entry.State(), c.end);
    const auto records = Records(entry.LaunchTrace().State().stages);
    ASSERT_GE(records.size(), c.tail.size());
    EXPECT_EQ(std::vector<Record>(records.end() - static_cast<std::ptrdiff_t>(c.tail.size()),
                                  records.end()),
              c.tail);
    if (c.errorLine != nullptr) {
        // Matching finds lines that contain the text. ElementsAre then demands exactly one, equal
        // to it from start to end.
        EXPECT_THAT(Logs().Matching(c.errorLine), ElementsAre(c.errorLine));
    }
    EXPECT_EQ(Logs().Matching(c.otherLine).size(), 1u) << c.otherLine;
    if (c.reportMessage != nullptr) {
        ASSERT_TRUE(WaitForReports(1));
        EXPECT_EQ(server_->Reports()[0].type, "stage_failed");
        EXPECT_EQ(server_->Reports()[0].message, c.reportMessage);
    } else {
        // Frames with the clock still, in which a report that should not exist would be sent.
        P().RunFrames(20, 0);
        EXPECT_THAT(server_->Reports(), IsEmpty());
    }
}

// A missing type or method is foreseen by the boot: it fails the invoke_game_entry stage and ends
// as GaveUp. An exception out of Start is not, so it ends as Failed under launcher_start, with the
// exception text as the message. A missing state type stops nothing.
INSTANTIATE_TEST_SUITE_P(
    Modules, AppEntryContractTest,
    ::testing::Values(
        ContractCase{
            "no_entry",
            BootState::GaveUp,
            {{"load_hotfix_assembly", true, ""}, {"invoke_game_entry", false, "game_entry_failed"}},
            "[AppEntry] Entry type not found: GameEntry",
            "Entry type not found",
            "[AppEntry] Hot update assembly loaded: NoEntryGame, Version=1.0.0"},
        ContractCase{"no_start",
                     BootState::GaveUp,
                     {{"invoke_game_entry", false, "game_entry_failed"}},
                     "[AppEntry] Start method not found",
                     "Start method not found",
                     "[AppEntry] Hot update assembly loaded: NoStartGame"},
        ContractCase{"no_state",
                     BootState::HandedOver,
                     {{"invoke_game_entry", true, ""}},
                     nullptr,
                     nullptr,
                     "[NoStateGame] Start"},
        ContractCase{"throwing",
                     BootState::Failed,
                     {{"launcher_start", false, "unknown"}},
                     "[AppEntry] Launch failed: TargetInvocationException: Exception has been "
                     "thrown by the target of an invocation: Exception: game start failed",
                     "TargetInvocationException: Exception has been thrown by the target of an "
                     "invocation: Exception: game start failed",
                     "[AppEntry] Invoke game entry"}),
    [](const auto& info) { return std::string(info.param.variant); });

TEST_F(AppEntryTest, AModuleWithoutGameEntryStateIsStartedAfterTheWarning) {
    PackContent(VariantModuleBytes("no_state"));
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    // The boot looks for the type before it starts the game, and its absence costs this one
    // warning; the channel values are then not passed at all.
    EXPECT_THAT(LinesStarting(LogLevel::Warning, "[AppEntry] GameEntryState"),
                ElementsAre("[AppEntry] GameEntryState not found, skip channel info"));
    EXPECT_THAT(Logs().Matching("Channel info passed"), IsEmpty());
}

// A destroy of the AppEntry object during any wait ends the boot at once:
// no later record, log line, request or report.
struct DestroyCase {
    const char* name;
    // The destroy comes once this line is logged and the stored trace's last
    // stage is `lastStage` (nullptr: any).
    const char* destroyAfterLine;
    // Needed because a log line alone can be ambiguous: the Download and Load cases wait for the
    // same line and differ only in the stage reached.
    const char* lastStage;
    // Alternatives, one of which must match: the boot may get one line further between the awaited
    // line and the destroy.
    std::vector<std::string> lastLineStarts;  // the boot's last line before the destroy
    // Requests the server fails before it answers normally. One attempt's worth puts the boot into
    // its first retry wait.
    std::map<devserver::RequestKind, int> failFirst = {};
    // Asset operations hang from the frame in which the trace's last stage
    // becomes this one; nullptr: they run.
    const char* hangFromStage = nullptr;
    bool notAModule = false;  // the packed module does not load
};

void PrintTo(const DestroyCase& c, std::ostream* os) {
    *os << c.name;
}

// Lengthens the first metadata file (its payload is opaque) so that its read
// is still on its way in the frame of the destroy: a small local file may be
// read before the loader's wait, and the stage would pass in that frame.
void SlowDownTheFirstMetadataRead() {
    // The path is asked from the loader, so the file that grows is the one it reads first.
    const auto file = AOTMetadataLoader::GetMetadataPath(
        AOTMetadataLoader::GetMetadataFileName(AppConfig::AOTMetaAssemblies.front()));
    // Appends 48 MiB of zeros. The original bytes stay in front, so the file remains valid
    // metadata and just takes longer to read.
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(48u << 20, '\0');
}

class AppEntryDestroyTest : public AppEntryTest,
                            public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(AppEntryDestroyTest, EndsTheBootSilently) {
    const DestroyCase& c = GetParam();
    for (const auto& [kind, count] : c.failFirst) {
        server_->SetFailFirst(kind, count);
    }
    if (c.notAModule) {
        PackContent("this is not a shared library");
    }
    // Looks at the trace in the store, not at the recorder, so the same check also serves the
    // stopper while the boot is running. A nullptr accepts any stage.
    const auto lastStageIs = [](const char* stage) {
        return stage == nullptr || LaunchTraceStorage::ReadTrace().last_stage == stage;
    };
    AssetDriverStopper* stopper = nullptr;
    if (c.hangFromStage != nullptr) {
        stopper = &P().CreateObject("stopper")->AddComponent<AssetDriverStopper>();
        stopper->everyTime = true;
        // Captures this test's locals by reference, which is fine because frames run only while
        // the test body does.
        stopper->when = [&] { return lastStageIs(c.hangFromStage); };
    }
    if (std::string_view(c.name) == "MetadataRead") {
        SlowDownTheFirstMetadataRead();
    }
    AddAppEntry();
    // Both conditions are checked between frames, and the destroy follows at once, so the boot
    // cannot move on after they hold.
    ASSERT_TRUE(
        Pump([&] { return Logs().Contains(c.destroyAfterLine) && lastStageIs(c.lastStage); }));
    P().Destroy(*entryObject_);
    // The destroy takes effect in this frame; the snapshots below are taken after it.
    P().RunFrame(0);
    ASSERT_TRUE(entryObject_->IsDestroyed());

    // Collects only the lines of the boot and the metadata loader. Reports and asset operations
    // that are still running may log under other prefixes without failing the test.
    const auto bootLines = [&] {
        std::vector<std::string> out;
        for (const auto& t : Logs().Texts()) {
            if (t.rfind("[AppEntry]", 0) == 0 || t.rfind("[AOTMetadataLoader]", 0) == 0) {
                out.push_back(t);
            }
        }
        return out;
    };
    // The counts come in a fixed order, so two snapshots can be compared as vectors.
    const auto requests = [&] {
        std::vector<int> counts;
        for (auto kind : {devserver::RequestKind::Version, devserver::RequestKind::Manifest,
                          devserver::RequestKind::Bundle}) {
            counts.push_back(server_->RequestCount(kind));
        }
        return counts;
    };
    const auto linesAtDestroy = bootLines();
    ASSERT_FALSE(linesAtDestroy.empty());
    EXPECT_TRUE(std::any_of(
        c.lastLineStarts.begin(), c.lastLineStarts.end(),
        [&](const std::string& start) { return linesAtDestroy.back().rfind(start, 0) == 0; }))
        << linesAtDestroy.back();
    const auto traceAtDestroy = LaunchTraceStorage::ReadTrace();
    if (stopper != nullptr) {
        // The operations go on again (a new one brings a new driver): a wait
        // the destroy did not end would now resume the boot.
        stopper->released = true;
        (void)platform::assets::AssetSystem::GetPackage(AppConfig::PackageName)
            .LoadRawFileAsync(kDllName, 0);
    }
    // Operations already running are not stopped by the destroy: let their
    // requests end before counting (the clock stands still meanwhile).
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < settled) {
        P().RunFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taken after 200 ms of real time, so requests that were on their way at the destroy are
    // already included and do not look like new ones.
    const auto requestsAtDestroy = requests();

    // 40 * 1000 = 40000 ms pass, more than the 1000 ms retry waits and the 30000 ms time-out, so a
    // wait that survived the destroy would end here and resume the boot.
    for (int i = 0; i < 40; ++i) {
        P().RunFrame(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(bootLines(), linesAtDestroy);
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), traceAtDestroy);
    EXPECT_EQ(requests(), requestsAtDestroy) << "a request started after the destroy";
    // Only the failures recorded before the destroy are reported.
    const auto failures = std::count_if(traceAtDestroy.stages.begin(), traceAtDestroy.stages.end(),
                                        [](const LaunchTraceStageData& s) { return !s.ok; });
    // In several cases this number is 0 and the wait returns at once, which is why Settle follows:
    // it gives an unexpected report the time to arrive before the exact count is checked.
    ASSERT_TRUE(WaitForReports(static_cast<std::size_t>(failures)));
    Settle();
    EXPECT_EQ(server_->Reports().size(), static_cast<std::size_t>(failures));
}

// Each case parks the boot in a different kind of wait. Delay fails the two version requests of
// the first attempt and catches the 1000 ms wait; the cases with a stage as their last value hang
// that stage's asset operation; LoadRetryDelay reaches its wait through a module that does not
// load.
INSTANTIATE_TEST_SUITE_P(
    Waits, AppEntryDestroyTest,
    ::testing::Values(
        DestroyCase{"Delay",
                    "[AppEntry] Retry request version in 1000ms (1/5)",
                    "request_package_version",
                    {"[AppEntry] Retry request version in 1000ms (1/5)"},
                    {{devserver::RequestKind::Version, kMetaTriesPerAttempt}}},
        // The wait with its own time-out: the 40 s after the destroy pass it.
        DestroyCase{"PackageInitialisation",
                    "[AppEntry] Init package",
                    "package_initialize",
                    {"[AppEntry] Init package"},
                    {},
                    "package_initialize"},
        DestroyCase{"AssetOperation",
                    "[AppEntry] Request package version",
                    nullptr,
                    {"[AppEntry] Request package version", "[AppEntry] Update package manifest"}},
        DestroyCase{"MetadataRead",
                    "[AOTMetadataLoader] Load AOT metadata",
                    "load_aot_metadata",
                    {"[AOTMetadataLoader]"}},
        DestroyCase{"Download",
                    "[AppEntry] Download hot update DLL bundles: files=",
                    "download_hotfix_dll",
                    {"[AppEntry] Download hot update DLL bundles: files="},
                    {},
                    "download_hotfix_dll"},
        DestroyCase{"DownloadRetryDelay",
                    "[AppEntry] Retry download hot update DLL bundles in 1000ms (1/5)",
                    "download_hotfix_dll",
                    {"[AppEntry] Retry download hot update DLL bundles in 1000ms (1/5)"},
                    {{devserver::RequestKind::Bundle, kBundleTriesPerAttempt}}},
        DestroyCase{"Load",
                    "[AppEntry] Download hot update DLL bundles: files=",
                    "load_hotfix_assembly",
                    {"[AppEntry] Download hot update DLL bundles: files="},
                    {},
                    "load_hotfix_assembly"},
        DestroyCase{"LoadRetryDelay",
                    "[AppEntry] Retry download hot update DLL in 1000ms (1/5)",
                    "load_hotfix_assembly",
                    {"[AppEntry] Retry download hot update DLL in 1000ms (1/5)"},
                    {},
                    nullptr,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// The module's name without its (last) extension is the second candidate.
struct LocationCase {
    // The name the launcher is configured with; packedAs below is the only name the manifest
    // lists.
    const char* dllName;
    const char* packedAs;
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.dllName;
}

class AppEntryLocationTest : public AppEntryTest,
                             public ::testing::WithParamInterface<LocationCase> {};

TEST_P(AppEntryLocationTest, FallsBackToTheNameWithoutItsExtension) {
    const LocationCase& c = GetParam();
    // Set before the boot starts. SetUp puts the usual name back for the next test.
    AppConfig::SetHotUpdateDllName(c.dllName);
    // Called directly, because PackContent always lists the module under kDllName. The package
    // version stays the same, so the boot reads the manifest written here.
    devserver::WriteContentFolder(contentDir_.Path(), AppConfig::PackageName, kPackageVersion,
                                  {{c.packedAs, SampleModuleBytes()}});
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::HandedOver);
    EXPECT_THAT(LinesStarting(LogLevel::Info, "[AppEntry] Load hot update assembly: "),
                ElementsAre(std::string("[AppEntry] Load hot update assembly: ") + c.packedAs));
}

// The second name has two dots: only the last extension goes, so the candidate is Game.Logic and
// not Game.
INSTANTIATE_TEST_SUITE_P(Names, AppEntryLocationTest,
                         ::testing::Values(LocationCase{"GameLogic.dll", "GameLogic"},
                                           LocationCase{"Game.Logic.dll", "Game.Logic"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // Game.Logic.dll becomes Game_Logic_dll.
                             std::string name = info.param.dllName;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(AppEntryTest, UnknownLocationIsLoggedPerAttemptAndGivesUpAsADownloadFailure) {
    // Neither Missing.dll nor Missing is in the manifest, so both candidates fail in each attempt.
    AppConfig::SetHotUpdateDllName("Missing.dll");
    AppEntry& entry = AddAppEntry();
    BootToEnd(entry);
    EXPECT_EQ(entry.State(), BootState::GaveUp);
    EXPECT_EQ(LinesStarting(LogLevel::Error,
                            "[AppEntry] Hot update DLL not found in manifest: Missing.dll")
                  .size(),
              5u);
    const auto records = Records(entry.LaunchTrace().State().stages);
    // The same two records as when the server refuses the bundle: giving up on the download also
    // fails the load stage.
    EXPECT_THAT(std::vector<Record>(records.end() - 2, records.end()),
                ElementsAre(Record{"download_hotfix_dll", false, "hotfix_download_failed"},
                            Record{"load_hotfix_assembly", false, "hotfix_assembly_failed"}));
}

}  // namespace
}  // namespace boottest
