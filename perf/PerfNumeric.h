#pragma once
// The analyzer's one family of number conversions: figures stored as
// scaled integers and the texts of its key events.
#include <cstdint>
#include <string>

namespace Quorvel::Perf {

// x rounded down (Floor) or up (Ceil) to a signed 32-bit integer. Beyond
// the range: the nearest end; NaN: 0; +infinity: -2147483648 (as the
// report format defines it).
std::int32_t FloorToInt32(double x);
std::int32_t CeilToInt32(double x);
// The low 16 bits (70000 -> 4464).
std::uint16_t Low16(std::int64_t value);
// Clamped into 0..65535.
std::uint16_t Clamp16(std::int64_t value);
// Two decimals of the exact value, ties away from zero ("F2": 50.125 ->
// "50.13", -0.005 -> "-0.01").
std::string FormatF2(double value);

}  // namespace Quorvel::Perf
