/*
 * Plays the server side of a profiling session over websocket and keeps a log of each connection.
 * One thread accepts; each accepted socket gets its own log entry, addressed by index, and its own
 * thread, which runs the handshake and then a read loop driven by a step variable. Logs,
 * descriptors and thread handles are shared under one mutex, while printing has a second one. Stop
 * relies on that bookkeeping: it shuts the sockets down to wake blocked calls, then joins the
 * threads.
 */
#include "devserver/LiveSessionServer.h"

#include <sys/socket.h>

#include <iostream>
#include <stdexcept>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Shared by pointer with the accept thread and the connection threads, which use this state and
// copies of the options instead of the LiveSessionServer object.
struct LiveSessionServer::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread acceptThread;
    // Set before any socket is shut down, so that a thread woken by Stop can tell this from a
    // network error.
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;  // guards the fields below; connection threads and callers
    std::vector<LiveSession> sessions;
    std::vector<int> openFds;  // sockets of running connections, for Stop
    std::vector<std::thread> connectionThreads;
    std::mutex printMutex;  // one printed line at a time
};

namespace {

// Steps only move forward: the first text leads from Hello to Streaming, the last expected record
// to Outcome, and the client's verdict to Closing. No message leaves Closing; the loop then ends
// when a read reports the close or an error.
enum class Step { Hello, Streaming, Outcome, Closing };

}  // namespace

LiveSessionServer::LiveSessionServer(LiveSessionOptions options)
    : options_(std::move(options)), impl_(std::make_shared<Impl>()) {}

// Harmless after an explicit Stop, which returns at once when there is no accept thread left to
// join.
LiveSessionServer::~LiveSessionServer() { Stop(); }

std::string LiveSessionServer::Url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/client"; }

std::vector<LiveSession> LiveSessionServer::Sessions() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions;
}

