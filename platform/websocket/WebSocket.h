#pragma once
// The platform's websocket client (plain ws://, RFC 6455), on Boost.Beast.
//
// A WebSocketLoop is one I/O thread; every operation of the sockets made on
// it runs there and every completion is called there, one at a time. The
// calls themselves (Connect, Receive, Send, Close, Abort, State, ...) may be
// made from any thread: they hand the work to the loop and return.
//
// A socket goes None -> Connecting -> Open -> CloseSent / CloseReceived ->
// Closed, or Aborted when the connection broke or was aborted; a failed
// connect leaves it Closed without a close status.
//
// Beast answers a close frame of the server inside the receive that got it
// (with the same status, without a description), so after a server close
// the socket is Closed with the server's status and description, and
// CloseAsync then completes at once without error.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class WebSocketState { None, Connecting, Open, CloseSent, CloseReceived, Closed, Aborted };
const char* ToString(WebSocketState state);

enum class WebSocketMessageType { Text, Binary, Close };

enum class WebSocketErrorCode {
    InvalidUri = 1,        // not a ws:// URL with a host
    ConnectFailed = 2,     // resolve or TCP connect failed (refused, unreachable)
    HandshakeFailed = 3,   // the server's answer to the upgrade was not an upgrade
    TimedOut = 4,          // connect with handshake, or the close handshake, took too long
    ConnectionLost = 5,    // the connection broke
    InvalidState = 6,      // the operation does not fit the socket's state
    ProtocolError = 7,     // the peer broke the protocol (bad frame, bad UTF-8 text, ...)
    MessageTooBig = 8,     // a message beyond the receive limit
    Aborted = 9,           // the socket was aborted while the operation ran
};

struct WebSocketError {
    WebSocketErrorCode code = WebSocketErrorCode::ConnectionLost;
    std::string message;
    // "WebSocketException (<code name>): <message>".
    std::string FullText() const;
};

// "ws://host[:port][/path[?query]]"; host a name, an IPv4 address or
// "[IPv6]"; port 80 when none is given; target "/" when no path.
struct WebSocketUri {
    std::string host;
    std::uint16_t port = 80;
    std::string target = "/";
    static std::optional<WebSocketUri> Parse(std::string_view url);
    std::string HostHeader() const;  // "host:port"
};

struct WebSocketReceiveResult {
    std::size_t count = 0;  // bytes written into the buffer
    WebSocketMessageType type = WebSocketMessageType::Binary;
    bool endOfMessage = false;
    std::optional<std::uint16_t> closeStatus;  // set for type Close
    std::string closeStatusDescription;
};

struct WebSocketOptions {
    std::chrono::milliseconds connectTimeout{10000};  // resolve, TCP connect and handshake
    std::chrono::milliseconds closeTimeout{2000};     // the close handshake
    std::size_t maxSendQueueBytes = 8u << 20;         // queued, unwritten bytes of one socket
};

// Longest close description the protocol allows (125-byte control payload
// less the 2-byte status).
inline constexpr std::size_t kMaxCloseDescriptionBytes = 123;

class WebSocketLoop {
public:
    WebSocketLoop();   // starts the thread
    ~WebSocketLoop();  // Shutdown(0)
    WebSocketLoop(const WebSocketLoop&) = delete;
    WebSocketLoop& operator=(const WebSocketLoop&) = delete;

    // Runs `work` on the loop thread (dropped once the loop is shut down).
    void Post(std::function<void()> work);
    bool IsLoopThread() const;
    // Lets the work under way finish for at most `wait`, then stops the loop
    // and joins its thread; on the loop thread itself it stops the loop once
    // the work is done and does not wait. Idempotent.
    void Shutdown(std::chrono::milliseconds wait);

    struct Impl;
    const std::shared_ptr<Impl>& Inner() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;  // shared with the thread, which may outlive this object
};

class WebSocket {
public:
    using Completion = std::function<void(const std::optional<WebSocketError>&)>;
    using ReceiveCompletion =
        std::function<void(const std::optional<WebSocketError>&, const WebSocketReceiveResult&)>;

    // Sockets live as long as the last holder and the operations under way.
    static std::shared_ptr<WebSocket> Create(const WebSocketLoop& loop, WebSocketOptions options = {});
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    WebSocketState State() const;                        // any thread
    std::optional<std::uint16_t> CloseStatus() const;    // the close status received, if any
    std::string CloseStatusDescription() const;
    std::uint64_t DroppedSends() const;                  // sends refused by the full queue

    // Resolve, connect and handshake (Host "host:port", the URI's target).
    // Only from None; the time-out covers all three.
    void ConnectAsync(const WebSocketUri& uri, Completion done);
    // Up to buffer.size() bytes of one message. The buffer must stay alive
    // until `done` ran. A close from the server completes with type Close.
    // One receive at a time.
    void ReceiveAsync(std::span<std::byte> buffer, ReceiveCompletion done);
    // Copies the bytes and queues them as one whole message; the queue
    // writes one message at a time, in call order. False (nothing queued)
    // when the queue would go beyond its bound. `done` may be empty.
    bool SendAsync(std::span<const std::byte> bytes, WebSocketMessageType type, Completion done = {});
    bool SendAsync(std::string_view text, WebSocketMessageType type, Completion done = {});
    // Close handshake with the status and the description (cut to
    // kMaxCloseDescriptionBytes at a character boundary), bounded by the
    // close time-out. Completes at once when the server's close was
    // answered already; fails unless the socket is open.
    void CloseAsync(std::uint16_t status, std::string_view description, Completion done);
    // Closes the TCP connection at once; operations under way fail.
    void Abort();

    struct Impl;

private:
    explicit WebSocket(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
