/*
 * Accepts websocket clients on one io_context thread and records what they send, while a test
 * thread waits for events and issues actions. Each accepted socket becomes a Connection that goes
 * through Handshake into a loop of Read calls until End marks it as ended. The handlers write the
 * records under the mutex and mostly signal a condition variable, on which the WaitFor methods
 * test their counts. Actions such as SendText travel the other way: RunOnLatest posts them to the
 * server thread, which alone touches the streams while it runs, and blocks the caller until they
 * report completion.
 */
#include "tests/support/LoopbackWebSocketServer.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace testsupport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// State of one accepted client. Handshake moves raw into stream, so an empty stream means the
// handshake was not started and raw still owns the socket.
struct Connection {
    int id = 0;
    explicit Connection(tcp::socket s) : raw(std::move(s)) {}
    tcp::socket raw;  // NeverAnswerHandshake: the socket as accepted
    std::optional<ws::stream<beast::tcp_stream>> stream;
    // Serves the HTTP upgrade request first and the websocket messages afterwards.
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    bool stopReading = false;
    bool closeRecorded = false;
    bool ended = false;  // server thread only; mirrored into Impl::ended
};

}  // namespace

// Pending handlers hold a shared_ptr to this object, so it stays alive until they have run. It
// must therefore be created as a shared_ptr before Accept is called.
struct LoopbackWebSocketServer::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(Mode m) : mode(m), acceptor(io) {}

    Mode mode;
    asio::io_context io;
    tcp::acceptor acceptor;
    std::thread thread;
    int port = 0;

    // Server thread only.
    std::vector<std::shared_ptr<Connection>> connections;
    std::function<void(const WebSocketReceived&)> onMessage;  // set before clients connect

    mutable std::mutex mutex;  // guards the records below; server thread writes, test thread reads
    std::condition_variable changed;
    int accepted = 0;
    std::vector<std::string> targets;
    std::vector<WebSocketReceived> messages;
    std::vector<WebSocketCloseSeen> closes;
    std::vector<bool> ended;

    void Accept() {
        acceptor.async_accept([self = shared_from_this()](const error_code& ec, tcp::socket socket) {
            // Closing the acceptor ends up here; not accepting again lets io.run() return.
            if (ec)
                return;
            auto c = std::make_shared<Connection>(std::move(socket));
            {
                std::lock_guard lock(self->mutex);
                // Numbers start at 1, and ended grows under the same lock, so connection id has
                // its flag at index id - 1.
                c->id = ++self->accepted;
                self->ended.push_back(false);
            }
            self->changed.notify_all();
            self->connections.push_back(c);
            // In the other mode the socket stays open in raw and nothing is read from it, so such
            // a connection is not marked as ended.
            if (self->mode == Mode::Normal)
                self->Handshake(c);
            self->Accept();
        });
    }

    void Handshake(const std::shared_ptr<Connection>& c) {
        c->stream.emplace(std::move(c->raw));
        // The upgrade request is read here, and not by async_accept, so that its target can be
        // recorded even if the upgrade then fails.
        http::async_read(c->stream->next_layer(), c->buffer, c->request,
                         [self = shared_from_this(), c](const error_code& ec, std::size_t) {
                             if (ec)
                                 return self->End(c);
                             {
                                 std::lock_guard lock(self->mutex);
                                 self->targets.emplace_back(c->request.target());
                             }
                             c->stream->async_accept(c->request, [self, c](const error_code& ec2) {
                                 if (ec2)
                                     return self->End(c);
                                 // async_read appends to the buffer, so leftovers of the HTTP read
                                 // would end up in front of the first message.
                                 c->buffer.clear();
                                 self->Read(c);
                             });
                         });
    }

    // Reads one whole message, joined from its fragments, and starts the next read from its own
    // handler, so one read is pending at a time.
    void Read(const std::shared_ptr<Connection>& c) {
        c->stream->async_read(c->buffer, [self = shared_from_this(), c](const error_code& ec, std::size_t) {
            // The client's close frame arrived. Other errors, such as a lost TCP connection, end
            // the connection without a close record.
            if (ec == ws::error::closed) {
                self->RecordClose(c);
                return self->End(c);
            }
            if (ec)
                return self->End(c);
            WebSocketReceived m{c->id, c->stream->got_text(), beast::buffers_to_string(c->buffer.data())};
            c->buffer.consume(c->buffer.size());
            {
                std::lock_guard lock(self->mutex);
                self->messages.push_back(m);
            }
            self->changed.notify_all();
            // Runs after the mutex is released, so the handler may call Messages() and the other
            // getters.
            if (self->onMessage)
                self->onMessage(m);
            if (!c->stopReading)
                self->Read(c);
        });
    }

    // The client's close frame, once: the read or the server's own close
    // handshake may be the one that got it.
    void RecordClose(const std::shared_ptr<Connection>& c) {
        if (c->closeRecorded)
            return;
        c->closeRecorded = true;
        const auto& reason = c->stream->reason();
        {
            std::lock_guard lock(mutex);
            // A close frame without a status gives close_code::none, which is recorded as 1005,
            // the websocket protocol's code for "no status received".
            closes.push_back(WebSocketCloseSeen{
                c->id,
                reason.code == ws::close_code::none ? std::uint16_t{1005} : static_cast<std::uint16_t>(reason.code),
                std::string(reason.reason.data(), reason.reason.size())});
        }
        changed.notify_all();
    }

    // Can be reached from both the failing read and Close, hence the guard. Callers record a close
    // frame first, so a test that waited for the end finds it in Closes().
    void End(const std::shared_ptr<Connection>& c) {
        if (c->ended)
            return;
        c->ended = true;
        {
            std::lock_guard lock(mutex);
            ended[static_cast<std::size_t>(c->id - 1)] = true;
        }
        changed.notify_all();
    }

    // Runs `action(connection, done)` on the server thread for the latest
    // connection and waits until it called done.
    void RunOnLatest(std::function<void(const std::shared_ptr<Connection>&, std::function<void()>)> action) {
        // Shared, because after a time-out the caller is gone while the action may still complete
        // and set the value. An action must call done once: a second set_value would throw. Call
        // this from a thread other than the server's, which could not run the posted work while it
        // waits here.
        auto finished = std::make_shared<std::promise<void>>();
        auto future = finished->get_future();
        asio::post(io, [self = shared_from_this(), action = std::move(action), finished] {
            // Without a connection, or with one whose handshake was not started, the action is
            // skipped silently; tests should wait for the client first.
            if (self->connections.empty() || !self->connections.back()->stream) {
                finished->set_value();
                return;
            }
            action(self->connections.back(), [finished] { finished->set_value(); });
        });
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            throw std::runtime_error("websocket test server: action did not finish");
    }

    // Writes the fragments [offset, ...) of a text, then calls done.
    static void WriteFragments(const std::shared_ptr<Connection>& c, std::shared_ptr<std::string> text,
                               std::size_t offset, std::size_t frameBytes, std::function<void()> done) {
        // Ten bytes with frameBytes 4 go out as 4, 4 and 2, the last one at offset 8. An empty
        // text is one empty final frame. frameBytes must not be 0, or the offset would not
        // advance.
        const std::size_t n = std::min(frameBytes, text->size() - offset);
        const bool last = offset + n >= text->size();
        c->stream->async_write_some(last, asio::buffer(text->data() + offset, n),
                                    [c, text, offset, n, frameBytes, last, done](const error_code& ec, std::size_t) {
                                        // A write error also calls done, so the waiting sender
                                        // returns without learning of it.
                                        if (ec || last)
                                            return done();
                                        WriteFragments(c, text, offset + n, frameBytes, done);
                                    });
    }
};

