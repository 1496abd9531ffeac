#pragma once
// Lets calls into one handler through until Close(); Close() waits for the
// calls in progress on other threads (a call on the closing thread itself is
// not waited for). The removal guard of the project's events and buses.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class CallGate {
public:
    bool Enter();
    void Leave();
    void Close();
    bool IsClosed() const;

private:
    mutable std::mutex mutex_;  // guards the fields below; any thread
    std::condition_variable done_;
    std::vector<std::thread::id> inside_;  // one entry per call in progress
    bool closed_ = false;
};

// Enter/Leave of a gate for one call.
class GatePass {
public:
    explicit GatePass(CallGate& gate) : gate_(gate), entered_(gate.Enter()) {}
    ~GatePass() {
        if (entered_)
            gate_.Leave();
    }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;
    explicit operator bool() const { return entered_; }

private:
    CallGate& gate_;
    bool entered_;
};

}  // namespace platform
