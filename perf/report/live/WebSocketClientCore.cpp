/*
 * Implements the websocket client core as a thin front over a shared WebSocketConnection. SetUri
 * stores the URL and a socket; Open and Close post tasks to the connection's loop. The connection
 * task connects, raises the open event, sends the opening message and then receives in a chain,
 * each completion starting the next receive. Pending callbacks hold the connection by shared_ptr,
 * so it can outlive the front, whose destructor turns events off through Shutdown. One mutex
 * guards the connection state and another the log pointer; events are raised with neither held.
 */
#include "perf/report/live/WebSocketClientCore.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <utility>

#include "platform/engine/Player.h"

namespace Quorvel::Perf::detail {

namespace {

const std::string kErrorTextPrefix = " .Net发生错误";

// State of one run of the connection task. The callbacks share it, which keeps the buffer alive
// while a receive writes into it, and a later run gets its own, so parts of an old message cannot
// mix into a new connection.
struct ReceiveTask {
    std::shared_ptr<platform::WebSocket> socket;
    std::array<std::byte, 4096> buffer{};
    std::string pending;    // parts of a text message not yet finished
    std::string errorText;  // " .Net发生错误" + the failure's message
};

}  // namespace

class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
public:
    WebSocketConnection(const WebSocketClientSettings& settings, platform::EngineLog* log)
        : settings_(settings), log_(log) {}

    WebSocketOpenEvent onOpen;
    WebSocketMessageEvent onMessage;
    WebSocketErrorEvent onError;
    WebSocketCloseEvent onClose;

    // Holds logMutex_ during the write, so Shutdown cannot clear the pointer in the middle of a
    // line; after that lines are dropped.
    void Write(platform::LogLevel level, std::string_view line) {
        std::lock_guard lock(logMutex_);
        if (log_)
            log_->Write(level, line);
    }

    void SetUri(const std::string& url) {
        // Called before locking, because EnsureLoop takes mutex_ itself and the mutex is not
        // recursive.
        auto loop = EnsureLoop();
        std::lock_guard lock(mutex_);
        url_ = url;
        // A URL that does not parse leaves this empty and raises nothing here; the connection task
        // reports it as an error event.
        uri_ = platform::WebSocketUri::Parse(url);
        ws_ = platform::WebSocket::Create(*loop, settings_.socket);
    }

    void Open(const std::string& openMessage) {
        auto loop = EnsureLoop();
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            isInit_ = true;
            // Numbered at the call, not when the task runs, so a Close made in between can be told
            // to belong to this Open.
            generation = ++openGeneration_;
        }
        loop->Post([self = shared_from_this(), generation, openMessage] { self->RunConnectionTask(generation, openMessage); });
    }

    // Takes the socket out under the lock and sends without it. True means the socket was open
    // when asked, not that the bytes were delivered.
    bool Send(std::span<const std::byte> bytes, platform::WebSocketMessageType type) {
        std::shared_ptr<platform::WebSocket> socket;
        {
            std::lock_guard lock(mutex_);
            socket = ws_;
        }
        if (!socket || socket->State() != platform::WebSocketState::Open)
            return false;
        // A send the full queue refuses is lost like any failed send.
        socket->SendAsync(bytes, type);
        return true;
    }

    void Close(std::uint16_t status, std::string description) {
        std::shared_ptr<platform::WebSocket> socket;
        std::shared_ptr<platform::WebSocketLoop> loop;
        {
            std::lock_guard lock(mutex_);
            // Makes repeated closes harmless: the first one clears the flag, and later ones return
            // until another Open sets it.
            if (!isInit_)
                return;
            isInit_ = false;
            // Also cancels an Open whose task is still queued.
            closedGeneration_ = openGeneration_;
            closing_ = true;
            socket = ws_;
            loop = loop_;
        }
        // The loop exists whenever isInit_ was true, since Open creates it before setting the
        // flag.
        loop->Post([self = shared_from_this(), socket, status, description = std::move(description)] {
            self->RunCloseTask(socket, status, description);
        });
    }

    std::optional<platform::WebSocketState> State() const {
        std::lock_guard lock(mutex_);
        if (!ws_)
            return std::nullopt;
        return ws_->State();
    }

    std::uint64_t DroppedSends() const {
        std::lock_guard lock(mutex_);
        return ws_ ? ws_->DroppedSends() : 0;
    }

    // The owner is going: no event from now on; the connection is aborted
    // unless a close handshake runs, which gets the close time-out.
    void Shutdown() {
        // Set first, so what the abort below causes reaches no handler.
        eventsOff_.store(true);
        std::shared_ptr<platform::WebSocket> socket;
        std::shared_ptr<platform::WebSocketLoop> loop;
        bool closing = false;
        {
            std::lock_guard lock(mutex_);
            socket = ws_;
            loop = loop_;
            closing = closing_;
            isInit_ = false;
            closedGeneration_ = openGeneration_;
        }
        // An abort would cut off a close handshake that is still running.
        if (socket && !closing)
            socket->Abort();
        if (loop)
            loop->Shutdown(settings_.socket.closeTimeout);
        // Cleared last, so lines written while the loop shuts down, such as a failed close, still
        // reach the log.
        std::lock_guard lock(logMutex_);
        log_ = nullptr;
    }

