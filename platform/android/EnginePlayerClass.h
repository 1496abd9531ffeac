#pragma once
// The engine's Android player class. Its static field "currentActivity"
// holds the running activity, which Android-side calls that need one take as
// an argument. The name is our engine's (the Linux side registers it).
namespace platform::android {

inline constexpr const char* kEnginePlayerClass = "com.quorvel.engine.QuorvelPlayer";
inline constexpr const char* kCurrentActivityField = "currentActivity";

}  // namespace platform::android
