/*
 * Runs WebSocket clients on one background thread with Boost.Asio and Beast. The loop owns the
 * io_context and its thread; each socket posts its connect, receive and close work there, so the
 * Beast stream is touched by that thread alone. Sends take another path: the calling thread copies
 * the message into a bounded queue under a mutex, and a pump on the loop thread writes the queue
 * one message at a time. Completions run on the loop thread. A deadline or an abort works by
 * closing the transport, which makes the pending operations fail, and Map then names the real
 * cause.
 */
#include "platform/websocket/WebSocket.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/base/Text.h"

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

const char* ToString(WebSocketState state) {
    switch (state) {
        case WebSocketState::None: return "None";
        case WebSocketState::Connecting: return "Connecting";
        case WebSocketState::Open: return "Open";
        case WebSocketState::CloseSent: return "CloseSent";
        case WebSocketState::CloseReceived: return "CloseReceived";
        case WebSocketState::Closed: return "Closed";
        case WebSocketState::Aborted: return "Aborted";
    }
    return "Unknown";
}

namespace {

const char* CodeName(WebSocketErrorCode code) {
    switch (code) {
        case WebSocketErrorCode::InvalidUri: return "InvalidUri";
        case WebSocketErrorCode::ConnectFailed: return "ConnectFailed";
        case WebSocketErrorCode::HandshakeFailed: return "HandshakeFailed";
        case WebSocketErrorCode::TimedOut: return "TimedOut";
        case WebSocketErrorCode::ConnectionLost: return "ConnectionLost";
        case WebSocketErrorCode::InvalidState: return "InvalidState";
        case WebSocketErrorCode::ProtocolError: return "ProtocolError";
        case WebSocketErrorCode::MessageTooBig: return "MessageTooBig";
        case WebSocketErrorCode::Aborted: return "Aborted";
    }
    return "Unknown";
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    // Five digits reach at most 99999, so value cannot overflow before the range check. Leading
    // zeros pass: "00080" is 80. On failure port is left as it was.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

std::string WebSocketError::FullText() const {
    return std::string("WebSocketException (") + CodeName(code) + "): " + message;
}

std::optional<WebSocketUri> WebSocketUri::Parse(std::string_view url) {
    constexpr std::string_view scheme = "ws://";
    if (url.size() < scheme.size() || !EqualsIgnoreCaseAscii(url.substr(0, scheme.size()), scheme))
        return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    // The authority ends at the first of these, so a query may follow the host directly.
    const auto pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view target = pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
    // A fragment is a client-side matter and is not part of an HTTP request, so it is cut off.
    if (const auto hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    // User information before an @ is not supported, and the URL is refused rather than the @
    // taken as part of the host.
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    WebSocketUri uri;
    std::string_view portText;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        // close == 1 is the empty pair "[]".
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        uri.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
            if (!ParsePort(portText, uri.port))
                return std::nullopt;
        }
    } else {
        // Outside brackets the first colon ends the host, so a bare IPv6 address such as "::1"
        // fails in ParsePort. So does a colon with no digits after it.
        const auto colon = authority.find(':');
        uri.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos && !ParsePort(authority.substr(colon + 1), uri.port))
            return std::nullopt;
    }
    if (uri.host.empty())
        return std::nullopt;
    // Host and target go into the handshake's request text, where a space or line break would end
    // the field early.
    for (unsigned char c : uri.host) {
        if (c <= 0x20 || c == 0x7F)
            return std::nullopt;
    }
    for (unsigned char c : target) {
        if (c <= 0x20 || c == 0x7F)
            return std::nullopt;
    }
    if (target.empty())
        uri.target = "/";
    else if (target.front() == '?')
        uri.target = "/" + std::string(target);
    else
        uri.target = std::string(target);
    return uri;
}

