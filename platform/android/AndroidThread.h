#pragma once
// Attaching a thread of our own to the Android runtime before it calls the
// Android side, and detaching it before it ends. On Linux the calls do
// nothing but count, so tests can see that a thread attached and detached.
// Safe from any thread.
#include <cstdint>

namespace platform::android {

void AttachCurrentThread();
void DetachCurrentThread();

// Calls made in this process so far.
std::int64_t AttachCount();
std::int64_t DetachCount();

// Attaches in its constructor and detaches in its destructor.
class ScopedThreadAttach {
public:
    ScopedThreadAttach() { AttachCurrentThread(); }
    ~ScopedThreadAttach() { DetachCurrentThread(); }
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;
};

}  // namespace platform::android
