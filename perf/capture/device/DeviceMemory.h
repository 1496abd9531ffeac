#pragma once
// Memory conversions the device layers share.
#include <cstdint>

namespace Quorvel::Perf {

// floor(value) as a 32-bit integer, cut to its range.
std::int32_t FloorToInt32(float value);

// floor(value x 2^-20) computed in single precision (bytes to whole MB; a
// value just below a MB boundary can round up). Cut to the 32-bit range.
std::int32_t MemoryLongToInt(std::int64_t value);

// The total-memory rounding of every layer but Android's, for a size in MB:
// -999..999 unchanged; otherwise g = m / 1000, raised by 1 unless g is a
// power of two, times 1024 (5800 gives 6144, 8000 gives 8192).
std::int32_t RoundTotalMemory(std::int64_t sizeMB);

}  // namespace Quorvel::Perf
