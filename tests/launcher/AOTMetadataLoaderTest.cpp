// The supplementary-metadata loader against the build's metadata files in a
// copy of the read-only assets folder: registration codes, retries on game
// time, and the mini-game file map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "launcher/AOTAssemblyList.h"
#include "launcher/AOTMetadataLoader.h"
#include "launcher/WechatAOTFileMap.h"
#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "platform/modules/RuntimeApi.h"
#include "tests/launcher/AppEntryFixture.h"

namespace boottest {
namespace {

using platform::LogLevel;
using platform::modules::MetadataFile;
using platform::modules::RuntimeApi;
using Quorvel::Launcher::AOTAssemblyList;
using Quorvel::Launcher::AOTMetadataLoader;
using Quorvel::Launcher::WechatAOTFileMap;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Stores the awaited bool through the pointer, so an empty optional means the load is still
// pending, which a test can tell apart from a load that ended with false. The pointee must outlive
// the task; the callers here keep it as a local of the test body.
platform::Task<void> Keep(platform::Task<bool> task, std::optional<bool>* result) {
    *result = co_await std::move(task);
}

class AOTMetadataLoaderTest : public testsupport::PlayerFixture {
protected:
    // The copy is made before the base SetUp, so the metadata files are in place before the player
    // exists. Tests overwrite or delete files in this copy only; the build's sample folder stays
    // as it is for the next test.
    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(QUORVEL_SAMPLE_ASSETS_DIR) / "AOTDlls",
                              assetsDir_.Path() / "AOTDlls");
        PlayerFixture::SetUp();
    }

    // The module name keeps its .dll in the file name: QuorvelCore.dll becomes
    // AOTDlls/QuorvelCore.dll.bytes in the test's own copy.
    std::filesystem::path FileOf(const std::string& dllName) const {
        return assetsDir_.Path() / "AOTDlls" / (dllName + ".bytes");
    }

    // Filters on exactly one level and keeps the log order, so comparing the whole vector checks
    // the order and the number of lines as well as their text.
    std::vector<std::string> Lines(LogLevel level) {
        std::vector<std::string> out;
        for (const auto& l : Logs().Lines()) {
            if (l.level == level)
                out.push_back(l.text);
        }
        return out;
    }

