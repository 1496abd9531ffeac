#pragma once
// The engine's web request as an awaitable step of a main-thread coroutine.
#include <memory>
#include <stdexcept>

#include "platform/engine/Task.h"

namespace platform {

class WebRequest;

// A web request that ended in anything but Success; what() is the
// request's error text.
class WebRequestFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends the request and completes when it is done (polled once a frame);
// throws WebRequestFailed unless the result is Success. The task shares the
// request, so the caller may drop or abort its own handle meanwhile. Main
// thread.
Task<void> SendRequestAsync(std::shared_ptr<WebRequest> request);

}  // namespace platform