std::string WebSocketUri::HostHeader() const {
    // A colon in the host can only come from the bracketed form, since Parse strips the brackets;
    // they are put back here, as in "[::1]:8080". The port is written out in every case.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// ---------------------------------------------------------------- the loop

namespace {

// An io_context whose services can be shut down after its thread ended, so
// handlers left behind (which hold their sockets) are destroyed.
class LoopContext : public asio::io_context {
public:
    // The hint 1 tells Asio that a single thread runs this context.
    LoopContext() : asio::io_context(1) {}
    using asio::io_context::shutdown;
};

}  // namespace

// The loop's state, held by shared_ptr from the WebSocketLoop, its thread and each socket, so it
// outlives whichever of them goes first.
struct WebSocketLoop::Impl {
    LoopContext io;
    // Without this guard run() would return as soon as no work is pending, before the first socket
    // connects.
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    // The default id equals no running thread, so IsLoopThread is false until the loop has stored
    // its own.
    std::atomic<std::thread::id> threadId{};  // written by the loop thread first thing
    std::thread thread;                       // joined or detached by Shutdown (owner's thread)

    std::mutex mutex;  // guards the fields below; any thread
    std::condition_variable finishedChanged;
    bool finished = false;
    bool shutdown = false;

    void Run() {
        threadId.store(std::this_thread::get_id());
        for (;;) {
            try {
                // run() may be called again after an exception without a restart. A normal return
                // means the guard is gone and the work is done, or that the context was stopped.
                io.run();
                break;
            } catch (...) {
                // A completion threw: the loop goes on with the next one.
            }
        }
        {
            // Set under the mutex so that Shutdown cannot miss it between testing the flag and
            // going to sleep.
            std::lock_guard lock(mutex);
            finished = true;
        }
        finishedChanged.notify_all();
    }
    bool IsLoopThread() const { return threadId.load() == std::this_thread::get_id(); }
    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex);
            // After shutdown the work is dropped without running, so completions inside it are not
            // called either.
            if (shutdown)
                return;
        }
        asio::post(io, std::move(work));
    }
};

WebSocketLoop::WebSocketLoop() : impl_(std::make_shared<Impl>()) {
    // The thread keeps its own reference, so a detached loop can finish after the WebSocketLoop
    // object is gone.
    impl_->thread = std::thread([impl = impl_] { impl->Run(); });
}

// Gives pending work no time to finish; call Shutdown with a wait beforehand to allow some.
WebSocketLoop::~WebSocketLoop() { Shutdown(std::chrono::milliseconds(0)); }

void WebSocketLoop::Post(std::function<void()> work) { impl_->Post(std::move(work)); }

bool WebSocketLoop::IsLoopThread() const { return impl_->IsLoopThread(); }

// Ends the loop in a fixed order: refuse new posts, let run() end, wait up to the given time for
// the work to finish, stop, join, and destroy what is left. Later calls return at once.
void WebSocketLoop::Shutdown(std::chrono::milliseconds wait) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->shutdown)
            return;
        impl_->shutdown = true;
    }
    impl_->guard.reset();
    // A thread cannot join itself, so Shutdown called from a completion lets it run on alone.
    if (impl_->IsLoopThread()) {
        // The thread keeps the loop alive and ends when its work is done.
        impl_->thread.detach();
        return;
    }
    {
        std::unique_lock lock(impl_->mutex);
        // Returns as soon as the loop has finished, so the wait is an upper bound and not a fixed
        // delay.
        impl_->finishedChanged.wait_for(lock, wait, [&] { return impl_->finished; });
    }
    // Handlers not yet run are abandoned from here on; their completions are not called.
    impl_->io.stop();
    impl_->thread.join();
    // Must follow the join, as no thread may still run handlers. Abandoned handlers hold their
    // socket, the socket holds this loop and the loop holds the handlers; destroying them here
    // breaks that cycle.
    impl_->io.shutdown();
}

// ---------------------------------------------------------------- the socket

namespace {

// A queued message with its own copy of the bytes.
struct Outgoing {
    std::vector<unsigned char> bytes;
    bool text = false;
    WebSocket::Completion done;
};

WebSocketError ErrorOf(WebSocketErrorCode code, std::string message) {
    return WebSocketError{code, std::move(message)};
}

}  // namespace

