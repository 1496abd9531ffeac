/*
 * Maps a level number to its display name; unknown numbers share the top name, so null is never
 * returned.
 */
#include "perf/capture/device/DeviceLevel.h"

namespace Quorvel::Perf {

const char* DeviceLevelName(std::int32_t level) {
    switch (level) {
        case 1:
            return "低";
        case 2:
            return "中";
        case 3:
            return "高";
        default:
            return "旗舰";
    }
}

}  // namespace Quorvel::Perf
