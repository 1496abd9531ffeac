#pragma once
// The network thread every WebRequest of the process shares: one thread and
// one libcurl multi handle (an HttpClient's), so a request neither starts a
// thread nor builds a multi handle of its own, and connections are reused.
#include <functional>

#include "platform/net/HttpClient.h"
#include "platform/net/detail/CurlExchange.h"

namespace platform::detail {

using OutcomeCompletion = std::function<void(ExchangeOutcome)>;

// Runs the exchange on the shared thread; `done` runs exactly once there
// (Cancelled when `cancel` fires first). The spec's time-out and cap apply
// as given. Any thread.
void SendShared(ExchangeSpec spec, OutcomeCompletion done, HttpCancellation cancel);

}  // namespace platform::detail