    // Runs frames with the clock still until the loader's read has come back.
    void PumpWhile(const std::function<bool()>& pending) {
        // 5000 rounds with a sleep of 1 ms each bound the wait, so a read that never returns fails
        // the test instead of hanging it. Frames of 0 ms let finished reads resume their coroutine
        // but cannot end a retry wait.
        for (int i = 0; i < 5000 && pending(); ++i) {
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal failure here leaves this helper only; the calling test goes on with its next
        // line.
        ASSERT_FALSE(pending());
    }
};

TEST_F(AOTMetadataLoaderTest, LoadRegistersEveryModuleInListOrder) {
    bool done = false;
    // The flag comes in as a parameter, not as a capture: parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone once this
    // statement ends and the coroutine may still be suspended.
    platform::Spawn([](bool* d) -> platform::Task<void> {
        co_await AOTMetadataLoader::Load({});
        *d = true;
    }(&done));
    PumpWhile([&] { return !done; });

    // Both sides are whole vectors, so a missing, extra or reordered module fails the comparison.
    const std::vector<std::string> all(AOTAssemblyList::All.begin(), AOTAssemblyList::All.end());
    EXPECT_EQ(RuntimeApi::RegisteredModules(), all);
    EXPECT_EQ(Lines(LogLevel::Info).front(), "[AOTMetadataLoader] Load AOT metadata");
    EXPECT_EQ(Logs().Matching(": OK").size(), 8u);
    EXPECT_THAT(Lines(LogLevel::Warning), IsEmpty());
    EXPECT_THAT(Lines(LogLevel::Error), IsEmpty());
}

// A file that stays empty: five reads, waits of 1000, 2000, 4000 and 8000 ms
// of game time between them (15000 ms in all), nothing after the fifth.
TEST_F(AOTMetadataLoaderTest, EmptyFileIsReadFiveTimesWithGrowingWaitsThenFails) {
    // An empty file can still be read, so the attempt fails on the missing bytes and not with
    // "Cannot read file", the text a deleted file gives.
    WriteFile(FileOf("QuorvelCore.dll"), "");
    std::optional<bool> result;
    platform::Spawn(Keep(AOTMetadataLoader::LoadSingleMetadata("QuorvelCore.dll", {}), &result));
    const std::string path = FileOf("QuorvelCore.dll").string();
    // One such line is written per failed attempt, so the count doubles as the number of finished
    // attempts.
    const auto failures = [&] {
        return Logs().Matching("[AOTMetadataLoader] Load failed: ").size();
    };

    const double start = P().TimeMs();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        PumpWhile([&] { return failures() < static_cast<std::size_t>(attempt); });
        const int delay = AppConfig::GetRetryDelayMs(attempt);
        // One millisecond short of the wait: after attempt 3 the delay is 4000, so this frame
        // takes 3999 ms and the next read must not start yet.
        P().RunFrame(delay - 1);
        // These still frames give a read that was started too early the real time it needs to come
        // back and raise the failure count.
        for (int i = 0; i < 20; ++i) {
            P().RunFrame(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(failures(), static_cast<std::size_t>(attempt)) << "read again too early";
        // The last millisecond ends the wait, and the next round pumps until the following attempt
        // has failed.
        P().RunFrame(1);
    }
    PumpWhile([&] { return !result.has_value(); });
    // The pumping frames add 0 ms, so the total is exactly the sum of the (delay - 1) + 1 pairs
    // and can be compared without a tolerance.
    EXPECT_EQ(P().TimeMs() - start, 15000);
    EXPECT_FALSE(*result);

    std::vector<std::string> expected;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        expected.push_back("[AOTMetadataLoader] Metadata bytes is empty: QuorvelCore.dll");
        expected.push_back("[AOTMetadataLoader] Load failed: " + path +
                           ", Metadata bytes is empty");
        // The fifth failure announces no retry, which leaves 5 * 2 + 4 = 14 warning lines.
        if (attempt < 5) {
            expected.push_back(platform::Format("[AOTMetadataLoader] Retry in {0}ms ({1}/5)",
                                                AppConfig::GetRetryDelayMs(attempt), attempt));
        }
    }
    EXPECT_EQ(Lines(LogLevel::Warning), expected);
    EXPECT_FALSE(RuntimeApi::IsMetadataRegistered("QuorvelCore.dll"));
}

TEST_F(AOTMetadataLoaderTest, EachAttemptReadsTheFileAgain) {
    WriteFile(FileOf("QuorvelCore.dll"), "");
    std::optional<bool> result;
    platform::Spawn(Keep(AOTMetadataLoader::LoadSingleMetadata("QuorvelCore.dll", {}), &result));
    // The retry line follows the first failure, so the empty file has certainly been read before
    // it is replaced below. Replacing it earlier could let the first attempt succeed and would
    // prove nothing about a second read.
    PumpWhile([&] { return Logs().Matching("Retry in 1000ms (1/5)").empty(); });
    WriteFile(FileOf("QuorvelCore.dll"), MetadataFile::Write("QuorvelCore.dll"));
    P().RunFrame(1000);
    PumpWhile([&] { return !result.has_value(); });
    EXPECT_TRUE(*result);
    EXPECT_TRUE(RuntimeApi::IsMetadataRegistered("QuorvelCore.dll"));
}

TEST_F(AOTMetadataLoaderTest, AFileThatStillFailsCostsOneErrorLineAndTheOthersLoad) {
    // A deleted file makes the read itself fail, unlike the empty file above; both kinds of
    // failure go through the same five attempts.
    std::filesystem::remove(FileOf("QuorvelTasks.dll"));
    bool done = false;
    platform::Spawn([](bool* d) -> platform::Task<void> {
        co_await AOTMetadataLoader::Load({});
        *d = true;
    }(&done));
    // The missing module needs 15000 ms of waits. Every twentieth round moves the clock by 1000
    // ms, so 20000 rounds offer up to 1000 such steps, far more than needed.
    for (int i = 0; i < 20000 && !done; ++i) {
        P().RunFrame(i % 20 == 0 ? 1000 : 0);  // the waits pass, the reads come back
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(done);
    EXPECT_THAT(Lines(LogLevel::Error),
                ElementsAre("[AOTMetadataLoader] Failed to load metadata: QuorvelTasks.dll"));
    EXPECT_EQ(RuntimeApi::RegisteredModules().size(), 7u);
    EXPECT_EQ(Logs()
                  .Matching("[AOTMetadataLoader] Load failed: " +
                            FileOf("QuorvelTasks.dll").string() + ", Cannot read file")
                  .size(),
              5u);
}

TEST_F(AOTMetadataLoaderTest, CancellationEndsTheReadAtOnce) {
    platform::CancellationTokenSource source;
    // Cancelled before the wait: a local file may be read by then, and the
    // wait would not suspend at all.
    source.Cancel();
    bool canceled = false;
    platform::Spawn([](platform::CancellationToken token, bool* c) -> platform::Task<void> {
        try {
            co_await AOTMetadataLoader::LoadSingleMetadata("QuorvelCore.dll", token);
        } catch (const platform::OperationCanceledException&) {
            *c = true;
        }
    }(source.Token(), &canceled));
    // No frame has run since Spawn, so the exception must have come in the stretch the coroutine
    // runs before its first suspension.
    EXPECT_TRUE(canceled);
    // A read that had been started in spite of the cancelled token could still log or register
    // something in these frames.
    P().RunFrames(5, 0);
    EXPECT_THAT(Logs().Matching("[AOTMetadataLoader]"), IsEmpty());
    EXPECT_FALSE(RuntimeApi::IsMetadataRegistered("QuorvelCore.dll"));
}

// One input for LoadMetadataBytes with what it must give back: the return value, the error text
// and the last log line with its level.
struct BytesCase {
    const char* name;
    std::string bytes;
    bool ok;
    const char* error;    // expected error text
    const char* logLine;  // the line the call writes
    LogLevel level;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the object's bytes.
void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadMetadataBytesTest : public AOTMetadataLoaderTest,
                              public ::testing::WithParamInterface<BytesCase> {};

TEST_P(LoadMetadataBytesTest, RegistersInSupersetModeAndReportsTheCode) {
    const BytesCase& c = GetParam();
    // The preset text shows that a successful call clears the out-parameter: the Registered case
    // expects "" and would see "stale" if it were left alone.
    std::string error = "stale";
    EXPECT_EQ(AOTMetadataLoader::LoadMetadataBytes("Mod.dll", c.bytes, error), c.ok);
    EXPECT_EQ(error, c.error);
    const auto lines = Logs().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, c.logLine);
    EXPECT_EQ(lines.back().level, c.level);
}

// The two rejected files fail at different points: plain text already fails on the header, while
// NewerFormat passes the header check and is refused for the 2 given as its third argument. The
// name generator turns the case name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoadMetadataBytesTest,
    ::testing::Values(
        BytesCase{"Registered", MetadataFile::Write("Mod.dll"), true, "",
                  "[AOTMetadataLoader] Metadata Mod.dll: OK", LogLevel::Info},
        BytesCase{"Empty", "", false, "Metadata bytes is empty",
                  "[AOTMetadataLoader] Metadata bytes is empty: Mod.dll", LogLevel::Warning},
        BytesCase{"BadHeader", "not metadata", false, "Metadata load failed: INVALID_HEADER",
                  "[AOTMetadataLoader] Mod.dll Metadata load failed: INVALID_HEADER",
                  LogLevel::Warning},
        BytesCase{"NewerFormat", MetadataFile::Write("Mod.dll", "", 2), false,
                  "Metadata load failed: UNSUPPORTED_VERSION",
                  "[AOTMetadataLoader] Mod.dll Metadata load failed: UNSUPPORTED_VERSION",
                  LogLevel::Warning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AOTMetadataLoaderTest, AlreadyRegisteredMetadataCountsAsSuccess) {
    const std::string bytes = MetadataFile::Write("Mod.dll");
    // The first registration bypasses the loader and writes none of its log lines, so the single
    // line expected below belongs to the loader's own, second registration.
    ASSERT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(
                  bytes, platform::modules::HomologousImageMode::SuperSet),
              platform::modules::LoadImageErrorCode::OK);
    std::string error = "stale";
    EXPECT_TRUE(AOTMetadataLoader::LoadMetadataBytes("Mod.dll", bytes, error));
    EXPECT_EQ(error, "");
    EXPECT_THAT(Logs().Texts(),
                ElementsAre("[AOTMetadataLoader] Metadata Mod.dll: AOT_ASSEMBLY_DUPLICATE"));
}

TEST_F(AOTMetadataLoaderTest, MetadataFilesLiveUnderAOTDllsOfTheReadOnlyAssets) {
    EXPECT_EQ(AOTMetadataLoader::GetMetadataFileName("QuorvelCore.dll"), "QuorvelCore.dll.bytes");
    EXPECT_EQ(AOTMetadataLoader::GetMetadataPath("QuorvelCore.dll.bytes"),
              assetsDir_.Path() / "AOTDlls" / "QuorvelCore.dll.bytes");
}

TEST(AOTAssemblyListTest, EightModulesEndingInDll) {
    ASSERT_EQ(AOTAssemblyList::All.size(), 8u);
    for (std::string_view name : AOTAssemblyList::All) {
        EXPECT_TRUE(name.ends_with(".dll")) << name;
    }
    // Addresses are compared, not contents: both names must refer to one list, so a change to it
    // reaches users of either.
    EXPECT_EQ(&Quorvel::Launcher::AppConfig::AOTMetaAssemblies, &AOTAssemblyList::All);
}

// The fixed digests are the MD5 of the metadata files the build writes.
TEST(WechatAOTFileMapTest, MapsEachListedModuleToItsContentAddressedFile) {
    for (std::string_view name : AOTAssemblyList::All) {
        const std::string file = ReadFile(std::filesystem::path(QUORVEL_SAMPLE_ASSETS_DIR) /
                                          "AOTDlls" / (std::string(name) + ".bytes"));
        // ReadFile returns an empty string for a missing file, so this stops before the digest of
        // nothing is compared.
        ASSERT_FALSE(file.empty()) << name;
        // Cuts the four characters of ".dll", which go back in after the digest: QuorvelCore.dll
        // maps to QuorvelCore_ plus 32 hex digits plus .dll.bytes.
        const std::string stem(name.substr(0, name.size() - 4));
        EXPECT_EQ(WechatAOTFileMap::GetFileName(name),
                  stem + "_" + platform::ToHex(platform::Md5(file)) + ".dll.bytes");
    }
}

TEST(WechatAOTFileMapTest, OtherNamesGetTheBytesSuffix) {
    // Names outside the list just get the suffix. The lookup compares the full name with its case,
    // so dropping the extension or changing one letter misses the entry, and an empty name is
    // accepted too.
    const std::pair<const char*, const char*> cases[] = {
        {"quorvelcore.dll", "quorvelcore.dll.bytes"},  // letter case differs
        {"QuorvelCore", "QuorvelCore.bytes"},
        {"GameLogic.dll", "GameLogic.dll.bytes"},
        {"", ".bytes"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(WechatAOTFileMap::GetFileName(name), expected) << name;
    }
}

}  // namespace
}  // namespace boottest
