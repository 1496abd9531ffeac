/*
 * Converts memory sizes to 32-bit MB figures, cutting or rounding them.
 */
#include "perf/capture/device/DeviceMemory.h"

#include <cmath>
#include <limits>

namespace Quorvel::Perf {

std::int32_t FloorToInt32(float value) {
    const float whole = std::floor(value);
    // 2147483647 has no exact float, so the limit is 2^31 itself; casting from there up would be
    // undefined.
    if (whole >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (whole < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

std::int32_t MemoryLongToInt(std::int64_t value) {
    return FloorToInt32(static_cast<float>(value) * (1.0f / 1048576.0f));
}

std::int32_t RoundTotalMemory(std::int64_t sizeMB) {
    if (sizeMB >= -999 && sizeMB <= 999)
        return static_cast<std::int32_t>(sizeMB);
    // 7900 gives 7, raised to 8, so 8192; 4000 gives 4, kept, so 4096.
    std::int64_t g = sizeMB / 1000;
    const bool powerOfTwo = g > 0 && (g & (g - 1)) == 0;
    if (!powerOfTwo)
        ++g;
    return static_cast<std::int32_t>(g * 1024);
}

}  // namespace Quorvel::Perf