LoopbackWebSocketServer::LoopbackWebSocketServer(Mode mode) : impl_(std::make_shared<Impl>(mode)) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Port 0 was bound, so the real port is read back. It is set before the thread starts and not
    // changed later, so Port() and Url() need no lock.
    impl_->port = impl_->acceptor.local_endpoint().port();
    // Must come before the thread starts: io.run() returns at once when it has no pending work.
    impl_->Accept();
    impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

LoopbackWebSocketServer::~LoopbackWebSocketServer() {
    // Sockets belong to the server thread, so they are closed there. Their pending operations then
    // fail, the handlers stop renewing them, and run() returns for the join below.
    asio::post(impl_->io, [impl = impl_] {
        error_code ignored;
        impl->acceptor.close(ignored);
        for (auto& c : impl->connections) {
            if (c->stream)
                beast::get_lowest_layer(*c->stream).socket().close(ignored);
            else
                c->raw.close(ignored);
        }
    });
    impl_->thread.join();
    impl_->connections.clear();
}

int LoopbackWebSocketServer::Port() const { return impl_->port; }

std::string LoopbackWebSocketServer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(impl_->port) + path;
}

// The handler is swapped on the server thread, so it cannot change during a message. Waiting keeps
// the captured references valid; it also means this must not be called from the server thread.
void LoopbackWebSocketServer::OnMessage(std::function<void(const WebSocketReceived&)> handler) {
    std::promise<void> done;
    asio::post(impl_->io, [&] {
        impl_->onMessage = std::move(handler);
        done.set_value();
    });
    done.get_future().wait();
}

