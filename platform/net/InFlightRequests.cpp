/*
 * Keeps a process-wide atomic count of live tickets: Begin adds one, and releasing, destroying or
 * overwriting a counted ticket takes it away again.
 */
#include "platform/net/InFlightRequests.h"

#include <atomic>
#include <utility>

namespace platform {
namespace {
std::atomic<std::size_t> gCount{0};  // any thread
}  // namespace

InFlightRequests::Ticket& InFlightRequests::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        Release();
        counted_ = std::exchange(other.counted_, false);
    }
    return *this;
}

void InFlightRequests::Ticket::Release() {
    // The exchange clears the flag first, so a repeated Release subtracts nothing.
    if (std::exchange(counted_, false))
        gCount.fetch_sub(1);
}

InFlightRequests::Ticket InFlightRequests::Begin() {
    Ticket ticket;
    gCount.fetch_add(1);
    ticket.counted_ = true;
    return ticket;
}

std::size_t InFlightRequests::Count() {
    return gCount.load();
}

}  // namespace platform
