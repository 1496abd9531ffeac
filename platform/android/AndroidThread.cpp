/*
 * Attaching and detaching each bump their own process-wide atomic counter, and the two totals are
 * read separately, so a pair of reads is no single snapshot.
 */
#include "platform/android/AndroidThread.h"

#include <atomic>

namespace platform::android {

namespace {
std::atomic<std::int64_t> gAttaches{0};  // any thread
std::atomic<std::int64_t> gDetaches{0};  // any thread
}  // namespace

void AttachCurrentThread() {
    gAttaches.fetch_add(1);
}

void DetachCurrentThread() {
    gDetaches.fetch_add(1);
}

std::int64_t AttachCount() {
    return gAttaches.load();
}

std::int64_t DetachCount() {
    return gDetaches.load();
}

}  // namespace platform::android
