#include <gtest/gtest.h>

#include <string>

#include "platform/base/Json.h"

namespace {

using platform::Json;
using platform::OrderedJson;

std::string Nested(std::size_t levels, const std::string& open = "[",
                   const std::string& close = "]") {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    text += "1";
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
}

struct DepthCase {
    const char* name;
    std::string text;
    bool parses;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepthTest, ParsesUpToTheDepthLimit) {
    const auto& c = GetParam();
    EXPECT_EQ(platform::TryParseJson(c.text).has_value(), c.parses);
    EXPECT_EQ(platform::TryParseJson<OrderedJson>(c.text).has_value(), c.parses);
    if (c.parses) {
        EXPECT_NO_THROW(platform::ParseJson(c.text));
    } else {
        EXPECT_THROW(platform::ParseJson(c.text), Json::parse_error);
        EXPECT_THROW(platform::ParseJson<OrderedJson>(c.text), OrderedJson::parse_error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonDepthTest,
    ::testing::Values(
        DepthCase{"ArraysAtTheLimit", Nested(256), true},
        DepthCase{"ArraysOneDeeper", Nested(257), false},
        DepthCase{"ObjectsAtTheLimit", Nested(256, "{\"a\":", "}"), true},
        DepthCase{"ObjectsOneDeeper", Nested(257, "{\"a\":", "}"), false},
        DepthCase{"MixedAtTheLimit", Nested(128, "[{\"a\":", "}]"), true},
        DepthCase{"BracketsInStringsDoNotCount",
                  "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true},
        // About 100 KB nested 50,000 levels: rejected, never a stack overflow.
        DepthCase{"FiftyThousandLevels", Nested(50000), false},
        DepthCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF{\"a\":1}", true},
        DepthCase{"Malformed", "{\"a\":", false}, DepthCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonParseTest, KeepsOrderAndValues) {
    const auto ordered =
        platform::ParseJson<OrderedJson>("\xEF\xBB\xBF{\"b\":1,\"a\":[true,null]}");
    EXPECT_EQ(ordered.dump(), R"({"b":1,"a":[true,null]})");
    EXPECT_EQ(platform::ParseJson("{\"b\":1,\"a\":2}").dump(), R"({"a":2,"b":1})");
}

TEST(JsonParseTest, TooDeepReadsAsAParseErrorAtTheFirstLevelTooMany) {
    try {
        platform::ParseJson(" " + Nested(300));
        FAIL() << "no error";
    } catch (const Json::parse_error& e) {
        EXPECT_EQ(e.byte, 258u);  // the 257th '[' is byte 258 after the space
        EXPECT_NE(std::string(e.what()).find("deeper than 256 levels"), std::string::npos);
    }
}

TEST(JsonParseTest, NestingCount) {
    EXPECT_FALSE(platform::JsonNestsDeeperThan("[[1]]", 2));
    EXPECT_TRUE(platform::JsonNestsDeeperThan("[[[1]]]", 2));
    EXPECT_FALSE(platform::JsonNestsDeeperThan("[[1]],[[2]]", 2));  // siblings do not add up
    EXPECT_FALSE(platform::JsonNestsDeeperThan(R"(["\\", "[[[["])", 1));
}

}  // namespace
