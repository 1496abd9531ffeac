// The Player's services, clocks and time keeping; facts and the engine log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Facts.h"
#include "platform/engine/Log.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::Player;

class PlayerTest : public testsupport::PlayerFixture {};

// The fixture has a live Player before the body starts. While it lives, making another throws.
// Once it is gone, HasCurrent() answers false quietly, but Current() throws because it has no
// object to return a reference to.
TEST_F(PlayerTest, OneCurrentPlayerPerProcess) {
    EXPECT_EQ(&Player::Current(), &P());
    platform::PlayerOptions options;
    options.dataFolder = dataDir_.Path();
    options.manualClock = true;
    EXPECT_THROW(Player second(options), std::logic_error);
    DestroyPlayer();
    EXPECT_FALSE(Player::HasCurrent());
    EXPECT_THROW(Player::Current(), std::logic_error);
}

TEST_F(PlayerTest, OpensPreferencesInTheDataFolderAndKeepsWhatWasSaved) {
    DestroyPlayer();
    // The folder is removed while no Player is alive, so no open store sits in it.
    std::filesystem::remove_all(dataDir_.Path());
    RestartPlayer();  // creates the missing folder
    EXPECT_TRUE(std::filesystem::exists(dataDir_.Path() / "prefs.sqlite"));
    P().Prefs().SetString("saved", "1");
    P().Prefs().Save();
    // Written after the Save, so the value exists in memory alone when RestartPlayer drops this
    // Player without a SendQuit.
    P().Prefs().SetString("unsaved", "1");
    RestartPlayer();  // like a kill: unsaved writes are gone
    EXPECT_EQ(P().Prefs().GetString("saved"), "1");
    EXPECT_FALSE(P().Prefs().HasKey("unsaved"));
    P().Prefs().SetString("at quit", "1");
    P().SendQuit();  // a clean quit saves
    RestartPlayer();
    EXPECT_TRUE(P().Prefs().HasKey("at quit"));
}

