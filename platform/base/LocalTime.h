#pragma once
// Local calendar time of a UTC instant (the TZ of the process decides).
#include <cstdint>
#include <string>

namespace platform {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local date and time of Unix milliseconds (localtime_r).
LocalDateTime ToLocalTime(std::int64_t utcMs);
// "yyyy-MM-ddTHH:mm:ss".
std::string FormatSortable(const LocalDateTime& t);

}  // namespace platform
