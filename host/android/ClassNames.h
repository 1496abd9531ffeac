#pragma once
// Full names of the Android-side classes that host/android provides.
#include "platform/android/EnginePlayerClass.h"

namespace host::android {

inline constexpr const char* kZeltoSdkWrapper4Engine =
    "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";
// The account SDK's wrapper (note the lower-case "e" of "4engine").
inline constexpr const char* kAccountWrapper4engine =
    "com.quorvel.sdk.enginewrapper.ZeltoSdkWrapper4engine";
inline constexpr const char* kLogger4Engine = "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
// Reserved for the HTTP service, which joins host/android later.
inline constexpr const char* kHttpManager4Engine =
    "com.quorvel.sdk.bridge.base.engine.HttpManager4Engine";

// The engine's Android player class and its field "currentActivity".
inline constexpr const char* kEnginePlayerClass = platform::android::kEnginePlayerClass;
inline constexpr const char* kCurrentActivityField = platform::android::kCurrentActivityField;
// Classes of the objects reached from the activity.
inline constexpr const char* kActivityClass = "com.quorvel.engine.QuorvelActivity";
inline constexpr const char* kPackageManagerClass = "android.content.pm.PackageManager";
inline constexpr const char* kPackageInfoClass = "android.content.pm.PackageInfo";
// The performance analyzer's device class (all static methods).
inline constexpr const char* kPerfDeviceInfoClass = "com.perfAnalyzer.DeviceInfo";
// The customer-service wrapper (help page).
inline constexpr const char* kCustomerWrapper4Engine =
    "com.quorvel.sdk.customer.engine.ZeltoSdkCustomerWrapper4Engine";
// The payment SDK's wrapper.
inline constexpr const char* kPayWrapper4Engine =
    "com.quorvel.sdk.pay.core.bridge.ZeltoSdkPayWrapper4Engine";

}  // namespace host::android
