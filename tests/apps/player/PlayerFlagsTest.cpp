// The player's command line: defaults, each flag, bad values and the server
// addresses it accepts (https, or plain http to the loopback address only).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/player/PlayerFlags.h"

namespace {

using player::ParsePlayerFlags;
using player::PlayerFlags;

// Feeds argument lists to the player's command-line parser and checks the settings it gives back,
// or the error text when it gives none. The helper turns a vector of strings into the argc and
// argv form and puts a program name in front. Accepted command lines are compared field by field;
// refused ones stand in tables with the exact message, which names the flag and repeats the value.
// Nothing is started: the tests stop at the parsed settings.
std::optional<PlayerFlags> Parse(std::vector<std::string> args, std::string& error) {
    // argv[0] is the program's name, which the parser does not take for a flag. It goes in before
    // the pointers are taken, since inserting could move the strings.
    args.insert(args.begin(), "quorvel_player");
    std::vector<const char*> argv;
    // The pointers borrow from args and are good only until this helper returns.
    for (const auto& a : args) argv.push_back(a.c_str());
    return ParsePlayerFlags(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(PlayerFlagsTest, DefaultsWithoutFlags) {
    std::string error;
    const auto flags = Parse({}, error);
    ASSERT_TRUE(flags) << error;
    EXPECT_EQ(flags->contentBaseUrl, "");
    EXPECT_EQ(flags->reportBaseUrl, "");
    // The default is already absolute, built on the folder the process runs in.
    EXPECT_EQ(flags->dataFolder, std::filesystem::current_path() / "player-data");
    EXPECT_EQ(flags->fps, 60);
    EXPECT_EQ(flags->timeScale, 1.0);
    EXPECT_EQ(flags->framesAfterHandoff, 180);
    // Held in milliseconds: two minutes.
    EXPECT_EQ(flags->maxRunMs, 120000);
}

TEST(PlayerFlagsTest, EveryFlagSetsItsSetting) {
    std::string error;
    // The numbers differ from the defaults, so a flag that was read but not stored would be
    // noticed. Plain http passes here because both such hosts are loopback.
    const auto flags = Parse({"--content-url",
                              "http://127.0.0.1:8080",
                              "--report-url",
                              "https://reports.example",
                              "--sdk-url",
                              "http://localhost:9000",
                              "--agreement-url",
                              "https://pages.example/account",
                              "--data",
                              "d",
                              "--assets",
                              "/a",
                              "--dll",
                              "Game.dll",
                              "--fps",
                              "30",
                              "--time-scale",
                              "2.5",
                              "--frames-after-handoff",
                              "0",
                              "--linger-ms",
                              "500",
                              "--max-seconds",
                              "7"},
                             error);
    ASSERT_TRUE(flags) << error;
    EXPECT_EQ(flags->contentBaseUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(flags->reportBaseUrl, "https://reports.example");
    EXPECT_EQ(flags->sdkBaseUrl, "http://localhost:9000");
    EXPECT_EQ(flags->agreementBaseUrl, "https://pages.example/account");
    EXPECT_EQ(flags->dataFolder, std::filesystem::current_path() / "d") << "made absolute";
    // An absolute path is kept as given, unlike the relative "d" above.
    EXPECT_EQ(flags->assetsFolder, std::filesystem::path("/a"));
    EXPECT_EQ(flags->dllName, "Game.dll");
    EXPECT_EQ(flags->fps, 30);
    EXPECT_EQ(flags->timeScale, 2.5);
    // Zero is a proper value here, while --fps and --max-seconds refuse it.
    EXPECT_EQ(flags->framesAfterHandoff, 0);
    EXPECT_EQ(flags->lingerAfterGiveUpMs, 500);
    // The flag takes seconds and the setting holds milliseconds: 7 becomes 7000.
    EXPECT_EQ(flags->maxRunMs, 7000);
}

TEST(PlayerFlagsTest, RefusesUnknownFlagsMissingAndBadValues) {
    // The whole value has to be a number, so "12x" is not read as 12. Rates and the run limit must
    // be above zero, and a folder may not be empty.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--verbose"}, "unknown flag --verbose"},
        {{"--fps"}, "missing value for --fps"},
        {{"--fps", "0"}, "bad value for --fps: 0"},
        {{"--fps", "12x"}, "bad value for --fps: 12x"},
        {{"--time-scale", "0"}, "bad value for --time-scale: 0"},
        {{"--time-scale", "-1"}, "bad value for --time-scale: -1"},
        {{"--linger-ms", "-5"}, "bad value for --linger-ms: -5"},
        {{"--max-seconds", "0"}, "bad value for --max-seconds: 0"},
        {{"--data", ""}, "bad value for --data: "},
    };
    for (const auto& c : cases) {
        // A new string per row, so a message left by the row before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(Parse(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(PlayerFlagsTest, ServerAddressesFollowTheLoopbackRule) {
    // The rule itself is platform::IsAllowedServerUrl's (tested with it).
    const struct {
        // In the last row the text before "@" is user info, so the host is cdn.example and not the
        // loopback address it seems to begin with.
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://cdn.example", true},
        {"http://[::1]:8004", true},
        {"http://cdn.example", false},
        {"http://127.0.0.1:80@cdn.example", false},
    };
    // All four flags are tried with all four addresses, so a flag that skipped the rule would fail
    // by name.
    for (const char* flag : {"--content-url", "--report-url", "--sdk-url", "--agreement-url"}) {
        for (const auto& c : cases) {
            std::string error;
            EXPECT_EQ(Parse({flag, c.url}, error).has_value(), c.accepted) << flag << " " << c.url;
        }
    }
}

TEST(PlayerFlagsTest, GameArgumentsNetworkAndHelp) {
    std::string error;
    auto flags = Parse({"--game-arg", "scenario=sdk-config", "--network", "carrier", "--game-arg",
                        "note=a=b", "--game-arg", "empty="},
                       error);
    ASSERT_TRUE(flags) << error;
    using Pair = std::pair<std::string, std::string>;
    // The split is at the first "=": "note=a=b" gives the key "note" and the value "a=b". An empty
    // value is allowed, and the order of the command line is kept even with another flag in
    // between.
    EXPECT_EQ(flags->gameArgs, (std::vector<Pair>{
                                   {"scenario", "sdk-config"}, {"note", "a=b"}, {"empty", ""}}));
    EXPECT_TRUE(flags->RunsScenario());
    EXPECT_EQ(flags->network, platform::InternetReachability::ReachableViaCarrierDataNetwork);

    // Replaces the earlier result; the checks of defaults below, down to openUrlsLogOnly, read
    // this empty command line.
    flags = Parse({}, error);
    ASSERT_TRUE(flags);
    EXPECT_FALSE(flags->RunsScenario());
    EXPECT_EQ(flags->network, platform::InternetReachability::ReachableViaLocalAreaNetwork)
        << "wifi by default: the demo's backend is on loopback";
    EXPECT_FALSE(flags->help);
    EXPECT_EQ(Parse({"--network", "none"}, error)->network,
              platform::InternetReachability::NotReachable);
    EXPECT_EQ(flags->platform, platform::RuntimePlatform::Android) << "declared, android by default";
    EXPECT_EQ(Parse({"--platform", "linux"}, error)->platform, platform::RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(Parse({"--platform", "webgl"}, error)->platform, platform::RuntimePlatform::WebGLPlayer);
    EXPECT_FALSE(flags->openUrlsLogOnly) << "addresses open in the browser by default";
    EXPECT_TRUE(Parse({"--open-urls", "log"}, error)->openUrlsLogOnly);
    EXPECT_FALSE(Parse({"--open-urls", "browser"}, error)->openUrlsLogOnly);

    for (const char* help : {"--help", "-h"}) {
        // Help ends the reading: the unknown flag after it would otherwise make the parse fail.
        flags = Parse({"--fps", "30", help, "--no-such-flag"}, error);
        ASSERT_TRUE(flags) << help << ": the rest is not read";
        EXPECT_TRUE(flags->help);
    }
    EXPECT_NE(std::string(player::PlayerUsage()).find("--game-arg"), std::string::npos);

    // A game argument needs an "=" and a key that is neither empty nor has a space in it. Platform
    // names are matched by case, so "Android" is refused. The privacy page falls under the same
    // address rule as the servers.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"--game-arg", "noequals"}, "bad value for --game-arg: noequals"},
        {{"--game-arg", "=value"}, "bad value for --game-arg: =value"},
        {{"--game-arg", "bad key=1"}, "bad value for --game-arg: bad key=1"},
        {{"--network", "lte"}, "bad value for --network: lte"},
        {{"--platform", "Android"}, "bad value for --platform: Android"},
        {{"--platform", "ios"}, "bad value for --platform: ios"},
        {{"--open-urls", "shell"}, "bad value for --open-urls: shell"},
        {{"--privacy-url", "http://pages.example.test"}, "bad value for --privacy-url: http://pages.example.test"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(Parse(c.args, error)) << c.error;
        // The error string is shared by all rows here, so a failing parse has to replace the old
        // text, not add to it.
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
