/*
 * Turns the raw numbers of a profile into texts for display. The three date methods share one
 * path: a negative value gives "", LocalTime converts the seconds to local calendar fields, and a
 * failed conversion gives "" as well. Nothing is cached, so a changed field shows in the next
 * call.
 */
#include "sdk/account/UserProfile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

namespace Quorvel::Sdk::Account {
namespace {

// The local calendar time of Unix seconds; nothing when out of range.
std::optional<std::tm> LocalTime(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    // Where time_t has 32 bits the cast would cut 4294967296 down to 0; the round trip catches
    // this instead of yielding a wrong date.
    if (static_cast<std::int64_t>(t) != unixSeconds)
        return std::nullopt;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return std::nullopt;
    return local;
}

std::string DateText(int year, unsigned month, unsigned day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
    return text;
}

}  // namespace

bool UserPrivateInfo::Filled() const {
    // The comparison is case-sensitive: only the exact text "SECRET" counts as not filled.
    return !Birthday.empty() && !Gender.empty() && Gender != "SECRET";
}

LoginOptionsPtr UserProfile::LoginOption() const {
    return LoginOptions::From(LoginCategory);
}

std::string UserProfile::LoginOptionName() const {
    return LoginOptions::From(LoginCategory)->Name();
}

std::string UserProfile::BanDate() const {
    if (UnblockedAt < 0)
        return "";
    const auto local = LocalTime(UnblockedAt);
    if (!local)
        return "";
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as "2024-03".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900,
                  local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

std::string UserProfile::DeadlineDate() const {
    if (Deadline < 0)
        return "";
    const auto local = LocalTime(Deadline);
    if (!local)
        return "";
    return DateText(local->tm_year + 1900, static_cast<unsigned>(local->tm_mon + 1),
                    static_cast<unsigned>(local->tm_mday));
}

std::string UserProfile::StartDate() const {
    using namespace std::chrono;
    if (Deadline < 0)
        return "";
    const auto local = LocalTime(Deadline);
    if (!local)
        return "";
    const year_month_day end{year{local->tm_year + 1900},
                             month{static_cast<unsigned>(local->tm_mon + 1)},
                             day{static_cast<unsigned>(local->tm_mday)}};
    // Subtracts calendar days, not 16 times 86400 seconds, so a daylight-saving change cannot
    // shift the date. Month ends and leap years are handled: 2024-03-10 gives 2024-02-23.
    const year_month_day start{sys_days{end} - days{16}};
    return DateText(static_cast<int>(start.year()), static_cast<unsigned>(start.month()),
                    static_cast<unsigned>(start.day()));
}

}  // namespace Quorvel::Sdk::Account
