#pragma once
// A scripted websocket server (Boost.Beast) on 127.0.0.1, port chosen by the
// system, for tests. It accepts any number of connections, records every
// message it receives (whole, in order) and the close frames of the
// clients; the test drives the latest connection: texts in frames of a
// given size, binary messages, a close with status and reason, a dropped
// TCP connection. In NeverAnswerHandshake mode it accepts TCP connections
// and never answers the upgrade. Runs on its own thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct WebSocketReceived {
    int connection = 0;  // 1 for the first accepted connection
    bool text = false;
    std::string data;
};

struct WebSocketCloseSeen {
    int connection = 0;
    std::uint16_t code = 0;  // 1005 when the frame had none
    std::string reason;
};

class LoopbackWebSocketServer {
public:
    enum class Mode { Normal, NeverAnswerHandshake };

    explicit LoopbackWebSocketServer(Mode mode = Mode::Normal);  // starts listening
    ~LoopbackWebSocketServer();                                  // stops and joins
    LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
    LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

    int Port() const;
    std::string Url(const std::string& path = "/client") const;  // "ws://127.0.0.1:<port><path>"

    // Called on the server thread for every whole message received (after
    // it was recorded), e.g. to answer it.
    void OnMessage(std::function<void(const WebSocketReceived&)> handler);

    // Bounded waits (real time) for what a client does; false on time-out.
    bool WaitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Until connection `connection` (1-based) has ended (close or TCP).
    bool WaitForEnded(int connection, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    int Connections() const;                 // accepted TCP connections
    std::vector<std::string> Targets() const;  // the request target of each handshake
    std::vector<WebSocketReceived> Messages() const;
    std::vector<WebSocketCloseSeen> Closes() const;  // close frames received from clients
    bool Ended(int connection) const;

    // Actions on the latest connection; each returns once it is written.
    // frameBytes 0: one frame; else fragments of at most that many bytes.
    void SendText(const std::string& text, std::size_t frameBytes = 0);
    void SendBinary(const std::string& bytes);
    // The server's close handshake; returns once the client answered (or
    // the connection ended).
    void Close(std::uint16_t code, const std::string& reason);
    // Closes the TCP connection without a close frame.
    void Drop();
    // Stops reading from the latest connection (its TCP window fills).
    void StopReading();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace testsupport
