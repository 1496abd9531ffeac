#pragma once
// The development backend's live profiling server (websocket, Boost.Beast),
// bound to 127.0.0.1. Per connection it waits for the client's hello (the
// first text), answers "connect_success", counts the binary sample records,
// sends "up_report" after a number of them, waits for "up_report_success" or
// "up_report_fail", then sends "close" and waits for the client's close. It
// prints each step. Each connection runs on a thread of its own; the
// protocol is strictly one step after the other, so its reads and writes
// are plain blocking calls.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

struct LiveSessionOptions {
    int port = 0;                  // 0: any free port
    int recordsBeforeReport = 6;   // binary records before "up_report"
    std::size_t maxMessageBytes = 1u << 20;
    // Receives one line per step; stdout when empty.
    std::function<void(const std::string&)> out;
};

// One connection as the server saw it.
struct LiveSession {
    std::string target;              // the handshake's request target
    std::string hello;               // the first text
    int records = 0;                 // binary messages before "up_report"
    int recordsAfterReport = 0;      // binary messages after it
    std::vector<std::string> recordBytes;  // every binary message, in order
    std::vector<std::string> texts;  // every text after the hello
    std::string outcome;             // "up_report_success" or "up_report_fail"
    bool sentClose = false;          // "close" was sent
    int closeCode = 0;               // the client's close frame (0: none)
    bool ended = false;
};

class LiveSessionServer {
public:
    explicit LiveSessionServer(LiveSessionOptions options);
    ~LiveSessionServer();  // Stop
    LiveSessionServer(const LiveSessionServer&) = delete;
    LiveSessionServer& operator=(const LiveSessionServer&) = delete;

    // Binds 127.0.0.1 and starts accepting; throws std::runtime_error when
    // the port cannot be bound.
    void Start();
    // Ends every connection and joins the threads.
    void Stop();
    int Port() const { return port_; }
    std::string Url() const;  // "ws://127.0.0.1:<port>/client"

    std::vector<LiveSession> Sessions() const;  // any thread

    struct Impl;

private:
    LiveSessionOptions options_;
    std::shared_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace devserver