private:
    // Creates the loop on first use and keeps it for later connections.
    std::shared_ptr<platform::WebSocketLoop> EnsureLoop() {
        std::lock_guard lock(mutex_);
        if (!loop_)
            loop_ = std::make_shared<platform::WebSocketLoop>();
        return loop_;
    }

    template <class Event, class... Args>
    void Raise(const Event& event, const char* name, Args&&... args) {
        if (eventsOff_.load())
            return;
        // A throwing handler is logged and goes no further, so the receive chain that raised the
        // event carries on.
        try {
            event.Raise(std::forward<Args>(args)...);
        } catch (...) {
            std::lock_guard lock(logMutex_);
            if (log_)
                platform::LogCurrentException(*log_, std::string("[PerfAnalyzer] websocket ") + name + " handler failed");
        }
    }

    // The connection task (I/O thread).
    void RunConnectionTask(std::uint64_t generation, const std::string& openMessage) {
        auto task = std::make_shared<ReceiveTask>();
        std::optional<platform::WebSocketUri> uri;
        std::string url;
        {
            std::lock_guard lock(mutex_);
            // The first Open has generation 1. If Close runs before this task, closedGeneration_
            // becomes 1 and 1 <= 1 ends it here; the next Open gets 2 and goes through.
            if (generation <= closedGeneration_)
                return;  // closed before it began
            // An Open on a connection that is being made or already open changes nothing.
            if (ws_) {
                const auto state = ws_->State();
                if (state == platform::WebSocketState::Connecting || state == platform::WebSocketState::Open)
                    return;
            }
            isInit_ = true;
            closing_ = false;
            // The socket SetUri made is still in state None and is used as it is; one that has
            // left None belongs to an earlier connection and is replaced.
            if (!ws_ || ws_->State() != platform::WebSocketState::None)
                ws_ = platform::WebSocket::Create(*loop_, settings_.socket);
            task->socket = ws_;
            uri = uri_;
            url = url_;
        }
        if (!uri) {
            // Takes the same route as a failed connect, so owners handle a bad URL through the
            // error event too.
            Fail(task, platform::WebSocketError{platform::WebSocketErrorCode::InvalidUri,
                                                "Invalid websocket URL: " + url});
            return;
        }
        task->socket->ConnectAsync(*uri, [self = shared_from_this(), task, openMessage](const auto& error) {
            if (error) {
                self->Fail(task, *error);
                return;
            }
            // Raised before the first receive starts, so handlers see the open event ahead of any
            // message.
            self->Raise(self->onOpen, "open");
            self->Send(std::as_bytes(std::span(openMessage.data(), openMessage.size())),
                       platform::WebSocketMessageType::Text);
            self->ReceiveNext(task);
        });
    }

    // At most one receive is outstanding per task: the next starts only after the previous part
    // has been handled, so the buffer is not overwritten while it is read.
    void ReceiveNext(const std::shared_ptr<ReceiveTask>& task) {
        task->socket->ReceiveAsync(task->buffer, [self = shared_from_this(), task](const auto& error, const auto& result) {
            if (error) {
                // The flag is already off when Close or Shutdown ran, so the broken receive is
                // expected and raises no error event.
                if (self->ClosedByOwner())
                    self->Finish(task);  // our own close ended the receive
                else
                    self->Fail(task, *error);
                return;
            }
            self->OnReceived(task, result);
        });
    }

    void OnReceived(const std::shared_ptr<ReceiveTask>& task, const platform::WebSocketReceiveResult& result) {
        switch (result.type) {
            case platform::WebSocketMessageType::Close:
                // A text still missing its end is dropped, not delivered in part.
                task->pending.clear();
                Finish(task);
                return;
            case platform::WebSocketMessageType::Binary:
                ReceiveNext(task);  // dropped 4096 bytes at a time
                return;
            case platform::WebSocketMessageType::Text:
                break;
        }
        const auto* data = reinterpret_cast<const char*>(task->buffer.data());
        // Checked before appending, so pending never exceeds the bound. With the default of 65536,
        // sixteen full parts of 4096 just fit; one more byte makes 65537 and closes.
        if (task->pending.size() + result.count > settings_.maxTextMessageBytes) {
            TooBig(task);
            return;
        }
        if (!result.endOfMessage) {
            task->pending.append(data, result.count);
            ReceiveNext(task);
            return;
        }
        std::string text;
        // A text of 5000 bytes may come as 4096 and 904: the first part waits in pending, the last
        // is appended and the whole is moved out. A text that fits one part skips pending.
        if (!task->pending.empty()) {
            task->pending.append(data, result.count);
            text = std::move(task->pending);
            // A moved-from string has no specified content, so it is emptied for the next message.
            task->pending.clear();
        } else {
            text.assign(data, result.count);
        }
        // Runs the handlers before receiving again, which keeps messages in order; a slow handler
        // delays the next receive.
        Raise(onMessage, "message", task->socket, std::move(text));
        ReceiveNext(task);
    }

    // A text beyond the bound: close with 1009 (message too big), then the error.
    void TooBig(const std::shared_ptr<ReceiveTask>& task) {
        task->pending.clear();
        const platform::WebSocketError error{
            platform::WebSocketErrorCode::MessageTooBig,
            "The text message is longer than " + std::to_string(settings_.maxTextMessageBytes) + " bytes"};
        task->errorText = kErrorTextPrefix + error.message;
        // Closing before the event means a Close called by an error handler finds the flag off,
        // and status 1009 stands. No receive follows, so the task ends here.
        Close(1009, task->errorText);
        Raise(onError, "error", task->socket, error);
    }

    void Fail(const std::shared_ptr<ReceiveTask>& task, const platform::WebSocketError& error) {
        task->pending.clear();
        task->errorText = kErrorTextPrefix + error.message;
        // After a failure without a close status from the server, such as a failed connect, Finish
        // does nothing and the connection counts as begun until the owner calls Close.
        Raise(onError, "error", task->socket, error);
        Finish(task);
    }

    // The end of the connection task: a close received is answered by a
    // close of our own; without one the owner closes.
    void Finish(const std::shared_ptr<ReceiveTask>& task) {
        // Repeats the server's status and description, with the error text added after a failure.
        // Has no effect if the owner has closed already.
        if (const auto status = task->socket->CloseStatus())
            Close(*status, task->socket->CloseStatusDescription() + task->errorText);
    }

    bool ClosedByOwner() const {
        std::lock_guard lock(mutex_);
        return !isInit_;
    }

    // The close task (I/O thread).
    void RunCloseTask(const std::shared_ptr<platform::WebSocket>& socket, std::uint16_t status,
                      const std::string& description) {
        // Happens when Open was called without SetUri and closed before its task ran; the close
        // event still comes.
        if (!socket) {
            CloseDone();
            return;
        }
        // A failed handshake is only logged: the socket is aborted and the close event raised
        // either way, so whoever waits for that event is not left hanging.
        socket->CloseAsync(status, description, [self = shared_from_this(), socket](const auto& error) {
            if (error)
                self->Write(platform::LogLevel::Error, "[Error] PerfClose:" + error->FullText());
            socket->Abort();
            self->CloseDone();
        });
    }

    void CloseDone() {
        {
            std::lock_guard lock(mutex_);
            // Reset before the event and with the lock released, so a close handler can call State
            // or Open without a deadlock.
            closing_ = false;
        }
        Raise(onClose, "close");
    }

    // Never changes after construction, so it is read without a lock.
    const WebSocketClientSettings settings_;

    std::mutex logMutex_;       // guards log_; any thread
    platform::EngineLog* log_;  // null once the owner is gone

    std::atomic<bool> eventsOff_{false};  // set by the owner's thread when it goes

    mutable std::mutex mutex_;  // guards the fields below; owner's threads and the I/O thread
    std::shared_ptr<platform::WebSocketLoop> loop_;
    std::shared_ptr<platform::WebSocket> ws_;  // the socket of the current connection
    std::string url_;
    std::optional<platform::WebSocketUri> uri_;
    bool isInit_ = false;  // a connection was begun and Close has not yet run for it
    bool closing_ = false;  // a close task runs
    std::uint64_t openGeneration_ = 0;
    std::uint64_t closedGeneration_ = 0;  // Opens up to this one were closed
};

