/*
 * Tests the project's JSON layer: a nesting limit on parsing, exact integer reads, and a string
 * writer that must match the library's dump. Depth and integer rules are table-driven and apply to
 * both the key-sorting Json and the order-keeping OrderedJson. The parse helpers come in a
 * throwing form and an optional-returning form, and the depth tests require both to agree on the
 * same text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/JsonText.h"

namespace {

using platform::Json;
using platform::OrderedJson;

// Builds text by repetition, so Nested(2) is "[[1]]". The open and close parts may hold several
// levels each: "[{\"a\":" with "}]" adds two per repeat, so 128 repeats make 256 levels.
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
// GoogleTest finds this overload when it prints a parameter. It shows the name, where a full dump
// could put 100,000 brackets into the output.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepthTest, ParsesUpToTheDepthLimit) {
    const auto& c = GetParam();
    // The non-throwing form reports text that is too deep and text that is malformed in the same
    // way, as an empty optional.
    EXPECT_EQ(platform::TryParseJson(c.text).has_value(), c.parses);
    EXPECT_EQ(platform::TryParseJson<OrderedJson>(c.text).has_value(), c.parses);
    if (c.parses) {
        EXPECT_NO_THROW(platform::ParseJson(c.text));
    } else {
        EXPECT_THROW(platform::ParseJson(c.text), Json::parse_error);
        EXPECT_THROW(platform::ParseJson<OrderedJson>(c.text), OrderedJson::parse_error);
    }
}

// 256 levels is the last accepted depth, whether made of arrays, objects or a mix. In the string
// case an escaped quote stands between two runs of brackets; taking it for the end of the string
// would make the second run count as nesting. The lambda turns each case name into the test name,
// so names must be unique and hold only letters, digits and underscores.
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
    // The same kind of input through Json comes out sorted by key, so code that needs the source
    // order has to ask for OrderedJson.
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
    // The limit itself is allowed: two levels are not deeper than 2, three are.
    EXPECT_FALSE(platform::JsonNestsDeeperThan("[[1]]", 2));
    EXPECT_TRUE(platform::JsonNestsDeeperThan("[[[1]]]", 2));
    EXPECT_FALSE(platform::JsonNestsDeeperThan("[[1]],[[2]]", 2));  // siblings do not add up
    // The first string ends in an escaped backslash, so the quote after it does close the string.
    // Reading that quote as escaped would swap inside and outside from there on and count the four
    // brackets.
    EXPECT_FALSE(platform::JsonNestsDeeperThan(R"(["\\", "[[[["])", 1));
}

// One rule for every integer read from JSON: the number fits the type
// exactly or the read throws; nothing is cut or wrapped.
struct IntegerCase {
    const char* text;
    std::optional<long long> asInt;    // nullopt: the read into an int throws
    std::optional<long long> asInt64;  // into std::int64_t
    std::optional<unsigned long long> asUint8;
    std::optional<unsigned long long> asUint64;
};

TEST(JsonIntegerTest, TheNumberMustFitTheTypeExactly) {
    // Notation does not matter, only the value: 5.0 and 1e3 are read as 5 and 1000, while 5.7
    // fails for each type. The limits are tried from both sides, such as 255 and 256 for the 8-bit
    // type. 2^64 written as a double deserves care: the largest 64-bit value converted to double
    // rounds up to 2^64, so a plain "not greater than" test would let it through. Booleans,
    // strings and null are not numbers here, even "5" in quotes.
    const IntegerCase cases[] = {
        {"5", 5, 5, 5, 5},
        {"5.0", 5, 5, 5, 5},
        {"-0.0", 0, 0, 0, 0},
        {"1e3", 1000, 1000, std::nullopt, 1000},
        {"5.7", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"-1", -1, -1, std::nullopt, std::nullopt},
        {"255", 255, 255, 255, 255},
        {"256", 256, 256, std::nullopt, 256},
        {"2147483647", 2147483647, 2147483647, std::nullopt, 2147483647},
        {"-2147483648", -2147483648LL, -2147483648LL, std::nullopt, std::nullopt},
        {"2147483648", std::nullopt, 2147483648LL, std::nullopt, 2147483648ULL},
        {"4294967296", std::nullopt, 4294967296LL, std::nullopt, 4294967296ULL},  // cut: 0
        {"4294967297", std::nullopt, 4294967297LL, std::nullopt, 4294967297ULL},  // cut: 1
        {"9223372036854775807", std::nullopt, 9223372036854775807LL, std::nullopt,
         9223372036854775807ULL},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt, 9223372036854775808ULL},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt, 18446744073709551615ULL},
        {"9.2233720368547758e18", std::nullopt, std::nullopt, std::nullopt,
         9223372036854775808ULL},  // 2^63 as a double
        {"1.8446744073709552e19", std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // 2^64
        {"1e300", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"\"5\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json j = platform::ParseJson(c.text);
        // Each column is checked the same way: a value present means the read returns it, an empty
        // one means the read throws.
        if (c.asInt) {
            EXPECT_EQ(j.get<int>(), *c.asInt);
        } else {
            EXPECT_THROW(j.get<int>(), Json::exception);
        }
        if (c.asInt64) {
            EXPECT_EQ(j.get<std::int64_t>(), *c.asInt64);
        } else {
            EXPECT_THROW(j.get<std::int64_t>(), Json::exception);
        }
        if (c.asUint8) {
            EXPECT_EQ(j.get<std::uint8_t>(), *c.asUint8);
        } else {
            EXPECT_THROW(j.get<std::uint8_t>(), Json::exception);
        }
        if (c.asUint64) {
            EXPECT_EQ(j.get<std::uint64_t>(), *c.asUint64);
        } else {
            EXPECT_THROW(j.get<std::uint64_t>(), Json::exception);
        }
    }
}

TEST(JsonIntegerTest, NestedReadsAndOrderedJsonFollowTheRule) {
    // The rule also reaches elements read through containers, where the library converts each item
    // itself.
    EXPECT_EQ(platform::ParseJson("[1,2.0,3]").get<std::vector<int>>(),
              (std::vector<int>{1, 2, 3}));
    // Cut to 32 bits, 4294967297 would quietly become 1; one bad element fails the whole read.
    EXPECT_THROW(platform::ParseJson("[1,4294967297]").get<std::vector<int>>(), Json::exception);
    EXPECT_THROW((platform::ParseJson(R"({"a":1.5})").get<std::map<std::string, long>>()),
                 Json::exception);
    EXPECT_THROW(platform::ParseJson<OrderedJson>("4294967296").get<int>(), OrderedJson::exception);
    int out = 7;
    // get_to has to obey the same rule as get.
    EXPECT_THROW(platform::ParseJson("5.7").get_to(out), Json::exception);
    // Writing is unchanged.
    EXPECT_EQ(Json(std::uint64_t{18446744073709551615ULL}).dump(), "18446744073709551615");
    EXPECT_EQ(OrderedJson({{"n", -3}, {"u", 3u}}).dump(), R"({"n":-3,"u":3})");
}

TEST(JsonIntegerTest, TheErrorTextHoldsNoValue) {
    try {
        (void)platform::ParseJson("13800000000").get<int>();
        FAIL() << "no error";
    } catch (const Json::out_of_range& e) {
        // 13800000000 is above the int maximum of 2147483647, so the read throws out_of_range, and
        // the message must not quote the number.
        EXPECT_EQ(std::string(e.what()).find("13800000000"), std::string::npos) << e.what();
    }
}

// The string writer gives the dump's bytes for every kind of text, each
// byte below 0x80 included, and keeps what the dump does with invalid UTF-8.
TEST(JsonTextTest, AppendJsonStringWritesWhatTheDumpWrites) {
    std::string everyAscii;
    // Built one character at a time because the range starts with NUL, which would end a literal.
    for (int c = 0; c < 0x80; ++c) everyAscii.push_back(static_cast<char>(c));
    const std::string texts[] = {"",           "plain",          everyAscii,
                                 "\"\\\"",     "a\nb\r\tc\x01",  "\xe4\xb8\xad\xe6\x96\x87 \"x\"",
                                 "\xf0\x9f\x98\x80\n"};
    for (const auto& text : texts) {
        // For valid UTF-8 the two modes must give identical output; they differ only on invalid
        // bytes.
        for (const auto mode : {platform::JsonInvalidUtf8::Throw, platform::JsonInvalidUtf8::Replace}) {
            // The existing content shows that the writer appends to the string and does not clear
            // it.
            std::string out = "prefix";
            platform::AppendJsonString(out, text, mode);
            EXPECT_EQ(out, "prefix" + OrderedJson(text).dump()) << text;
        }
    }
    // A byte that can never occur in UTF-8, a lead byte with nothing after it, a three-byte
    // sequence cut after two, and an encoded surrogate (U+D800).
    const std::string invalid[] = {"bad\xff", "\xc3", "a\xe4\xb8", "\xed\xa0\x80 x\n"};
    for (const auto& text : invalid) {
        std::string out;
        platform::AppendJsonString(out, text, platform::JsonInvalidUtf8::Replace);
        // The arguments ask for compact output with non-ASCII text left unescaped, which are the
        // dump's defaults; only the error handler differs from a plain dump().
        EXPECT_EQ(out, OrderedJson(text).dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
        // With no mode given the writer throws on invalid bytes, as a plain dump does.
        EXPECT_THROW(platform::AppendJsonString(out, text), OrderedJson::type_error);
    }
}

}  // namespace
