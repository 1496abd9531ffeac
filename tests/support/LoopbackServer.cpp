/*
 * Answers HTTP requests from scripted handlers and keeps a record of each one. Serve runs on
 * httplib's worker threads: under one lock it stores the request and looks up a handler by method
 * and path, then runs the handler unlocked and writes out its response after an optional delay.
 * The test's thread adds routes and reads copies of the records through the same mutex. The
 * constructor returns once the accept loop runs; the destructor wakes delayed responses, then
 * stops the server and joins its thread.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for a negative char value, hence the casts.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (SameAscii(n, name)) {
            return v;
        }
    }
    return {};
}

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;

    // Guards routes, requests and stopping; handlers run on the server's
    // worker threads, the rest on the test's thread.
    mutable std::mutex mutex;
    std::condition_variable stopCv;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::vector<RecordedRequest> requests;

    void Serve(const httplib::Request& req, httplib::Response& res);
};

void LoopbackServer::Impl::Serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    const std::string& target = req.target;
    const std::size_t q = target.find('?');
    // For "/a?x=1" q is 2, giving path "/a" and query "x=1". Without a "?" q is npos and substr
    // keeps the whole target.
    rec.path = target.substr(0, q);
    rec.query = q == std::string::npos ? std::string() : target.substr(q + 1);
    // httplib keeps headers sorted by name; same-named ones stay in order.
    for (const auto& [name, value] : req.headers) {
        // httplib adds these four entries itself; the client did not send them.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
            name != "LOCAL_PORT") {
            rec.headers.emplace_back(name, value);
        }
    }
    rec.body = req.body;
    for (const auto& [name, file] : req.files)
        rec.form.push_back({file.name, file.filename, file.content_type, file.content});

    // The handler is copied out so that it runs without the mutex and may itself call Route or
    // Requests. The request is stored before it is answered, so a client holding its response can
    // rely on the record being there.
    Handler handler;
    {
        std::lock_guard lock(mutex);
        requests.push_back(rec);
        if (auto it = routes.find({rec.method, rec.path}); it != routes.end()) {
            handler = it->second;
        }
    }

    ScriptedResponse response;
    if (!handler) {
        response.status = 404;
        response.body = "no route";
        response.contentType = "text/plain";
    } else {
        try {
            response = handler(rec);
        } catch (const std::exception& e) {
            response = ScriptedResponse{500, e.what(), "text/plain", {}, {}};
        }
    }

    // Waiting on stopCv instead of sleeping lets the destructor cut a long delay short.
    if (response.delay.count() > 0) {
        std::unique_lock lock(mutex);
        stopCv.wait_for(lock, response.delay, [this] { return stopping; });
    }

    res.status = response.status;
    std::string contentType = response.contentType;
    for (const auto& [name, value] : response.headers) {
        // A scripted Content-Type replaces contentType instead of being added beside it; the last
        // one wins.
        if (SameAscii(name, "Content-Type")) {
            contentType = value;
        } else {
            res.set_header(name.c_str(), value);
        }
    }
    if (!response.chunked) {
        res.set_content(response.body, contentType.c_str());
        return;
    }
    // httplib calls the provider after Serve has returned, so the lambda must own the body.
    auto body = std::make_shared<std::string>(std::move(response.body));
    res.set_chunked_content_provider(
        contentType, [body](std::size_t offset, httplib::DataSink& sink) {
            // A body of 2500 bytes goes out as 1024, 1024 and 452; the call at offset 2500 then
            // ends the stream. An empty body ends at the first call.
            constexpr std::size_t kChunk = 1024;
            if (offset < body->size()) {
                sink.write(body->data() + offset, std::min(kChunk, body->size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
}

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.server.set_keep_alive_timeout(1);
    // Every path of every method httplib knows goes to Serve (the body has
    // been read by then, unlike in a pre-routing handler).
    const auto serve = [&impl](const httplib::Request& req, httplib::Response& res) {
        impl.Serve(req, res);
    };
    const char* any = ".*";
    impl.server.Get(any, serve)
        .Post(any, serve)
        .Put(any, serve)
        .Patch(any, serve)
        .Delete(any, serve)
        .Options(any, serve);
    // Binding here and not on the thread makes the port known early and lets a failure throw while
    // there is no thread to join.
    port_ = impl.server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    }
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!impl.server.is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    {
        // Set under the mutex, so that a Serve between testing stopping and going to sleep cannot
        // miss the notification.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopCv.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}

std::string LoopbackServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::Route(const std::string& method, const std::string& path,
                           ScriptedResponse response) {
    Route(method, path, [response](const RecordedRequest&) { return response; });
}

// Replaces an earlier handler for the same key; a request that already copied the old one finishes
// with it. The path must come without a query, since Serve looks up the part before "?".
void LoopbackServer::Route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::RouteSequence(const std::string& method, const std::string& path,
                                   std::vector<ScriptedResponse> responses) {
    // With no responses, size() - 1 below would wrap around.
    if (responses.empty()) {
        throw std::invalid_argument("RouteSequence needs at least one response");
    }
    struct Sequence {
        std::mutex mutex;
        std::vector<ScriptedResponse> responses;
        std::size_t next = 0;
    };
    // Serve copies the handler for each request, so the position must be shared or it would start
    // over. It has its own mutex because handlers run outside Impl's.
    auto seq = std::make_shared<Sequence>();
    seq->responses = std::move(responses);
    Route(method, path, [seq](const RecordedRequest&) {
        std::lock_guard lock(seq->mutex);
        // With three responses, successive calls get indexes 0, 1, 2, 2 and so on.
        const std::size_t i = std::min(seq->next, seq->responses.size() - 1);
        ++seq->next;
        return seq->responses[i];
    });
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedRequest> LoopbackServer::RequestsTo(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->requests) {
        if (r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

// Routes stay, and a sequence keeps its position.
void LoopbackServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

int LoopbackServer::UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("UnusedPort: socket failed");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system pick a free port, which getsockname reads back. The socket never
    // listens, and the port is not held after the return.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("UnusedPort: bind failed");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace testsupport
