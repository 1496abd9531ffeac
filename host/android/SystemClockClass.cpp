/*
 * Answers the static elapsedRealtime() call from the Linux boot-time clock, through a registered
 * statics object that has this one method.
 */
#include "host/android/SystemClockClass.h"

#include <ctime>
#include <memory>

#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidInvocable.h"

namespace host::android {

std::int64_t SystemClockClass::ElapsedRealtimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Whole milliseconds, the rest cut off: 5 s and 1999999 ns give 5001.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClockClass::Register(platform::android::AndroidClassRegistry& registry) {
    auto statics = std::make_shared<platform::android::AndroidStatics>(kSystemClockClass);
    statics->On("elapsedRealtime", [] { return ElapsedRealtimeMs(); });
    platform::android::AndroidClassDefinition definition;
    definition.statics = std::move(statics);
    registry.Register(kSystemClockClass, std::move(definition));
}

}  // namespace host::android