// The socket's state and operations. Connect, Receive, Pump, Close and Abort belong to the loop
// thread; Enqueue may run on any thread. Pending handlers hold a shared_ptr to this object, so it
// stays alive until the last of them has run or been destroyed.
struct WebSocket::Impl : std::enable_shared_from_this<WebSocket::Impl> {
    Impl(std::shared_ptr<WebSocketLoop::Impl> l, WebSocketOptions o)
        : loop(std::move(l)), options(o), resolver(loop->io), stream(loop->io), deadline(loop->io) {
        // Receives are read_some into the caller's buffer: nothing is held
        // whole, so no limit of a message's length here (0: none).
        stream.read_message_max(0);
    }

    std::shared_ptr<WebSocketLoop::Impl> loop;  // outlives the Beast objects below
    const WebSocketOptions options;

    // Loop thread only.
    tcp::resolver resolver;
    ws::stream<beast::tcp_stream> stream;
    asio::steady_timer deadline;  // connect or close time-out
    // Tells the current deadline from earlier ones whose handler was already queued when they were
    // cancelled.
    std::uint64_t deadlineId = 0;
    bool deadlineArmed = false;
    bool timedOut = false;
    bool aborted = false;
    // Beast needs the bytes unchanged until the write completes, so the message waits here and not
    // in a local variable.
    std::optional<Outgoing> writing;  // the message being written

    std::atomic<WebSocketState> state{WebSocketState::None};  // written on the loop thread, read anywhere

    mutable std::mutex mutex;  // guards the fields below; any thread
    std::optional<std::uint16_t> closeStatus;
    std::string closeDescription;
    std::deque<Outgoing> queue;
    std::size_t queuedBytes = 0;  // queued and being written
    bool pumping = false;         // a write pump is posted or running
    std::uint64_t dropped = 0;

    // On the loop thread the work runs at once, so a completion can be called before the public
    // method returns. From other threads it is posted and runs later.
    void OnLoop(std::function<void()> work) {
        if (loop->IsLoopThread())
            work();
        else
            loop->Post(std::move(work));
    }

    void ArmDeadline(std::chrono::milliseconds after) {
        timedOut = false;
        deadlineArmed = true;
        const auto id = ++deadlineId;
        deadline.expires_after(after);
        deadline.async_wait([self = shared_from_this(), id](const error_code& ec) {
            // Cancelling cannot recall a handler that is already queued with success. If connect
            // used id 1 and close has armed id 2, a late handler for 1 does nothing.
            if (ec || !self->deadlineArmed || self->deadlineId != id)
                return;
            // Set before the transport closes, so the operations that fail because of it are
            // reported as TimedOut.
            self->timedOut = true;
            self->CloseTransport();
        });
    }
    // Leaves timedOut set, because failure handlers disarm first and call Map afterwards.
    void DisarmDeadline() {
        deadlineArmed = false;
        deadline.cancel();
    }
    // Closing the socket makes outstanding reads, writes and connects complete with an error;
    // their own handlers then finish the job. Closing one that is not open is harmless, so its
    // error is ignored.
    void CloseTransport() {
        error_code ignored;
        resolver.cancel();
        beast::get_lowest_layer(stream).socket().close(ignored);
    }
    void SetBroken() {
        // Closed is final: a late failure after an orderly close does not turn it into Aborted.
        if (state.load() != WebSocketState::Closed)
            state.store(WebSocketState::Aborted);
    }

