// The UI walk's script and the player's UI flags.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apps/player/PlayerFlags.h"
#include "apps/player/UiWalk.h"

namespace {

using player::ParseWalk;

// Parses UI walks, which are JSON lists of steps with one action each, and checks the steps or the
// message that comes back. A script of twelve steps is read back by index, through its fields and
// through Describe(). A table of broken scripts is then matched against part of the error text.
// The last test leaves the walk and checks the command-line flags for screen size, frame output,
// script, font and orientation.
TEST(UiWalkScript, ParsesEveryStepKind) {
    std::string error;
    const auto steps = ParseWalk(R"([
        {"wait": "AlertView/Panel", "frames": 90}, {"click": "AlertView/Panel/Buttons/OK"},
        {"focus": "Login/Phone"}, {"type": "13800000000"}, {"blur": true},
        {"toggle": "Login/Agree"}, {"link": "usage"}, {"advance": 250}, {"shot": "alert-1"},
        {"expect": "知道了"}, {"tap": [960.5, 540]}, {"orientation": "portrait-upside-down"}])",
                                 error);
    ASSERT_TRUE(steps) << error;
    // Has to stop the test on a wrong count, because the lines below index up to 11.
    ASSERT_EQ(steps->size(), 12u);
    EXPECT_EQ((*steps)[11].Describe(), "orientation portrait-upside-down");
    EXPECT_EQ((*steps)[10].x, 960.5f);
    EXPECT_EQ((*steps)[10].y, 540.0f);
    // Describe() prints whole numbers, so 960.5 shows as 960 although the step keeps the fraction.
    EXPECT_EQ((*steps)[10].Describe(), "tap (960, 540)");
    EXPECT_EQ((*steps)[0].kind, "wait");
    // "frames" is an option beside the action, not an action itself; alone in a step it is
    // refused.
    EXPECT_EQ((*steps)[0].frames, 90);
    EXPECT_EQ((*steps)[7].ms, 250);
    // The description of a typing step never holds what it types.
    EXPECT_EQ((*steps)[3].Describe(), "type (11 bytes)");
    EXPECT_EQ((*steps)[1].Describe(), "click AlertView/Panel/Buttons/OK");
}

TEST(UiWalkScript, RefusesWhatIsNotAWalk) {
    // Steps are counted from 1, so a bad second entry is reported as "step 2". Two actions in one
    // step are refused rather than run in some order.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{}", "not a JSON list"},
        {"[1]", "step 1: not an object"},
        {R"([{"click": "A"}, {"jump": "B"}])", "step 2: unknown action \"jump\""},
        {R"([{"click": "A", "shot": "b"}])", "step 1: more than one action"},
        {R"([{"click": ""}])", "step 1: \"click\" needs a text"},
        {R"([{"wait": "A", "frames": 0}])", "\"frames\" is a positive whole number"},
        {R"([{"advance": -1}])", "\"advance\" is a number of milliseconds"},
        {R"([{"shot": "../x"}])", "a shot name is letters, digits"},
        {R"([{"frames": 3}])", "step 1: no action"},
        {R"([{"tap": [1]}])", "step 1: \"tap\" is a point [x, y]"},
        {R"([{"tap": "here"}])", "step 1: \"tap\" is a point [x, y]"},
        {R"([{"orientation": "sideways"}])", "step 1: unknown orientation \"sideways\""},
        {R"([{"orientation": ""}])", "step 1: \"orientation\" needs a text"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseWalk(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

TEST(UiWalkScript, PlayerUiFlags) {
    const char* argv[] = {"quorvel_player", "--screen", "960x540", "--frames", "out/frames",
                          "--frame-every", "10", "--ui-script", "walk.json", "--font", "/f.ttc"};
    std::string error;
    // The count is the program name plus five pairs of flag and value: 1 + 2 * 5 = 11. It must
    // grow with the array.
    const auto flags = player::ParsePlayerFlags(11, argv, error);
    ASSERT_TRUE(flags) << error;
    EXPECT_EQ(flags->screenWidth, 960);
    EXPECT_EQ(flags->screenHeight, 540);
    EXPECT_EQ(flags->framesFolder, "out/frames");
    EXPECT_EQ(flags->frameEvery, 10);
    EXPECT_EQ(flags->uiScript, "walk.json");
    EXPECT_EQ(flags->fontFile, "/f.ttc");
    EXPECT_FALSE(flags->orientation) << "unset: it follows the size";
    // A size needs both numbers around the "x", neither of them zero, and within the parser's
    // range.
    for (const char* bad : {"960", "0x540", "960x", "x540", "99999x1"}) {
        const char* a[] = {"quorvel_player", "--screen", bad};
        EXPECT_FALSE(player::ParsePlayerFlags(3, a, error)) << bad;
    }
    const struct {
        const char* name;
        // nullopt means that the flag must be refused: names are matched by case, and an empty one
        // is no orientation.
        std::optional<platform::ui::ScreenOrientation> orientation;
    } orientations[] = {
        {"portrait", platform::ui::ScreenOrientation::Portrait},
        {"landscape-right", platform::ui::ScreenOrientation::LandscapeRight},
        {"auto-rotation", platform::ui::ScreenOrientation::AutoRotation},
        {"Portrait", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : orientations) {
        const char* a[] = {"quorvel_player", "--orientation", c.name};
        const auto parsed = player::ParsePlayerFlags(3, a, error);
        EXPECT_EQ(parsed.has_value(), c.orientation.has_value()) << c.name;
        if (parsed) {
            // Compared only after a successful parse, since a refused one has no flags to read.
            EXPECT_EQ(parsed->orientation, c.orientation) << c.name;
        }
    }
}

}  // namespace
