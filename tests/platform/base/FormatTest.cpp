/*
 * Fixes the text produced by the pattern formatter and by the number conversions beneath it.
 * FormatList takes ready strings, Format turns mixed arguments into text first, and FormatArg and
 * FormatFixed are checked on their own for the digits they choose.
 */
#include "platform/base/Format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform::Format;
using platform::FormatArg;
using platform::FormatList;

struct PatternCase {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
};

TEST(FormatList, ReplacesIndexesAndKeepsTheRest) {
    // Doubled braces are read from the left: in "{{{0}}}" the first pair gives "{", then {0} gives
    // v, and the last pair gives "}". A placeholder with no matching argument, a malformed index
    // or one too large for an integer stays in the text as written and raises no error.
    const PatternCase cases[] = {
        {"{0} - {1}", {"a", "b"}, "a - b"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"{{0}} is {0}", {"v"}, "{0} is v"},
        {"{{{0}}}", {"v"}, "{v}"},
        {"}} and {{", {}, "} and {"},
        {"{2} stays", {"a"}, "{2} stays"},
        {"{0} {1}", {"only"}, "only {1}"},
        {"{ 0} {x} {} {0", {"a"}, "{ 0} {x} {} {0"},
        {"lone } and { brace", {}, "lone } and { brace"},
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"{99999999999999999999999}", {"a"}, "{99999999999999999999999}"},
        {"{0}", {"{1}"}, "{1}"},  // arguments are not re-expanded
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatList(c.pattern, c.args), c.expected) << c.pattern;
    }
}

TEST(Format, ArgumentsOfEveryKind) {
    EXPECT_EQ(Format("{0}|{1}|{2}|{3}", true, false, 'c', -7), "True|False|c|-7");
    EXPECT_EQ(Format("{0} {1} {2}", 42u, -5L, 18446744073709551615ull),
              "42 -5 18446744073709551615");
    EXPECT_EQ(Format("{0}:{1}", std::string("s"), std::string_view("v")), "s:v");
    const char* nullText = nullptr;
    // A null C string formats as empty text.
    EXPECT_EQ(Format("[{0}]", nullText), "[]");
}

TEST(FormatArg, DoubleIsShortestRoundTrip) {
    // The plain form holds up to 123456789012345; 1e15 switches to an exponent. At the small end
    // 0.0001 stays plain and 0.00001 becomes 1E-05, with at least two exponent digits.
    const std::pair<double, const char*> cases[] = {
        {15.0, "15"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-2.25, "-2.25"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1000000.0, "1000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(FormatArg(value), expected);
    }
}

TEST(FormatArg, FloatUsesItsOwnShortestDigits) {
    // Widened to double, 0.1f would need 0.10000000149011612 to round-trip, so floats must be
    // converted at their own precision. The exponent form also starts earlier, at 1e7.
    EXPECT_EQ(FormatArg(0.1f), "0.1");
    EXPECT_EQ(FormatArg(6.0f), "6");
    EXPECT_EQ(FormatArg(1234567.0f), "1234567");
    EXPECT_EQ(FormatArg(1e7f), "1E+07");
}

TEST(FormatFixed, DigitsAfterThePoint) {
    EXPECT_EQ(platform::FormatFixed(6.0, 2), "6.00");
    EXPECT_EQ(platform::FormatFixed(0.125, 1), "0.1");
    // 2.5 is an exact tie and goes to the even digit, 2, whereas 0.125 above is simply nearer to
    // 0.1 than to 0.2.
    EXPECT_EQ(platform::FormatFixed(2.5, 0), "2");
    EXPECT_EQ(platform::FormatFixed(-1.005, 2), "-1.00");  // -1.00499999...
}

}  // namespace
