#pragma once
// The analyzer's device level.
#include <cstdint>

namespace Quorvel::Perf {

enum class DeviceLevel : std::int32_t { LOW = 1, MIDDLE = 2, HIGH = 3, Ultra = 4 };

// "低", "中", "高", "旗舰" for 1..4; any other value gives "旗舰".
const char* DeviceLevelName(std::int32_t level);

}  // namespace Quorvel::Perf
