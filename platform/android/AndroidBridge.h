#pragma once
// The Android bridge: Android-side classes by name, methods by name, proxies.
//
// - AndroidValue / AndroidArgs: arguments and results (null, boolean, int,
//   long, float, double, String, int[], proxy, object).
// - AndroidException: every failure of the Android side; reaches the caller.
// - AndroidObject / AndroidClass / CallStatic: the caller's handles.
// - AndroidProxy: base of our implementations of Android-side interfaces.
// - AttachCurrentThread / DetachCurrentThread: a thread of our own around
//   its Android-side calls.
// - AndroidInstance / AndroidStatics / AndroidClassRegistry: how the Android
//   side (host/android, or a test fake) provides its classes.
//
// Threads: calls run on the caller's thread. The Linux Android side delivers
// every callback into a proxy on the main thread, through the engine's
// dispatcher.
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidInvocable.h"
#include "platform/android/AndroidObject.h"
#include "platform/android/AndroidThread.h"
#include "platform/android/AndroidValue.h"