void LiveSessionServer::Start() {
    error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(options_.port));
    impl_->acceptor.open(endpoint.protocol(), ec);
    // Each call runs only if the one before succeeded, so ec still holds the first failure when it
    // is reported below.
    if (!ec)
        impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        impl_->acceptor.bind(endpoint, ec);
    if (!ec)
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("live session server: cannot listen on 127.0.0.1:" +
                                 std::to_string(options_.port) + ": " + ec.message());
    // Asked from the socket, because with options_.port 0 the system picks the number during bind.
    port_ = impl_->acceptor.local_endpoint().port();

    // The callback runs with printMutex held, on whichever thread prints, so a slow one delays the
    // lines of all connections.
    auto print = [impl = impl_, out = options_.out](const std::string& line) {
        std::lock_guard lock(impl->printMutex);
        if (out)
            out(line);
        else
            std::cout << line << std::endl;
    };
    const LiveSessionOptions options = options_;
    impl_->acceptThread = std::thread([impl = impl_, print, options] {
        for (;;) {
            tcp::socket socket(impl->io);
            error_code acceptError;
            impl->acceptor.accept(socket, acceptError);
            // Checked before the error: Stop makes accept fail, and the error branch alone would
            // loop again instead of ending the thread.
            if (impl->stopping.load())
                return;
            if (acceptError)
                continue;
            std::size_t index = 0;
            {
                // The log entry, descriptor and thread are registered under one lock, so the index
                // matches the entry just added. The new thread may start at once, but its first
                // update waits until this block is left.
                std::lock_guard lock(impl->mutex);
                index = impl->sessions.size();
                impl->sessions.emplace_back();
                impl->openFds.push_back(socket.native_handle());
                impl->connectionThreads.emplace_back([impl, print, options, index, s = std::move(socket)]() mutable {
                    // Looks the entry up by index each time, since a new connection can make the
                    // vector reallocate and leave a reference dangling. Entries are never removed,
                    // so the index stays valid. It takes the mutex itself and must not be called
                    // with it held.
                    auto update = [&](auto change) {
                        std::lock_guard lock(impl->mutex);
                        change(impl->sessions[index]);
                    };
                    const std::string tag = "[devserver] live #" + std::to_string(index + 1) + ": ";
                    try {
                        // Read before the move below, after which s no longer owns the socket.
                        const int fd = s.native_handle();
                        ws::stream<tcp::socket> stream(std::move(s));
                        // Forget the descriptor before the socket closes, so Stop never
                        // shuts down a number the system gave to another file.
                        struct ForgetFd {
                            Impl& impl;
                            int fd;
                            ~ForgetFd() {
                                // Locals are destroyed in reverse order, so this runs before
                                // stream closes the socket. Under the lock, Stop finds the
                                // descriptor either listed and still open, or gone from the list.
                                std::lock_guard lock(impl.mutex);
                                std::erase(impl.openFds, fd);
                            }
                        } forget{*impl, fd};
                        // A longer message makes the read fail and ends the connection; the
                        // default limit is 1,048,576 bytes.
                        stream.read_message_max(options.maxMessageBytes);
                        beast::flat_buffer buffer;
                        http::request<http::string_body> request;
                        // The HTTP request is read separately so that its target can be logged
                        // before accept answers the handshake. If the request is no websocket
                        // upgrade, accept throws, and the log keeps the target but no hello.
                        http::read(stream.next_layer(), buffer, request);
                        const std::string target(request.target());
                        update([&](LiveSession& l) { l.target = target; });
                        stream.accept(request);
                        print(tag + "connected (" + target + ")");
                        auto sendText = [&](const std::string& text) {
                            stream.text(true);
                            stream.write(asio::buffer(text));
                            print(tag + "sent " + text);
                        };
                        Step step = Step::Hello;
                        int records = 0;
                        for (;;) {
                            // A read appends to the buffer, so the previous message has to be
                            // dropped first or the two would run together.
                            buffer.consume(buffer.size());
                            error_code readError;
                            stream.read(buffer, readError);
                            // Beast reports this once the client's close frame has arrived, and
                            // answers that frame itself. Other errors, including the one caused by
                            // Stop, take the next branch and leave closeCode at 0.
                            if (readError == ws::error::closed) {
                                const int code = static_cast<int>(stream.reason().code);
                                update([&](LiveSession& l) { l.closeCode = code; });
                                print(tag + "closed by the client (" + std::to_string(code) + "), " +
                                      std::to_string(records) + " record(s)");
                                break;
                            }
                            if (readError) {
                                print(tag + "connection ended: " + readError.message());
                                break;
                            }
                            std::string data = beast::buffers_to_string(buffer.data());
                            if (!stream.got_text()) {
                                if (step == Step::Streaming) {
                                    ++records;
                                    update([&](LiveSession& l) {
                                        ++l.records;
                                        l.recordBytes.push_back(data);
                                    });
                                    // Compared after counting: with the default 6, the sixth
                                    // record triggers "up_report" and later ones fall into the
                                    // branch below. A setting of 0 never matches, because records
                                    // is at least 1 here.
                                    if (records == options.recordsBeforeReport) {
                                        print(tag + std::to_string(records) + " record(s) received");
                                        sendText("up_report");
                                        step = Step::Outcome;
                                    }
                                } else {
                                    update([&](LiveSession& l) {
                                        ++l.recordsAfterReport;
                                        l.recordBytes.push_back(data);
                                    });
                                    print(tag + "binary message outside the streaming step (" +
                                          std::to_string(data.size()) + " bytes)");
                                }
                                continue;
                            }
                            if (step == Step::Hello) {
                                update([&](LiveSession& l) { l.hello = data; });
                                print(tag + "hello " + data);
                                sendText("connect_success");
                                step = Step::Streaming;
                                continue;
                            }
                            update([&](LiveSession& l) { l.texts.push_back(data); });
                            print(tag + "text " + data);
                            // The verdict counts only after "up_report" was sent; the same text
                            // during streaming is logged in texts and changes nothing.
                            if (step == Step::Outcome && (data == "up_report_success" || data == "up_report_fail")) {
                                update([&](LiveSession& l) { l.outcome = data; });
                                sendText("close");
                                update([&](LiveSession& l) { l.sentClose = true; });
                                step = Step::Closing;
                            }
                        }
                    } catch (const std::exception& e) {
                        // Handshake calls and writes throw when Stop shuts the socket down, which
                        // is expected and therefore not printed.
                        if (!impl->stopping.load())
                            print(tag + "connection failed: " + e.what());
                    }
                    // Reached after a normal end and after an exception alike. The stream is
                    // already destroyed, so a log marked ended belongs to a closed socket.
                    update([&](LiveSession& l) { l.ended = true; });
                });
            }
        }
    });
}

void LiveSessionServer::Stop() {
    if (!impl_->acceptThread.joinable())
        return;
    impl_->stopping.store(true);
    ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
    // Joined before the lists are read: from here on no new connection can be added that the steps
    // below would miss.
    impl_->acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(impl_->mutex);
        // Wakes threads blocked in a read or write; the descriptors themselves are closed by their
        // streams.
        for (int fd : impl_->openFds) ::shutdown(fd, SHUT_RDWR);
        threads = std::move(impl_->connectionThreads);
    }
    // Joined outside the lock, because the ending threads need the mutex to forget their
    // descriptor and mark their log; joining under it would deadlock.
    for (auto& t : threads) t.join();
    error_code ignored;
    impl_->acceptor.close(ignored);
}

}  // namespace devserver