// Lines the Player writes while it is made (before any capture can attach).
std::vector<std::string> ErrorLinesOfAStart(const std::function<void()>& start) {
    // gtest allows one stderr capture at a time, so the start passed in must not begin its own.
    testing::internal::CaptureStderr();
    start();
    std::vector<std::string> lines;
    std::istringstream text(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(text, line);) {
        // rfind with position 0 looks at the start of the line alone, so this is a prefix test.
        // Info and warning lines are left out.
        if (line.rfind("[Error] ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// A damaged preference file does not stop the start: it is moved aside
// with one error line and the next start is clean.
TEST_F(PlayerTest, DamagedPreferenceFileNeitherStopsThisStartNorTheNext) {
    const auto file = dataDir_.Path() / "prefs.sqlite";
    // The rounds share one folder. Each begins with the working store the last one left, and a
    // .corrupt file from an earlier round may already be there, so the move has to work under the
    // same name again.
    for (const auto& damage : testsupport::StoreFileDamages()) {
        SCOPED_TRACE(damage.name);
        // Eight values of 900 characters put 7200 bytes of text in the store, so the damage hits a
        // file with real content.
        for (int i = 0; i < 8; ++i) P().Prefs().SetString(std::to_string(i), std::string(900, 'p'));
        ASSERT_TRUE(P().Prefs().Save());
        // The store must be closed before the file is damaged, or the running Player could still
        // write to it.
        DestroyPlayer();
        damage.apply(file);
        const auto lines = ErrorLinesOfAStart([&] { RestartPlayer(); });
        // ASSERT rather than EXPECT, because lines[0] is read next and would be out of range for
        // an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("moved it to " + file.string() + ".corrupt"), std::string::npos)
            << lines[0];
        // The start that moved the old file aside must also leave a store that can be written, and
        // the next start must read this value back without an error line.
        P().Prefs().SetString("after", "1");
        EXPECT_TRUE(P().Prefs().Save());
        DestroyPlayer();
        EXPECT_TRUE(ErrorLinesOfAStart([&] { RestartPlayer(); }).empty());
        EXPECT_EQ(P().Prefs().GetString("after"), "1");
    }
}

// A data folder that cannot be made or written: the Player still starts and
// keeps its preferences in memory (one error line).
TEST_F(PlayerTest, UnwritableDataFolderKeepsPreferencesInMemory) {
    DestroyPlayer();
    // A folder can't be made below a plain file, whoever runs the test. Taking away write
    // permission would not do, since root ignores it.
    std::ofstream(dataDir_.Path() / "file") << "x";
    platform::PlayerOptions options = MakeOptions();
    options.dataFolder = dataDir_.Path() / "file" / "data";  // under a plain file
    std::unique_ptr<Player> player;
    const auto lines = ErrorLinesOfAStart([&] { player = std::make_unique<Player>(options); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept in memory for this run"), std::string::npos) << lines[0];
    player->Prefs().SetString("k", "v");
    // Save reports the failure through its result, while the value stays readable from memory.
    EXPECT_FALSE(player->Prefs().Save());
    EXPECT_EQ(player->Prefs().GetString("k"), "v");
    player->SendQuit();
}

// The first frame adds 100 ms to both times. The second, at scale 0.5, adds 100 unscaled and 50
// scaled, which gives 200 and 150 with a last delta of 50. The manual clock follows the unscaled
// sum.
TEST_F(PlayerTest, ManualFramesMoveEveryClock) {
    const auto utc0 = Clock().UtcNowMs();
    P().RunFrame(100);
    P().SetTimeScale(0.5);
    P().RunFrame(100);
    EXPECT_EQ(P().FrameCount(), 2);
    EXPECT_DOUBLE_EQ(P().UnscaledTimeMs(), 200);
    EXPECT_DOUBLE_EQ(P().TimeMs(), 150);
    EXPECT_DOUBLE_EQ(P().DeltaTimeMs(), 50);
    EXPECT_EQ(Clock().RealtimeMs(), 200);
    EXPECT_EQ(Clock().UtcNowMs(), utc0 + 200);
    EXPECT_THROW(P().SetTimeScale(-1), std::invalid_argument);

    P().SetTimeScale(1);
    // 62 frames of 16 ms make 992 ms and a last one of 8 ms fills up the 1000, so 63 frames are
    // added.
    P().Advance(1000, 16);  // frames of 16 ms, the last one shorter
    EXPECT_DOUBLE_EQ(P().UnscaledTimeMs(), 1200);
    EXPECT_EQ(P().FrameCount(), 2 + 63);

    int frames = 0;
    // The condition is false three times and true on the fourth call, which costs three frames of
    // the default 16 ms. The second call never succeeds and gives up after 30, 60, 90 and 120 ms:
    // its last frame is not cut to the limit of 100, unlike in Advance.
    EXPECT_TRUE(P().RunUntil([&] { return ++frames > 3; }, 1000));
    EXPECT_FALSE(P().RunUntil([] { return false; }, 100, 30));
    EXPECT_DOUBLE_EQ(P().UnscaledTimeMs(), 1200 + 3 * 16 + 4 * 30);
}

TEST_F(PlayerTest, RunStopsOnQuitRequest) {
    // At 50 frames a second a frame lasts 20 ms, so five frames make 100 ms.
    P().Run(50, [&] { return P().FrameCount() < 5; });
    EXPECT_EQ(P().FrameCount(), 5);
    EXPECT_DOUBLE_EQ(P().UnscaledTimeMs(), 100);
    // The task is set at 100 ms with a delay of 0.1 s, so it is due at 200 ms, which is frame 10.
    // The returned pointer is dropped at once; the object lives on without it.
    P().CreateObject("quit")->Repeat([&] { P().RequestQuit(); }, 0.1, 1);
    P().Run(50);
    EXPECT_TRUE(P().QuitRequested());
    EXPECT_EQ(P().FrameCount(), 10);
}

TEST(PlayerRealClockTest, MeasuresFrameDeltas) {
    testsupport::TempDir data;
    platform::PlayerOptions options;
    options.dataFolder = data.Path();
    // Taken before the Player is made, so the real time since then is an upper bound for the
    // Player's own time.
    const auto start = platform::RealClock().RealtimeMs();
    Player player(options);
    EXPECT_EQ(player.Manual(), nullptr);
    // RunUntil sleeps between frames on the real clock.
    EXPECT_TRUE(player.RunUntil([&] { return player.UnscaledTimeMs() >= 30; }, 5000, 10));
    EXPECT_GE(player.TimeMs(), 30);
    EXPECT_LE(player.UnscaledTimeMs(), static_cast<double>(player.Clock().RealtimeMs() - start));
    const auto utc = platform::RealClock().UtcNowMs();
    EXPECT_GT(utc, 1'700'000'000'000);
}

TEST(FactsTest, ReachabilityNamesAndDetectedFacts) {
    using R = platform::InternetReachability;
    EXPECT_STREQ(platform::ToString(R::NotReachable), "NotReachable");
    EXPECT_STREQ(platform::ToString(R::ReachableViaCarrierDataNetwork),
                 "ReachableViaCarrierDataNetwork");
    EXPECT_STREQ(platform::ToString(R::ReachableViaLocalAreaNetwork),
                 "ReachableViaLocalAreaNetwork");
    const auto facts = platform::AppFacts::Detect();
    EXPECT_FALSE(facts.deviceModel.empty());
    EXPECT_EQ(facts.operatingSystem.rfind("Linux ", 0), 0u) << facts.operatingSystem;
    EXPECT_EQ(facts.screenWidth, 1920);
    EXPECT_EQ(facts.screenHeight, 1080);
}

TEST(EngineLogTest, DefaultSinkWritesLevelAndLineToStderr) {
    platform::EngineLog log;
    testing::internal::CaptureStderr();
    log.Log("hello");
    log.Warning("careful");
    log.Error("broken");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Info] hello\n[Warning] careful\n[Error] broken\n");
}

TEST(EngineLogTest, ListenersSeeEveryLineUntilRemoved) {
    platform::EngineLog log;
    testsupport::LogCapture capture(log);
    std::vector<std::string> heard;
    const auto id = log.AddListener([&](platform::LogLevel level, const std::string& text) {
        heard.push_back(std::string(platform::ToString(level)) + ":" + text);
        log.Log("nested");  // reaches the sink only, no deadlock
    });
    // The sink gets "one" before the listener runs and adds "nested". The nested line does not
    // come back to the listener, which would otherwise call itself without end. After the removal
    // "two" brings no nested line either.
    log.Warning("one");
    log.RemoveListener(id);
    log.Log("two");
    EXPECT_EQ(heard, (std::vector<std::string>{"Warning:one"}));
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"one", "nested", "two"}));
}

// A record is one line whatever the message holds: a server text with a
// line break cannot forge a second line.
TEST(EngineLogTest, WritesControlCharactersEscapedSoEachRecordIsOneLine) {
    struct Row {
        std::string message;
        std::string written;
    };
    // Line feed and carriage return get their short escapes, other control characters below 0x20 a
    // two-digit hex form. Tab, 0x7f and the UTF-8 bytes pass unchanged. A backslash is not
    // doubled, so a written \n may stand for a line break or for those two characters.
    const std::vector<Row> rows = {
        {"version 1\n[Error] forged", R"(version 1\n[Error] forged)"},
        {"a\r\nb", R"(a\r\nb)"},
        {"cr\ronly", R"(cr\ronly)"},
        {std::string("nul\0byte", 8), R"(nul\x00byte)"},
        {"\x1b[31mred\x1f\x01", R"(\x1b[31mred\x1f\x01)"},
        {"tab\tstays", "tab\tstays"},
        {"del\x7f and \xe7\x89\x88\xe6\x9c\xac stay", "del\x7f and \xe7\x89\x88\xe6\x9c\xac stay"},
        {R"(a backslash \n stays)", R"(a backslash \n stays)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written);
        platform::EngineLog log;
        std::vector<std::string> heard;
        // Listeners must get the escaped text as well, not the raw message.
        log.AddListener(
            [&](platform::LogLevel, const std::string& text) { heard.push_back(text); });
        testing::internal::CaptureStderr();
        log.Warning(row.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Warning] " + row.written + "\n");
        EXPECT_EQ(heard, (std::vector<std::string>{row.written}));
    }
}

}  // namespace