// Counts connections accepted since the start, including those that have ended.
bool LoopbackWebSocketServer::WaitForConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->accepted >= count; });
}

bool LoopbackWebSocketServer::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->messages.size() >= count; });
}

bool LoopbackWebSocketServer::WaitForEnded(int connection, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        // The number may belong to a client not accepted yet, so the range is tested again at each
        // wake-up.
        return connection >= 1 && static_cast<std::size_t>(connection) <= impl_->ended.size() &&
               impl_->ended[static_cast<std::size_t>(connection - 1)];
    });
}

int LoopbackWebSocketServer::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

std::vector<std::string> LoopbackWebSocketServer::Targets() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->targets;
}

std::vector<WebSocketReceived> LoopbackWebSocketServer::Messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

std::vector<WebSocketCloseSeen> LoopbackWebSocketServer::Closes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closes;
}

bool LoopbackWebSocketServer::Ended(int connection) const {
    std::lock_guard lock(impl_->mutex);
    return connection >= 1 && static_cast<std::size_t>(connection) <= impl_->ended.size() &&
           impl_->ended[static_cast<std::size_t>(connection - 1)];
}

void LoopbackWebSocketServer::SendText(const std::string& text, std::size_t frameBytes) {
    impl_->RunOnLatest([text, frameBytes](const std::shared_ptr<Connection>& c, std::function<void()> done) {
        c->stream->text(true);
        // Beast may otherwise split a message into several frames by itself. The setting stays on
        // the stream for later writes.
        c->stream->auto_fragment(false);
        if (frameBytes == 0) {
            // The write does not copy the text, so the completion handler keeps it alive.
            auto keep = std::make_shared<std::string>(text);
            c->stream->async_write(asio::buffer(*keep), [done, keep](const error_code&, std::size_t) { done(); });
            return;
        }
        Impl::WriteFragments(c, std::make_shared<std::string>(text), 0, frameBytes, done);
    });
}

// Leaves auto_fragment as it is, so the number of frames is not fixed here unless an earlier
// SendText turned it off.
void LoopbackWebSocketServer::SendBinary(const std::string& bytes) {
    impl_->RunOnLatest([bytes](const std::shared_ptr<Connection>& c, std::function<void()> done) {
        auto keep = std::make_shared<std::string>(bytes);
        c->stream->binary(true);
        c->stream->async_write(asio::buffer(*keep), [done, keep](const error_code&, std::size_t) { done(); });
    });
}

void LoopbackWebSocketServer::Close(std::uint16_t code, const std::string& reason) {
    impl_->RunOnLatest([impl = impl_, code, reason](const std::shared_ptr<Connection>& c, std::function<void()> done) {
        // The pending read may receive the client's answer first; RecordClose and End tolerate
        // being called by both.
        c->stream->async_close(ws::close_reason(static_cast<ws::close_code>(code), reason),
                               [impl, c, done](const error_code& ec) {
                                   if (!ec)
                                       impl->RecordClose(c);
                                   impl->End(c);
                                   done();
                               });
    });
}

// Does not mark the end itself: the pending read fails and calls End, possibly after this returns,
// so use WaitForEnded.
void LoopbackWebSocketServer::Drop() {
    impl_->RunOnLatest([](const std::shared_ptr<Connection>& c, std::function<void()> done) {
        error_code ignored;
        beast::get_lowest_layer(*c->stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*c->stream).socket().close(ignored);
        done();
    });
}

void LoopbackWebSocketServer::StopReading() {
    impl_->RunOnLatest([](const std::shared_ptr<Connection>& c, std::function<void()> done) {
        // Tested after a message has been handled, so a read already pending still records one
        // more message. Once the loop has stopped, a lost connection goes unnoticed and Close is
        // what marks the end.
        c->stopReading = true;
        done();
    });
}

}  // namespace testsupport
