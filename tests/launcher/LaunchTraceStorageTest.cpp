/*
 * Checks how the launch trace and the event queue are kept in the player preferences, one JSON
 * text under a key each. Values are written through LaunchTraceStorage or planted directly as raw
 * text, and then read back, in several tests after a player restart. Reading never fails: a
 * missing, empty or unreadable text gives a new record, and only an unreadable one is logged.
 */
#include "launcher/LaunchTraceStorage.h"

#include <gtest/gtest.h>

#include "tests/launcher/LaunchTraceTestFixture.h"

namespace {

using namespace Quorvel::Launcher;

class LaunchTraceStorageTest : public launchtest::LaunchTraceFixture {
protected:
    // Gives equal values on each call, so a test can compare a stored trace with a second call.
    // The 40 stages alternate between ok without a code and failed with "E", and the uid holds a
    // multi-byte character.
    static LaunchTraceState SomeTrace() {
        LaunchTraceState s;
        s.trace_id = "1767225600000_0123456789ab";
        s.install_id = "anon_1";
        s.uid = "u\xe2\x82\xac";  // "u€"
        s.app_version = 9;
        s.started_at = 1767225600000;
        s.last_stage = "load_font";
        for (int i = 0; i < 40; ++i) {
            s.stages.push_back({"stage_" + std::to_string(i), i, i % 2 == 0, i % 2 ? "E" : ""});
        }
        return s;
    }
};

TEST_F(LaunchTraceStorageTest, TraceSurvivesARestartOfThePlayer) {
    const LaunchTraceState trace = SomeTrace();
    LaunchTraceStorage::WriteTrace(trace);
    RestartPlayer();
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), trace);
}

TEST_F(LaunchTraceStorageTest, MissingOrEmptyValuesReadAsNewRecords) {
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), LaunchTraceState{});
    EXPECT_EQ(LaunchTraceStorage::ReadQueue(), LaunchTraceQueue{});
    P().Prefs().SetString(LaunchTraceStorage::TraceKey, "");
    EXPECT_EQ(LaunchTraceStorage::ReadTrace(), LaunchTraceState{});
    // An absent or empty value is the normal first start, so it must not log the warning that
    // unreadable text gets.
    EXPECT_TRUE(Logs().Matching("[LaunchTrace]").empty());
}

TEST_F(LaunchTraceStorageTest, ClearTraceDeletesTheKey) {
    LaunchTraceStorage::WriteTrace(SomeTrace());
    LaunchTraceStorage::ClearTrace();
    RestartPlayer();
    // Asks for the key itself, because an empty text left behind would read back as a new record
    // too.
    EXPECT_FALSE(P().Prefs().HasKey(LaunchTraceStorage::TraceKey));
}

TEST_F(LaunchTraceStorageTest, QueueKeepsTheNewestTen) {
    for (int i = 0; i < 11; ++i) {
        LaunchTraceStorage::AddQueue(MakeEvent("e" + std::to_string(i), "prod"));
    }
    RestartPlayer();
    const std::vector<std::string> expected = {"e1", "e2", "e3", "e4", "e5",
                                               "e6", "e7", "e8", "e9", "e10"};
    // Eleven were added, so the oldest, e0, fell out at the front.
    EXPECT_EQ(EventIds(LaunchTraceStorage::ReadQueue()), expected);

    LaunchTraceQueue big;
    for (int i = 0; i < 11; ++i) {
        big.events.push_back(MakeEvent("b" + std::to_string(i), "prod"));
    }
    // WriteQueue applies the limit as well, not just AddQueue: of b0 to b10 it drops b0.
    LaunchTraceStorage::WriteQueue(big);
    const auto ids = EventIds(LaunchTraceStorage::ReadQueue());
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids.front(), "b1");
    EXPECT_EQ(ids.back(), "b10");
}

TEST_F(LaunchTraceStorageTest, UnreadableStoredTextsReadAsAbsentAndAreOverwritten) {
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {LaunchTraceStorage::TraceKey, "{\"trace_id\":\"x\""},  // cut short
        {LaunchTraceStorage::TraceKey, "{\"stages\":\"none\"}"},
        {LaunchTraceStorage::QueueKey, "garbage"},
        {LaunchTraceStorage::QueueKey, "{\"events\":[1,2]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Wrapping one side in std::string compares the characters; two const char pointers would
        // compare addresses.
        const bool trace = c.key == std::string(LaunchTraceStorage::TraceKey);
        // Cleared for each case, so that the counts below start from zero.
        Logs().Clear();
        P().Prefs().SetString(c.key, c.text);
        if (trace) {
            EXPECT_EQ(LaunchTraceStorage::ReadTrace(), LaunchTraceState{});
        } else {
            EXPECT_EQ(LaunchTraceStorage::ReadQueue(), LaunchTraceQueue{});
        }
        const auto warnings = Logs().Matching("[LaunchTrace] Stored");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.key), std::string::npos);

        if (trace) {
            LaunchTraceStorage::WriteTrace(SomeTrace());
            EXPECT_EQ(LaunchTraceStorage::ReadTrace(), SomeTrace());
        } else {
            LaunchTraceStorage::AddQueue(MakeEvent("new", "prod"));
            EXPECT_EQ(EventIds(LaunchTraceStorage::ReadQueue()), std::vector<std::string>{"new"});
        }
        // WriteTrace replaces the text without reading it, so the count stays at 1. AddQueue has
        // to read the old queue before it can append, which logs the second warning; after that
        // the stored text is valid again.
        EXPECT_EQ(Logs().Matching("[LaunchTrace] Stored").size(), trace ? 1u : 2u);
    }
}

}  // namespace
