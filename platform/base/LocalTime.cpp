/*
 * Splits a UTC instant into local calendar fields and prints such fields as sortable text.
 */
#include "platform/base/LocalTime.h"

#include <cstdio>
#include <ctime>

namespace platform {

LocalDateTime ToLocalTime(std::int64_t utcMs) {
    std::int64_t seconds = utcMs / 1000;
    // Division truncates toward zero; this rounds down instead, so -1 ms belongs to second -1, not
    // 0.
    if (utcMs % 1000 < 0)
        --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string FormatSortable(const LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

}  // namespace platform
