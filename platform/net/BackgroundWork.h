#pragma once
// Short work the main thread must not wait on (a file read, a hash), run on
// the network thread every WebRequest shares, between its transfers: one
// task at a time, in the order given, so a task must never wait for the
// main thread or for a request.
#include <functional>

namespace platform {

// Runs `task` once on that thread; what it throws stays there. Any thread.
void RunInBackground(std::function<void()> task);

}  // namespace platform
