// The game's launch arguments: what the host set, the last pair of a key.
#include <gtest/gtest.h>

#include "platform/engine/LaunchArguments.h"

namespace {

using platform::LaunchArgumentList;

// Checks the launch arguments, which are shared by the whole process, before and after they are
// set. The first test needs them still unset and the second does not restore them, so their order
// matters.
TEST(LaunchArgumentsTest, NoneUntilTheHostSetsThem) {
    EXPECT_TRUE(platform::LaunchArguments().All().empty());
    EXPECT_FALSE(platform::LaunchArguments().Get("scenario"));
    EXPECT_EQ(platform::LaunchArguments().GetOr("target", "mainland"), "mainland");
}

TEST(LaunchArgumentsTest, TheLastPairOfAKeyCountsAndOrderIsKept) {
    platform::SetLaunchArguments(LaunchArgumentList(
        {{"scenario", "sdk-config"}, {"target", "overseas"}, {"scenario", "list"}, {"empty", ""}}));
    const auto args = platform::LaunchArguments();
    EXPECT_EQ(args.Get("scenario"), "list");
    EXPECT_EQ(args.GetOr("target", "mainland"), "overseas");
    EXPECT_EQ(args.Get("empty"), "") << "an empty value is a value";
    EXPECT_TRUE(args.Has("empty"));
    EXPECT_FALSE(args.Has("Scenario")) << "keys are case-sensitive";
    ASSERT_EQ(args.All().size(), 4u);
    // Setting a key twice removes nothing: the earlier "sdk-config" stays in the list while Get
    // answers "list".
    EXPECT_EQ(args.All()[0].second, "sdk-config");
}

}  // namespace
