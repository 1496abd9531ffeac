/*
 * Checks the three kinds of launch trace ids and the path hash. Trace and event ids are built anew
 * from the clock and random digits, the install id is made once and kept in the preferences, and
 * the hash is compared with a reference computed here.
 */
#include "launcher/LaunchTraceId.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <regex>

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"
#include "tests/support/PlayerFixture.h"

namespace {

using Quorvel::Launcher::LaunchTraceId;

class LaunchTraceIdTest : public testsupport::PlayerFixture {};

TEST_F(LaunchTraceIdTest, IdsCarryTheUtcMillisecondsAndTwelveHexDigits) {
    Clock().SetUtcMs(1767225612345);
    const std::string trace = LaunchTraceId::CreateTraceId();
    const std::string event = LaunchTraceId::CreateEventId();
    EXPECT_TRUE(std::regex_match(trace, std::regex("1767225612345_[0-9a-f]{12}"))) << trace;
    EXPECT_TRUE(std::regex_match(event, std::regex("evt_1767225612345_[0-9a-f]{12}"))) << event;
    // The clock has not moved, so the two ids can differ in their twelve digits only.
    EXPECT_NE(LaunchTraceId::CreateTraceId(), trace);
}

std::string Hex16(std::uint64_t h) {
    // Sixteen digits and the terminating zero. The cast below is needed because uint64_t is not
    // unsigned long long on every platform, which is what %llx expects.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// FNV-1a 64 with each value XORed in whole.
std::uint64_t Fnv(std::initializer_list<std::uint64_t> units) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint64_t unit : units) {
        // The product wraps modulo 2^64, as unsigned arithmetic does and FNV-1a requires.
        h = (h ^ unit) * 1099511628211ull;
    }
    return h;
}

TEST_F(LaunchTraceIdTest, HashPathIsFnv1aOverUtf16Units) {
    EXPECT_EQ(LaunchTraceId::HashPath(""), "cbf29ce484222325");
    // ASCII: the standard 64-bit FNV-1a of the bytes.
    const std::string path = "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/StreamingAssets/yoo";
    EXPECT_EQ(LaunchTraceId::HashPath(path), Hex16(platform::Fnv1a64(path)));
    EXPECT_EQ(LaunchTraceId::HashPath("/a"), Hex16(Fnv({'/', 'a'})));
    // "é" enters as the one unit 0x00E9 (not its UTF-8 bytes), "😀" as its
    // two surrogates.
    EXPECT_EQ(LaunchTraceId::HashPath("\xc3\xa9"), Hex16(Fnv({0xE9})));
    EXPECT_EQ(LaunchTraceId::HashPath("\xf0\x9f\x98\x80"), Hex16(Fnv({0xD83D, 0xDE00})));
}

TEST_F(LaunchTraceIdTest, InstallIdIsMadeOnceAndSurvivesARestart) {
    const std::string id = LaunchTraceId::GetInstallId();
    EXPECT_TRUE(std::regex_match(id, std::regex("anon_[0-9a-f]{32}"))) << id;
    EXPECT_EQ(LaunchTraceId::GetInstallId(), id);
    EXPECT_EQ(P().Prefs().GetString(LaunchTraceId::InstallIdKey), id);
    // After the restart the id must come from the preferences, not from a value kept in memory.
    RestartPlayer();
    EXPECT_EQ(LaunchTraceId::GetInstallId(), id);
}

TEST_F(LaunchTraceIdTest, StoredInstallIdIsUsedAndAnEmptyOneReplaced) {
    P().Prefs().SetString(LaunchTraceId::InstallIdKey, "anon_kept");
    EXPECT_EQ(LaunchTraceId::GetInstallId(), "anon_kept");
    P().Prefs().SetString(LaunchTraceId::InstallIdKey, "");
    EXPECT_TRUE(platform::StartsWith(LaunchTraceId::GetInstallId(), "anon_"));
    // The bare prefix would pass the check above, so this one shows that something follows it.
    EXPECT_NE(LaunchTraceId::GetInstallId(), "anon_");
}

}  // namespace
