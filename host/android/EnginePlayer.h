#pragma once
// The engine's Android player class (kEnginePlayerClass) and the activity it
// holds, as far as the SDK and the analyzer use them:
//   static field "currentActivity": the one activity object (kActivityClass)
//     getPackageManager(): the package manager (kPackageManagerClass)
//       getPackageInfo(String name, int flags): for the app's own package a
//         record (kPackageInfoClass) with the int field "versionCode" (the
//         build's version code), the String fields "versionName" (the app
//         version) and "packageName"; any other name throws
//         "android.content.pm.PackageManager$NameNotFoundException".
//     getPackageName(): the core wrapper's package name.
// Any thread.
#include <cstdint>

namespace platform::android {
class AndroidClassRegistry;
}

namespace host::android {

class EnginePlayer {
public:
    // The build's version code (QUORVEL_APP_VERSION_CODE, 1 by default).
    static std::int32_t BuildVersionCode();

    // Registers the player class with a new activity. Main thread
    // (RegisterCoreClasses): takes the current Player's app version.
    static void Register(platform::android::AndroidClassRegistry& registry);

    // The version code the package record reports (the build's by default).
    static void SetVersionCode(std::int32_t code);
    static std::int32_t VersionCode();
};

}  // namespace host::android