    // Chooses the error to report. Time-out and abort come first, since ec then merely shows a
    // cancelled operation. For example, a connect that runs out of time ends with a cancelled
    // resolve or connect, yet the caller gets TimedOut.
    WebSocketError Map(const error_code& ec, WebSocketErrorCode fallback, const std::string& what) const {
        if (timedOut)
            return ErrorOf(WebSocketErrorCode::TimedOut, what + ": timed out");
        if (aborted)
            return ErrorOf(WebSocketErrorCode::Aborted, what + ": the socket was aborted");
        if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow)
            return ErrorOf(WebSocketErrorCode::MessageTooBig, what + ": " + ec.message());
        // This compares the category, not the code, so it matches the other errors of Beast's
        // WebSocket category too. During the handshake they remain HandshakeFailed.
        if (ec.category() == ws::make_error_code(ws::error::bad_opcode).category())
            return ErrorOf(fallback == WebSocketErrorCode::HandshakeFailed ? fallback : WebSocketErrorCode::ProtocolError,
                           what + ": " + ec.message());
        return ErrorOf(fallback, what + ": " + ec.message());
    }

    // Resolves, connects and shakes hands as nested asynchronous steps. The state does not return
    // to None, so a socket can connect once; a retry needs a new one.
    void Connect(WebSocketUri uri, Completion done) {
        if (state.load() != WebSocketState::None || aborted) {
            done(ErrorOf(WebSocketErrorCode::InvalidState,
                         std::string("Connect in state ") + ToString(state.load())));
            return;
        }
        state.store(WebSocketState::Connecting);
        // One deadline covers all three steps together, not each of them.
        ArmDeadline(options.connectTimeout);
        auto self = shared_from_this();
        auto fail = [self, done](const error_code& ec, WebSocketErrorCode code, const std::string& what) {
            self->DisarmDeadline();
            self->CloseTransport();
            // The state is final before done runs, so the completion can read it.
            self->state.store(self->aborted ? WebSocketState::Aborted : WebSocketState::Closed);
            done(self->Map(ec, code, what));
        };
        resolver.async_resolve(
            uri.host, std::to_string(uri.port),
            [self, uri, done, fail](const error_code& ec, const tcp::resolver::results_type& results) {
                // aborted is checked even on success: the abort may have come after the step
                // finished but before its handler ran.
                if (ec || self->aborted)
                    return fail(ec, WebSocketErrorCode::ConnectFailed, "Unable to resolve " + uri.host);
                beast::get_lowest_layer(self->stream)
                    .async_connect(results, [self, uri, done, fail](const error_code& ec2, const tcp::endpoint&) {
                        if (ec2 || self->aborted)
                            return fail(ec2, WebSocketErrorCode::ConnectFailed,
                                        "Unable to connect to " + uri.HostHeader());
                        self->stream.async_handshake(
                            uri.HostHeader(), uri.target, [self, uri, done, fail](const error_code& ec3) {
                                if (ec3 || self->aborted)
                                    return fail(ec3, WebSocketErrorCode::HandshakeFailed,
                                                "Handshake with " + uri.HostHeader() + " failed");
                                // Disarmed before Open is visible, so the connect deadline cannot
                                // close an established connection.
                                self->DisarmDeadline();
                                self->state.store(WebSocketState::Open);
                                done(std::nullopt);
                            });
                    });
            });
    }

    // Reads one piece of a message into the caller's buffer, which must stay valid until done is
    // called.
    void Receive(std::span<std::byte> buffer, ReceiveCompletion done) {
        const auto st = state.load();
        // CloseSent is allowed because the peer may still deliver data before it answers the
        // close.
        if (st != WebSocketState::Open && st != WebSocketState::CloseSent) {
            done(ErrorOf(WebSocketErrorCode::InvalidState, std::string("Receive in state ") + ToString(st)), {});
            return;
        }
        stream.async_read_some(
            asio::buffer(buffer.data(), buffer.size()),
            [self = shared_from_this(), done](const error_code& ec, std::size_t n) {
                if (ec == ws::error::closed) {
                    WebSocketReceiveResult result;
                    result.type = WebSocketMessageType::Close;
                    result.endOfMessage = true;
                    // The reason is stored before the state becomes Closed, so whoever sees Closed
                    // after this receive also finds the status.
                    self->RecordCloseReason();
                    {
                        std::lock_guard lock(self->mutex);
                        result.closeStatus = self->closeStatus;
                        result.closeStatusDescription = self->closeDescription;
                    }
                    self->state.store(WebSocketState::Closed);
                    done(std::nullopt, result);
                    return;
                }
                if (ec) {
                    // The state changes before done is called, so the completion sees a broken
                    // socket and not an open one.
                    self->SetBroken();
                    self->CloseTransport();
                    done(self->Map(ec, WebSocketErrorCode::ConnectionLost, "Receive failed"), {});
                    return;
                }
                WebSocketReceiveResult result;
                result.count = n;
                result.type = self->stream.got_text() ? WebSocketMessageType::Text : WebSocketMessageType::Binary;
                // A 10-byte message read into a 4-byte buffer may arrive as 4, 4 and 2 bytes, with
                // endOfMessage set on the last piece.
                result.endOfMessage = self->stream.is_message_done();
                done(std::nullopt, result);
            });
    }

    void RecordCloseReason() {
        const auto& reason = stream.reason();
        // The stream's reason belongs to the loop thread; this copy is what other threads read
        // under the mutex.
        std::lock_guard lock(mutex);
        // A close frame without a status reads as 1005 (no status received).
        closeStatus = reason.code == ws::close_code::none ? std::uint16_t{1005}
                                                          : static_cast<std::uint16_t>(reason.code);
        closeDescription = std::string(reason.reason.data(), reason.reason.size());
    }

    // Accepts a message from any thread and copies it, so the caller's buffer is free on return.
    // False means it was dropped, and done is then not called.
    bool Enqueue(const unsigned char* data, std::size_t size, bool text, Completion done) {
        bool start = false;
        {
            std::lock_guard lock(mutex);
            // With a limit of 100 and 80 bytes waiting, a message of 30 is dropped while one of 20
            // still fits.
            if (queuedBytes + size > options.maxSendQueueBytes) {
                ++dropped;
                return false;
            }
            queuedBytes += size;
            queue.push_back(Outgoing{std::vector<unsigned char>(data, data + size), text, std::move(done)});
            // A stream allows one write at a time, so only the send that finds the pump idle
            // starts it.
            if (!pumping) {
                pumping = true;
                start = true;
            }
        }
        if (start)
            loop->Post([self = shared_from_this()] { self->Pump(); });
        return true;
    }

    // Writes the queue's messages one after another (loop thread).
    void Pump() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) {
                    // Cleared under the same lock as the empty test. Otherwise a send between the
                    // two would see a running pump, start none, and leave its message waiting.
                    pumping = false;
                    return;
                }
                writing.emplace(std::move(queue.front()));
                queue.pop_front();
            }
            const auto st = state.load();
            if (st == WebSocketState::Open || st == WebSocketState::CloseReceived)
                break;
            // A message that can no longer be sent fails on its own, and the loop goes on until
            // the whole queue has been answered.
            FinishWrite(ErrorOf(WebSocketErrorCode::InvalidState, std::string("Send in state ") + ToString(st)));
        }
        // Applies to the next message written, so it is set for each one before its write starts.
        stream.text(writing->text);
        stream.async_write(asio::buffer(writing->bytes),
                           [self = shared_from_this()](const error_code& ec, std::size_t) {
                               if (ec)
                                   self->FinishWrite(self->Map(ec, WebSocketErrorCode::ConnectionLost, "Send failed"));
                               else
                                   self->FinishWrite(std::nullopt);
                               // Takes the next message after this one has completed, which keeps
                               // the order of the sends.
                               self->Pump();
                           });
    }
    void FinishWrite(const std::optional<WebSocketError>& error) {
        // Moved out first, so writing is empty again before the completion runs.
        Outgoing done = std::move(*writing);
        writing.reset();
        {
            std::lock_guard lock(mutex);
            // The bytes are given back before done is called, so a send made from the completion
            // finds the room. The lock is released by then as well, because that send takes it
            // again.
            queuedBytes -= done.bytes.size();
        }
        if (done.done)
            done.done(error);
    }

    // Starts the close handshake. If the peer's close was already received it succeeds at once; in
    // other states than Open, a second Close included, it reports InvalidState.
    void Close(std::uint16_t status, std::string description, Completion done) {
        const auto st = state.load();
        bool answered = false;
        {
            std::lock_guard lock(mutex);
            // A failed connect also ends in Closed but records no status, so the status tells a
            // finished close handshake from a connection that did not open.
            answered = st == WebSocketState::Closed && closeStatus.has_value();
        }
        if (answered) {
            done(std::nullopt);
            return;
        }
        if (st != WebSocketState::Open) {
            done(ErrorOf(WebSocketErrorCode::InvalidState,
                         std::string("The WebSocket is not connected (state ") + ToString(st) + ")"));
            return;
        }
        // Set before the close is sent: messages still in the queue then fail in Pump instead of
        // following the close frame.
        state.store(WebSocketState::CloseSent);
        ArmDeadline(options.closeTimeout);
        stream.async_close(ws::close_reason(static_cast<ws::close_code>(status), description),
                           [self = shared_from_this(), done](const error_code& ec) {
                               self->DisarmDeadline();
                               // The closed error means that the handshake is complete on both
                               // sides, so it counts as success.
                               if (!ec || ec == ws::error::closed) {
                                   self->RecordCloseReason();
                                   self->state.store(WebSocketState::Closed);
                                   done(std::nullopt);
                                   return;
                               }
                               // Has no effect if a pending Receive has already moved the state to
                               // Closed.
                               self->SetBroken();
                               self->CloseTransport();
                               done(self->Map(ec, WebSocketErrorCode::ConnectionLost, "Close handshake failed"));
                           });
    }

    void Abort() {
        // The flag comes first, so operations that fail when the transport closes are reported as
        // Aborted. The deadline is disarmed before that too, as a time-out would take precedence
        // in Map.
        aborted = true;
        SetBroken();
        DisarmDeadline();
        CloseTransport();
    }
};

