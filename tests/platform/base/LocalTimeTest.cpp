// Local calendar time under a fixed TZ, the hyphenated GUID.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <regex>

#include "platform/base/Crypto.h"
#include "platform/base/LocalTime.h"

namespace {

TEST(LocalTimeTest, CalendarFieldsAndSortableText) {
    // The zone is process-wide state, and tzset makes the C library pick up the change, so the
    // results do not depend on the host's setting.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // Milliseconds are dropped by rounding down: -1 belongs to the second before the epoch, where
    // cutting toward zero would give 19:00:00. The July case is four hours behind UTC, not five.
    struct Case {
        std::int64_t utcMs;
        const char* text;
    } cases[] = {{1767225600000, "2025-12-31T19:00:00"},  // 2026-01-01T00:00:00Z
                 {1767225600999, "2025-12-31T19:00:00"},
                 {-1, "1969-12-31T18:59:59"},
                 {1783000000000, "2026-07-02T09:46:40"}};  // summer time
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatSortable(platform::ToLocalTime(c.utcMs)), c.text) << c.utcMs;
    const auto t = platform::ToLocalTime(1767225600000);
    EXPECT_EQ(t.year, 2025);
    // Months count from 1, unlike tm_mon.
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 19);
    // Later tests in this process would otherwise run in New York time.
    unsetenv("TZ");
    tzset();
}

TEST(CryptoTest, HyphenatedGuid) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const auto a = platform::NewGuidD();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, platform::NewGuidD());
}

}  // namespace