// Uses the given log, else the current Player's, else stderr. The pointer is not owned: the log
// has to live until the destructor has returned.
WebSocketClientCore::WebSocketClientCore(const WebSocketClientSettings& settings, platform::EngineLog* log)
    : connection_(std::make_shared<WebSocketConnection>(
          settings, log ? log : (platform::Player::HasCurrent() ? &platform::Player::Current().Log()
                                                                : &platform::StderrLog()))) {}

// Dropping the pointer alone would not stop the connection, since queued tasks may still hold it.
WebSocketClientCore::~WebSocketClientCore() { connection_->Shutdown(); }

WebSocketOpenEvent& WebSocketClientCore::OnOpen() { return connection_->onOpen; }
WebSocketMessageEvent& WebSocketClientCore::OnMessage() { return connection_->onMessage; }
WebSocketErrorEvent& WebSocketClientCore::OnError() { return connection_->onError; }
WebSocketCloseEvent& WebSocketClientCore::OnClose() { return connection_->onClose; }

void WebSocketClientCore::Info(std::string_view line) { connection_->Write(platform::LogLevel::Info, line); }

void WebSocketClientCore::SetUri(const std::string& url) { connection_->SetUri(url); }

void WebSocketClientCore::Open(const std::string& openMessage) {
    Info("WS Opening:" + openMessage);
    connection_->Open(openMessage);
}

bool WebSocketClientCore::Send(std::string_view text) {
    return connection_->Send(std::as_bytes(std::span(text.data(), text.size())), platform::WebSocketMessageType::Text);
}

bool WebSocketClientCore::Send(const std::uint8_t* bytes, std::int32_t count) {
    // A negative count would turn into a huge size in the cast below. Null is accepted with count
    // 0, which sends an empty binary message.
    if (count < 0 || (bytes == nullptr && count > 0))
        return false;
    return connection_->Send(std::as_bytes(std::span(bytes, static_cast<std::size_t>(count))),
                             platform::WebSocketMessageType::Binary);
}

void WebSocketClientCore::Close(std::uint16_t status, std::string_view description) {
    // Copies the description, because the close task reads it after this call has returned.
    connection_->Close(status, std::string(description));
}

std::optional<platform::WebSocketState> WebSocketClientCore::State() const { return connection_->State(); }

std::uint64_t WebSocketClientCore::DroppedSends() const { return connection_->DroppedSends(); }

}  // namespace Quorvel::Perf::detail
