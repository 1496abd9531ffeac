#pragma once
// Full names of the Android-side classes that host/android provides.
namespace host::android {

inline constexpr const char* kZeltoSdkWrapper4Engine =
    "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";
inline constexpr const char* kLogger4Engine = "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
// Reserved for the HTTP service, which joins host/android later.
inline constexpr const char* kHttpManager4Engine =
    "com.quorvel.sdk.bridge.base.engine.HttpManager4Engine";

}  // namespace host::android
