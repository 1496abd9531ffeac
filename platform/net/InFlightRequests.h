#pragma once
// The process's count of HTTP requests on their way: every WebRequest from
// SendWebRequest until its worker has finished, every HttpClient exchange
// from SendAsync until its completion has returned. The host waits on it
// before it exits (Player::FinishRequestsInFlight). Any thread.
#include <cstddef>

namespace platform {

class InFlightRequests {
public:
    // Counts one request while it lives. Movable; an empty ticket counts none.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { Release(); }
        void Release();  // stops counting (at most once)

    private:
        friend class InFlightRequests;
        bool counted_ = false;
    };

    static Ticket Begin();
    static std::size_t Count();
};

}  // namespace platform
