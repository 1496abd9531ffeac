/*
 * Runs HTTP exchanges through libcurl's multi interface on a single network thread per Impl and
 * answers them through completions. SendAsync turns a request into a Pending, and Queue stores it
 * and starts the thread on first use. Run then takes the queue in batches, Start hands each
 * exchange to libcurl, and End converts the result, calls the completion and recycles the handle.
 * The mutex guards the queue and settings, while the active and idle handles belong to the network
 * thread alone. SendShared and RunInBackground feed the same loop in an Impl shared by the
 * process.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "platform/base/Text.h"
#include "platform/net/BackgroundWork.h"
#include "platform/net/InFlightRequests.h"
#include "platform/net/detail/CurlExchange.h"
#include "platform/net/detail/SharedNetwork.h"

namespace platform {

const char* ToString(HttpError e) {
    switch (e) {
        case HttpError::None:
            return "None";
        case HttpError::InvalidRequest:
            return "InvalidRequest";
        case HttpError::UnsupportedScheme:
            return "UnsupportedScheme";
        case HttpError::ConnectFailed:
            return "ConnectFailed";
        case HttpError::Dns:
            return "Dns";
        case HttpError::Tls:
            return "Tls";
        case HttpError::TimedOut:
            return "TimedOut";
        case HttpError::ResponseTooLarge:
            return "ResponseTooLarge";
        case HttpError::Cancelled:
            return "Cancelled";
        case HttpError::ConnectionLost:
            return "ConnectionLost";
    }
    return "Unknown";
}

// --- HttpCancellation

struct HttpCancellation::State {
    // Atomic so that IsCancelled() can read it without the mutex; it is set only with the mutex
    // held.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards the two below; any thread
    // Ids start at 1, which leaves 0 to mean that no wake is registered.
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakes;
};

HttpCancellation::HttpCancellation() : state_(std::make_shared<State>()) {}

void HttpCancellation::Cancel() {
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakes;
    {
        std::lock_guard lock(state_->mutex);
        // exchange() returns the previous value, so a second Cancel() leaves here and no wake runs
        // twice.
        if (state_->cancelled.exchange(true)) {
            return;
        }
        wakes.swap(state_->wakes);
    }
    // The wakes run without the lock, so one may call OnCancel() or RemoveOnCancel() without
    // deadlock. A wake already swapped out can still run after its id was removed.
    for (auto& [id, wake] : wakes) {
        wake();
    }
}

bool HttpCancellation::IsCancelled() const {
    return state_->cancelled.load();
}

std::uint64_t HttpCancellation::OnCancel(std::function<void()> wake) const {
    {
        // Cancel() sets the flag under this same mutex, so a wake is either in the list before the
        // swap or sees the flag here; no cancellation slips between.
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled.load()) {
            const std::uint64_t id = state_->nextId++;
            state_->wakes.emplace_back(id, std::move(wake));
            return id;
        }
    }
    wake();
    return 0;
}

void HttpCancellation::RemoveOnCancel(std::uint64_t id) const {
    std::function<void()> removed;  // freed after the lock is released
    std::lock_guard lock(state_->mutex);
    auto& wakes = state_->wakes;
    const auto it =
        std::find_if(wakes.begin(), wakes.end(), [id](auto& w) { return w.first == id; });
    // The id may be gone already, because Cancel() empties the list; that is not an error.
    if (it != wakes.end()) {
        removed = std::move(it->second);
        wakes.erase(it);
    }
}

// --- HttpResponse

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsIgnoreCaseAscii(n, name)) {
            return v;
        }
    }
    return std::nullopt;
}

// --- HttpClient

namespace {

constexpr long kMaxHostConnections = 6;
// Finished easy handles kept for reuse (reset, so no option carries over).
constexpr std::size_t kMaxIdleHandles = 8;

// One request from SendAsync to its completion.
struct Pending {
    detail::ExchangeSpec spec;
    HttpClient::Completion done;
    detail::OutcomeCompletion raw;  // instead of `done`: the exchange's own outcome
    std::function<void()> task;     // instead of an exchange: work run on the network thread
    HttpCancellation cancel;
    std::optional<HttpResponse> rejected;  // failed before sending
    std::unique_ptr<detail::CurlExchange> exchange;
    // Stays 0 until Start() registers a wake, and the delivery methods then have nothing to
    // remove.
    std::uint64_t wakeId = 0;
    InFlightRequests::Ticket inFlight;  // until the completion returned
};

HttpResponse Failure(HttpError error, std::string message) {
    HttpResponse r;
    r.error = error;
    r.errorMessage = std::move(message);
    return r;
}

HttpResponse ResponseOf(detail::ExchangeOutcome o) {
    // A cancellation gets a fixed text; for other errors the exchange's detail is preferred, with
    // its general message used when the detail is empty.
    if (o.error != HttpError::None) {
        return Failure(o.error, o.error == HttpError::Cancelled ? "Request cancelled"
                                : o.detail.empty()              ? std::move(o.message)
                                                                : std::move(o.detail));
    }
    // Without an error but also without a status there is nothing to report as a response, so
    // error None implies a positive status code here.
    if (o.status <= 0) {
        return Failure(HttpError::ConnectionLost, "No response");
    }
    HttpResponse r;
    r.statusCode = o.status;
    r.reasonPhrase = detail::ReasonPhraseOf(o.statusLine);
    r.headers = std::move(o.headers);
    r.body = std::move(o.body);
    return r;
}

}  // namespace

// Shared ownership lets the thread keep the Impl alive after its HttpClient is gone, while
// cancellation wakes hold only weak pointers.
struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
    mutable std::mutex mutex;  // guards the fields up to `worker`; any thread
    std::deque<std::unique_ptr<Pending>> incoming;
    std::size_t inFlight = 0;
    bool stopping = false;
    bool exited = false;
    HeaderList defaults;
    std::chrono::milliseconds timeout = kDefaultTimeout;
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
    long maxHostConnections = kMaxHostConnections;  // 0: no limit
    CURLM* multi = nullptr;  // made with the worker, freed with the Impl
    std::thread worker;

    std::map<CURL*, std::unique_ptr<Pending>> active;  // network thread only
    std::vector<CURL*> idle;  // network thread only: finished handles, reset, for the next requests

    // The thread's own shared_ptr rules out running this during Run(). After a detach it may run
    // on that very thread.
    ~Impl() {
        for (CURL* easy : idle) {
            curl_easy_cleanup(easy);
        }
        if (multi) {
            curl_multi_cleanup(multi);
        }
    }

    void Wake() {
        if (multi) {
            curl_multi_wakeup(multi);
        }
    }

    void Queue(std::unique_ptr<Pending> p) {
        {
            std::lock_guard lock(mutex);
            // Tests exited and not stopping: a request sent from a completion during shutdown is
            // still queued, and the loop answers it as cancelled.
            if (!exited) {
                ++inFlight;
                // The thread starts with the first request. Its first step is to take the mutex
                // held here, so it cannot look at the queue before that request is in it.
                if (!multi) {
                    multi = curl_multi_init();
                    if (!multi) {
                        throw std::runtime_error("Cannot create a libcurl handle");
                    }
                    // Further requests to a host wait for a connection to reuse.
                    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, maxHostConnections);
                    worker = std::thread([self = shared_from_this()] { self->Run(); });
                }
                incoming.push_back(std::move(p));
                // If the thread is not polling yet, the wakeup makes its next poll return at once,
                // so an item added after the batch was taken does not wait out the poll.
                curl_multi_wakeup(multi);
                return;
            }
        }
        // Sent from a completion after the client went away: the thread is
        // gone, so this one answers.
        Deliver(*p, Failure(HttpError::Cancelled, "HTTP client shut down"), false);
    }

    // Network thread.
    void Deliver(Pending& p, HttpResponse response, bool counted = true) {
        // Removed before the completion runs, so that a later Cancel() no longer wakes the client
        // for this request.
        if (p.wakeId != 0) {
            p.cancel.RemoveOnCancel(p.wakeId);
        }
        // Only the answer Queue() gives itself is uncounted; decrementing for it would wrap the
        // unsigned counter. The count falls before the completion runs, so a completion that reads
        // InFlight() does not see its own request.
        if (counted) {
            std::lock_guard lock(mutex);
            --inFlight;
        }
        try {
            // A task ignores the response, so one still queued at shutdown runs all the same.
            if (p.task) {
                p.task();
            } else if (p.raw) {
                // Used when no exchange produced an outcome, so error and message are all there is
                // to pass on.
                detail::ExchangeOutcome outcome;
                outcome.error = response.error;
                outcome.message = std::move(response.errorMessage);
                p.raw(std::move(outcome));
            } else {
                p.done(std::move(response));
            }
        } catch (...) {
            // The completion's own failure stays on this thread.
        }
        // Placed after the try block so that a throwing completion still gives its ticket back.
        p.inFlight.Release();
    }

    // Network thread: the raw completion of a finished exchange.
    void DeliverOutcome(Pending& p, detail::ExchangeOutcome outcome) {
        if (p.wakeId != 0) {
            p.cancel.RemoveOnCancel(p.wakeId);
        }
        {
            std::lock_guard lock(mutex);
            --inFlight;
        }
        try {
            // Unlike Deliver(), this hands over the exchange's outcome unconverted, without going
            // through ResponseOf().
            p.raw(std::move(outcome));
        } catch (...) {
            // The completion's own failure stays on this thread.
        }
        p.inFlight.Release();
    }

    void Start(std::unique_ptr<Pending> p) {
        if (p->task) {
            Deliver(*p, {});
            return;
        }
        // Tested before the cancellation, so an invalid request reports its own error even when it
        // was cancelled as well.
        if (p->rejected) {
            Deliver(*p, std::move(*p->rejected));
            return;
        }
        if (p->cancel.IsCancelled()) {
            Deliver(*p, Failure(HttpError::Cancelled, "Request cancelled"));
            return;
        }
        try {
            // The copy shares its state with the caller's flag, so the exchange sees a later
            // Cancel() without reaching into the Pending.
            HttpCancellation cancel = p->cancel;
            CURL* recycled = nullptr;
            if (!idle.empty()) {
                recycled = idle.back();
                idle.pop_back();
            }
            p->exchange = std::make_unique<detail::CurlExchange>(
                std::move(p->spec), [cancel] { return cancel.IsCancelled(); }, recycled);
        } catch (const std::exception& e) {
            Deliver(*p, Failure(HttpError::InvalidRequest, e.what()));
            return;
        }
        auto* easy = static_cast<CURL*>(p->exchange->Handle());
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            Deliver(*p, Failure(HttpError::InvalidRequest, "Cannot start the transfer"));
            return;
        }
        // The weak pointer keeps a long-lived cancellation from holding the Impl. If Cancel() came
        // after the check above, the wake runs at once and the id is 0; the scan in Run() then
        // finds the request in active.
        p->wakeId = p->cancel.OnCancel([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->Wake();
            }
        });
        active.emplace(easy, std::move(p));
    }

    // Ends one running exchange with libcurl's result, or as stopped. The
    // handle is detached and freed after the completion ran, so that the
    // answer does not wait for libcurl's clean-up.
    void End(CURL* easy, CURLcode rc, bool stopped, const char* stopText = nullptr) {
        // Taking the node out makes this function the owner of the Pending until it returns. A
        // handle that is not in the map is ignored, so an exchange cannot be ended twice.
        auto node = active.extract(easy);
        if (node.empty()) {
            return;
        }
        Pending& p = *node.mapped();
        if (p.raw) {
            DeliverOutcome(p, p.exchange->Finish(rc, stopped));
        } else {
            HttpResponse response = ResponseOf(p.exchange->Finish(rc, stopped));
            if (stopText) {
                response.errorMessage = stopText;
            }
            Deliver(p, std::move(response));
        }
        // libcurl requires the handle to leave the multi handle before it is reused or freed.
        curl_multi_remove_handle(multi, easy);
        // With 8 handles already idle, a further one is not released for reuse and stays with its
        // exchange, which is destroyed next.
        if (idle.size() < kMaxIdleHandles) {
            idle.push_back(static_cast<CURL*>(p.exchange->ReleaseHandle()));
        }
        p.exchange.reset();
    }

    void Run() {
        for (;;) {
            std::deque<std::unique_ptr<Pending>> batch;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                // The decision to exit and the exited flag share one lock with Queue(), so a late
                // request is either seen here or answered by its sender's thread, never left in
                // the queue.
                if (stopping && incoming.empty() && active.empty()) {
                    exited = true;
                    return;
                }
                // Swapping keeps the lock short; completions run later without it and may call
                // SendAsync(), which takes the same mutex.
                batch.swap(incoming);
                stop = stopping;
            }
            if (stop) {
                for (auto& p : batch) {
                    Deliver(*p, Failure(HttpError::Cancelled, "HTTP client shut down"));
                }
                // Starts from begin() each time because End() removes the entry. The stopped
                // argument marks these exchanges as ended early, although the code passed is
                // CURLE_OK.
                while (!active.empty()) {
                    End(active.begin()->first, CURLE_OK, true, "HTTP client shut down");
                }
                // Completions may have queued new requests, so the loop goes round until a pass
                // finds both queues empty.
                continue;
            }
            for (auto& p : batch) {
                Start(std::move(p));
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    // Handle and result are passed by value because removing the handle in End()
                    // invalidates msg.
                    End(msg->easy_handle, msg->data.result, false);
                }
            }
            // Collected first, since End() erases from active and would invalidate the iterator of
            // the loop below.
            std::vector<CURL*> cancelled;
            for (auto& [easy, p] : active) {
                if (p->cancel.IsCancelled()) {
                    cancelled.push_back(easy);
                }
            }
            for (CURL* easy : cancelled) {
                End(easy, CURLE_OK, true);
            }
            // Sleeps until there is socket activity, a libcurl timer is due or a wakeup arrives,
            // and for at most 1000 ms.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
};

HttpClient::HttpClient() : impl_(std::make_shared<Impl>()) {
    detail::EnsureCurlGlobal();
}

HttpClient::~HttpClient() {
    std::thread worker;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        // Moved out because the Impl can be destroyed on its own thread, and destroying a
        // std::thread that is still joinable terminates the process.
        worker = std::move(impl_->worker);
        impl_->Wake();
    }
    // No request was ever sent, so there is no thread to wait for.
    if (!worker.joinable()) {
        return;
    }
    // A thread cannot join itself. The detached loop still owns the Impl and cancels what is left.
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();  // destroyed from a completion: the loop ends on its own
    } else {
        worker.join();
    }
}

void HttpClient::SetTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(impl_->mutex);
    // A negative value becomes 0, which means no limit.
    impl_->timeout = std::max(timeout, std::chrono::milliseconds{0});
}

std::chrono::milliseconds HttpClient::Timeout() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->timeout;
}

void HttpClient::SetMaxResponseBytes(std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxResponseBytes = bytes;
}

std::size_t HttpClient::MaxResponseBytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maxResponseBytes;
}

void HttpClient::SetDefaultHeader(const std::string& name, const std::string& value) {
    if (!detail::IsValidHeader(name, value)) {
        throw std::invalid_argument("Invalid header: " + name);
    }
    std::lock_guard lock(impl_->mutex);
    for (auto& [n, v] : impl_->defaults) {
        if (EqualsIgnoreCaseAscii(n, name)) {
            // Only the value changes: after setting "Accept", setting "ACCEPT" keeps the first
            // spelling and its position.
            v = value;
            return;
        }
    }
    impl_->defaults.emplace_back(name, value);
}

bool HttpClient::RemoveDefaultHeader(const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    return std::erase_if(impl_->defaults,
                         [&](auto& h) { return EqualsIgnoreCaseAscii(h.first, name); }) > 0;
}

HeaderList HttpClient::DefaultHeaders() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->defaults;
}

std::size_t HttpClient::InFlight() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->inFlight;
}

void HttpClient::SendAsync(HttpRequest request, Completion done, HttpCancellation cancel) {
    auto p = std::make_unique<Pending>();
    p->inFlight = InFlightRequests::Begin();
    p->done = std::move(done);
    p->cancel = std::move(cancel);
    HeaderList headers;
    std::chrono::milliseconds timeout{0};
    {
        // Settings are copied in one step, so setters called later do not affect this request.
        std::lock_guard lock(impl_->mutex);
        headers = impl_->defaults;
        timeout = impl_->timeout;
        p->spec.maxResponseBytes = impl_->maxResponseBytes;
    }
    // With a client limit of 15000 ms, a request asking for 5000 gets 5000 and one asking for
    // 20000 gets 15000. With a client limit of 0, the 20000 applies.
    if (request.timeout.count() > 0 && (timeout.count() == 0 || request.timeout < timeout)) {
        timeout = request.timeout;
    }
    for (auto& [name, value] : request.headers) {
        // Only the first invalid header is reported, and the check must come before name and value
        // are moved below.
        if (!p->rejected && !detail::IsValidHeader(name, value)) {
            p->rejected = Failure(HttpError::InvalidRequest, "Invalid header: " + name);
        }
        // The search also covers headers added by earlier turns of this loop, so a name repeated
        // within the request keeps its last value: "X-A: 1" followed by "x-a: 2" sends "X-A: 2".
        const auto same = std::find_if(headers.begin(), headers.end(), [&](auto& h) {
            return EqualsIgnoreCaseAscii(h.first, name);
        });
        if (same != headers.end()) {
            same->second = std::move(value);
        } else {
            headers.emplace_back(std::move(name), std::move(value));
        }
    }
    // Has to be read before the URL is moved into the spec.
    const std::string scheme = detail::SchemeOf(request.url);
    if (p->rejected) {
        // an invalid header
    } else if (!detail::IsHttpToken(request.method)) {
        p->rejected = Failure(HttpError::InvalidRequest, "Invalid method: " + request.method);
    } else if (scheme != "http" && scheme != "https") {
        p->rejected = Failure(HttpError::UnsupportedScheme, "Unsupported protocol");
    }
    p->spec.url = std::move(request.url);
    p->spec.method = std::move(request.method);
    p->spec.headers = std::move(headers);
    // Tells an empty body from no body, since both leave spec.body empty.
    p->spec.hasBody = request.body.has_value();
    p->spec.body = std::move(request.body).value_or(std::string());
    p->spec.timeoutMs = timeout.count();
    impl_->Queue(std::move(p));
}

}  // namespace platform

namespace platform::detail {
namespace {

// The network thread of every WebRequest in this process: made on first use
// and never stopped; a forked child makes its own (the parent's thread is
// not in it). No limit of connections per host, as each request had its
// own connections before.
std::shared_ptr<HttpClient::Impl> SharedImpl() {
    static std::mutex mutex;  // guards the two below; any thread
    static std::shared_ptr<HttpClient::Impl>* shared = nullptr;
    static pid_t owner = 0;
    std::lock_guard lock(mutex);
    // A process id that differs from owner means this is a forked child; it makes a new Impl and
    // leaves the inherited one untouched.
    if (!shared || owner != ::getpid()) {
        EnsureCurlGlobal();
        // Left alive at exit: its thread may still run while statics go away.
        shared = new std::shared_ptr<HttpClient::Impl>(std::make_shared<HttpClient::Impl>());
        (*shared)->timeout = std::chrono::milliseconds{0};
        (*shared)->maxHostConnections = 0;
        owner = ::getpid();
    }
    return *shared;
}

}  // namespace

// The spec goes out as given: client defaults, header checks and the time-out merging of
// SendAsync() do not apply here.
void SendShared(ExchangeSpec spec, OutcomeCompletion done, HttpCancellation cancel) {
    auto p = std::make_unique<Pending>();  // counted in flight by its WebRequest
    p->spec = std::move(spec);
    p->raw = std::move(done);
    p->cancel = std::move(cancel);
    SharedImpl()->Queue(std::move(p));
}

}  // namespace platform::detail

namespace platform {

void RunInBackground(std::function<void()> task) {
    auto p = std::make_unique<Pending>();
    // With task set, Start() and Deliver() never look at the spec or the empty completions.
    p->task = std::move(task);
    detail::SharedImpl()->Queue(std::move(p));
}

}  // namespace platform