WebSocket::WebSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocket::~WebSocket() {
    // Nobody can reach the socket any more: end what it still waits for.
    impl_->OnLoop([impl = impl_] { impl->Abort(); });
}

std::shared_ptr<WebSocket> WebSocket::Create(const WebSocketLoop& loop, WebSocketOptions options) {
    // The state must be owned by a shared_ptr from the start, since its handlers call
    // shared_from_this.
    return std::shared_ptr<WebSocket>(new WebSocket(std::make_shared<Impl>(loop.Inner(), options)));
}

WebSocketState WebSocket::State() const { return impl_->state.load(); }

std::optional<std::uint16_t> WebSocket::CloseStatus() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closeStatus;
}

std::string WebSocket::CloseStatusDescription() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closeDescription;
}

std::uint64_t WebSocket::DroppedSends() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->dropped;
}

void WebSocket::ConnectAsync(const WebSocketUri& uri, Completion done) {
    // The URI is copied, so the caller's object need not outlive the call.
    impl_->OnLoop([impl = impl_, uri, done = std::move(done)]() mutable { impl->Connect(uri, std::move(done)); });
}

void WebSocket::ReceiveAsync(std::span<std::byte> buffer, ReceiveCompletion done) {
    // Just the span is copied here, not the bytes it points to.
    impl_->OnLoop([impl = impl_, buffer, done = std::move(done)]() mutable { impl->Receive(buffer, std::move(done)); });
}

bool WebSocket::SendAsync(std::span<const std::byte> bytes, WebSocketMessageType type, Completion done) {
    // Goes straight to the queue rather than through OnLoop, so the caller learns at once whether
    // the message was accepted.
    return impl_->Enqueue(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          type == WebSocketMessageType::Text, std::move(done));
}

bool WebSocket::SendAsync(std::string_view text, WebSocketMessageType type, Completion done) {
    return impl_->Enqueue(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                          type == WebSocketMessageType::Text, std::move(done));
}

void WebSocket::CloseAsync(std::uint16_t status, std::string_view description, Completion done) {
    // A close frame carries at most 125 bytes of payload, 2 of them for the status, so a longer
    // description is cut before it reaches Beast.
    impl_->OnLoop([impl = impl_, status, description = Utf8TruncateBytes(description, kMaxCloseDescriptionBytes),
                   done = std::move(done)]() mutable { impl->Close(status, std::move(description), std::move(done)); });
}

void WebSocket::Abort() {
    // Called from a completion, this takes effect before returning; from another thread the state
    // may still read Open for a moment.
    impl_->OnLoop([impl = impl_] { impl->Abort(); });
}

}  // namespace platform
