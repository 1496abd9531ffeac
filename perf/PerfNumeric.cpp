/*
 * Narrows doubles and 64-bit integers to smaller types with a chosen result for out-of-range
 * input, and prints doubles with two decimals. Floor and Ceil round first and share ToInt32 for
 * the range checks, while FormatF2 rounds on the decimal digits as text.
 */
#include "perf/PerfNumeric.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Quorvel::Perf {
namespace {

std::int32_t ToInt32(double rounded) {
    // The tests come before the cast because casting NaN or an out-of-range double to an integer
    // is undefined behaviour.
    if (std::isnan(rounded))
        return 0;
    // Must precede the next test, which infinity also passes and which would give 2147483647.
    if (rounded == std::numeric_limits<double>::infinity())
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::int32_t FloorToInt32(double x) {
    return ToInt32(std::floor(x));
}

std::int32_t CeilToInt32(double x) {
    return ToInt32(std::ceil(x));
}

std::uint16_t Low16(std::int64_t value) {
    // The unsigned step makes negative values wrap: -1 gives 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

std::uint16_t Clamp16(std::int64_t value) {
    if (value < 0)
        return 0;
    return value > 65535 ? 65535 : static_cast<std::uint16_t>(value);
}

std::string FormatF2(double value) {
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            return "NaN";
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // The exact decimal expansion of the double, then rounded half away
    // from zero on its third decimal and what follows.
    char buf[512];
    // The largest double has 309 integer digits; with the point and 60 decimals that is 370
    // characters, which fits the buffer.
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
    std::string digits = buf;
    const auto point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    // Kept without the point so that a carry can run into the integer part: 9.996 keeps "999",
    // rounds to "000", gains a leading "1" and becomes "10.00".
    std::string kept = intPart + frac.substr(0, 2);
    const bool roundUp = frac.size() > 2 && frac[2] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // A result that rounds to zero loses its sign: -0.001 gives "0.00".
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (std::signbit(value) && !zero) ? "-" + out : out;
}

}  // namespace Quorvel::Perf
