#pragma once
// "android.os.SystemClock": static elapsedRealtime() = CLOCK_BOOTTIME in
// milliseconds (64-bit). Any thread.
#include <cstdint>

namespace platform::android {
class AndroidClassRegistry;
}

namespace host::android {

inline constexpr const char* kSystemClockClass = "android.os.SystemClock";

class SystemClockClass {
public:
    static std::int64_t ElapsedRealtimeMs();
    static void Register(platform::android::AndroidClassRegistry& registry);
};

}  // namespace host::android
