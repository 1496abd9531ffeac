// One signed POST round trip through the whole SDK path (request object,
// envelope, the Linux HttpManager4Engine, a loopback server, decode,
// answer on the main thread at the next frame) against a bare libcurl POST
// of the same body and headers to the same server, and the HTTP client
// alone between the two. Wall time per round trip. Every path keeps one
// connection to the server for the whole run. scripts/bench.sh prints the
// ratios of paired rounds (SDK / bare, HttpClient / bare).
//
// Best case (BM_SdkSignedPostRoundTrip): while it waits, the main thread
// runs frames back to back, as a game's busy main thread does (yielding
// between frames): the answer is drained at the first frame after it was
// posted. Its "sdk_cpu_us" counter is the main thread's CPU spent in the
// SDK (the Send call and the frame that delivered the answer), not in the
// empty frames of the wait. BM_SdkSignedPostRoundTrip60fps is what a game
// at 60 fps sees: the answer at the next frame after it arrived.
#include "bench/BenchFolder.h"
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>

#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Player.h"
#include "platform/net/HttpClient.h"
#include "sdk/core/AndroidPlatformNetwork.h"
#include "sdk/core/ZeltoSdk.h"

namespace {

namespace Sdk = Quorvel::Sdk::Core;

constexpr const char* kPath = "/v1/pay/create_order";
constexpr const char* kAnswer = R"({"order_id":"o-20260101-0001","amount":100,"currency":"CNY"})";

struct OrderResult {
    std::string orderId;
    int amount = 0;
};
void from_json(const platform::Json& j, OrderResult& r) {
    Sdk::ReadMember(j, "order_id", r.orderId);
    Sdk::ReadMember(j, "amount", r.amount);
}

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

class PostCreateOrder final : public Sdk::ZeltoRequestAbstract<OrderResult> {
public:
    PostCreateOrder() {
        parameters_->Set("product_id", "gem_pack_100");
        parameters_->Set("amount", 100);
        parameters_->Set("currency", "CNY");
        parameters_->Set("sandbox", false);
    }
    std::string Method() const override { return "post"; }
    std::string Path() const override { return "/pay/create_order"; }
    std::shared_ptr<Sdk::ZeltoParameters> Parameters() override { return parameters_; }
    bool AppID() const override { return true; }
    bool Signature() const override { return true; }

private:
    std::shared_ptr<Sdk::ZeltoParameters> parameters_ = std::make_shared<Sdk::ZeltoParameters>();
};


// The loopback server of every path: answers the order and keeps the last
// order request. TCP_NODELAY, so that no Nagle wait enters the figures; no
// limit on the requests of one kept-alive connection (cpp-httplib closes
// every fifth by default, which would add a connect to one round trip in
// five).
class BenchServer {
public:
    struct Sample {
        httplib::Headers headers;
        std::string body;
    };

    BenchServer() {
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
        server_.Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                last_ = {req.headers, req.body};
                // The server's own entries, not sent by the client.
                for (const char* name :
                     {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
                    last_.headers.erase(name);
                }
            }
            res.set_content(kAnswer, "application/json");
        });
        server_.Get("/v2/app/init_info", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~BenchServer() {
        server_.stop();
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    Sample Last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;  // last_: server threads write, the bench reads
    Sample last_;
};

// A player on the real clock with the Linux Android side and the SDK
// started against a loopback server.
class SdkBench {
public:
    SdkBench() : player_(Options()) {
        host::android::RegisterCoreClasses();
        Sdk::RegisterCoreModules();
        Sdk::ServiceApiSettings::SetDevelopLocal(server_.BaseUrl(), "");
        auto configuration =
            std::make_shared<Sdk::ZeltoConfiguration>("bench-app", Sdk::ServiceTarget::Mainland);
        configuration->Environment = Sdk::ServiceEnvironment::DevelopLocal;
        Sdk::ZeltoInitializer::Start(configuration);
        Sdk::ZeltoInitializer::SetDebugLog(false);
        player_.RunUntil([] { return false; }, 200, 1);  // the start-up fetch
    }

    struct Trip {
        bool ok = false;
        double sdkCpuUs = 0;  // Send and the frame that delivered the answer
        double wallUs = 0;    // from Send to the answer
    };

    // One round trip. Between frames the main thread yields (spacingUs 0)
    // or sleeps until the next frame of a loop spaced spacingUs apart.
    Trip RoundTrip(int spacingUs = 0) {
        Trip trip;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        double cpu = ThreadCpuUs();
        Sdk::NetworkService::Main()->Send<OrderResult>(
            std::make_shared<PostCreateOrder>(),
            Sdk::ResultCallable<OrderResult>(
                [&](const OrderResult& result) {
                    trip.ok = result.amount == 100;
                    done = true;
                },
                [&](const Sdk::ServiceError&) { done = true; }));
        trip.sdkCpuUs = ThreadCpuUs() - cpu;
        auto next = start;
        while (!done) {
            if (spacingUs == 0) {
                std::this_thread::yield();
            } else {
                next += std::chrono::microseconds(spacingUs);
                std::this_thread::sleep_until(next);
            }
            cpu = ThreadCpuUs();
            player_.RunFrame(0);
            if (done) {
                trip.sdkCpuUs += ThreadCpuUs() - cpu;
            }
        }
        trip.wallUs =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        return trip;
    }

    BenchServer& Server() { return server_; }

private:
    platform::PlayerOptions Options() {
        platform::PlayerOptions options;
        options.dataFolder = folder_.Path() / "data";
        options.assetsFolder = folder_.Path() / "assets";
        return options;
    }

    BenchFolder folder_;
    BenchServer server_;  // outlives the player's pending exchanges
    platform::Player player_;
};

void BM_SdkSignedPostRoundTrip(benchmark::State& state) {
    SdkBench bench;
    double sdkCpuUs = 0;
    for (auto _ : state) {
        const SdkBench::Trip trip = bench.RoundTrip();
        if (!trip.ok) {
            state.SkipWithError("the SDK round trip failed");
            break;
        }
        sdkCpuUs += trip.sdkCpuUs;
    }
    state.counters["sdk_cpu_us"] = benchmark::Counter(sdkCpuUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SdkSignedPostRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SdkSignedPostRoundTrip60fps(benchmark::State& state) {
    SdkBench bench;
    double sdkCpuUs = 0;
    for (auto _ : state) {
        const SdkBench::Trip trip = bench.RoundTrip(16667);
        if (!trip.ok) {
            state.SkipWithError("the SDK round trip failed");
            break;
        }
        sdkCpuUs += trip.sdkCpuUs;
        state.SetIterationTime(trip.wallUs / 1e6);
    }
    state.counters["sdk_cpu_us"] = benchmark::Counter(sdkCpuUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SdkSignedPostRoundTrip60fps)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// What the SDK sent, for the other paths: every header but the two libcurl
// sets from the URL and the body.
platform::HeaderList SentHeaders(const BenchServer::Sample& sample) {
    platform::HeaderList headers;
    for (const auto& [name, value] : sample.headers) {
        if (name != "Host" && name != "Content-Length") {
            headers.emplace_back(name, value);
        }
    }
    return headers;
}

// The same body and headers as the SDK sent, posted with one reused easy
// handle (the SDK's client keeps its connection too). Fails when the server
// did not receive exactly the SDK's request.
void BM_BareCurlPostRoundTrip(benchmark::State& state) {
    SdkBench bench;  // the same server, and a sample of the SDK's request
    if (!bench.RoundTrip().ok) {
        state.SkipWithError("the SDK round trip failed");
        return;
    }
    const BenchServer::Sample sample = bench.Server().Last();
    const std::string url = bench.Server().BaseUrl() + kPath;

    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : SentHeaders(sample)) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    std::string response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sample.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(sample.body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        response.clear();
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
            response != kAnswer) {
            state.SkipWithError("the bare POST failed");
            break;
        }
    }
    const BenchServer::Sample bare = bench.Server().Last();
    if (bare.headers != sample.headers || bare.body != sample.body) {
        state.SkipWithError("the bare POST differs from the SDK's request");
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_BareCurlPostRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The SDK's request through platform::HttpClient alone (the Android side's
// client, without envelope, bridge or main thread): the caller waits for
// the completion on the network thread as the main thread waits above, so
// only the hop to the network thread is added to the bare path.
void BM_HttpClientPostRoundTrip(benchmark::State& state) {
    SdkBench bench;
    if (!bench.RoundTrip().ok) {
        state.SkipWithError("the SDK round trip failed");
        return;
    }
    const BenchServer::Sample sample = bench.Server().Last();
    platform::HttpClient client;
    platform::HttpRequest request;
    request.method = "POST";
    request.url = bench.Server().BaseUrl() + kPath;
    request.headers = SentHeaders(sample);
    request.body = sample.body;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        bool ok = false;
        client.SendAsync(request, [&](platform::HttpResponse response) {
            ok = response.statusCode == 200 && response.body == kAnswer;
            done.store(true, std::memory_order_release);
        });
        while (!done.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        if (!ok) {
            state.SkipWithError("the HTTP client POST failed");
            break;
        }
    }
    const BenchServer::Sample sent = bench.Server().Last();
    if (sent.headers != sample.headers || sent.body != sample.body) {
        state.SkipWithError("the HTTP client POST differs from the SDK's request");
    }
}
BENCHMARK(BM_HttpClientPostRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The SDK's own share: the same request through the transport with an
// Android side that answers at once inside SendRequest (no network, no
// thread): envelope, signature, bridge calls, response and body decoding.
class InlineHttpService final : public platform::android::AndroidInstance {
public:
    InlineHttpService() : AndroidInstance(Sdk::kHttpManager4EngineClass) {
        On("SendRequest", [](const std::string& envelope,
                             std::shared_ptr<platform::android::AndroidProxy> callback) {
            benchmark::DoNotOptimize(envelope.data());
            static const std::string answer = platform::OrderedJson{
                {"statusCode", 200},
                {"headers", R"({"Content-Length":"60","Content-Type":"application/json"})"},
                {"body", kAnswer}}.dump();
            platform::android::InvokeChecked(*callback, "InvokeSuccessHandler",
                                             {platform::android::AndroidValue(answer)});
        });
    }
};

void BM_SdkPathWithoutNetwork(benchmark::State& state) {
    SdkBench bench;  // the modules the transport reads
    platform::android::AndroidClassRegistry::Instance().RegisterFactory(
        Sdk::kHttpManager4EngineClass, [] { return std::make_shared<InlineHttpService>(); });
    auto transport = std::make_shared<Sdk::AndroidPlatformNetwork>();
    transport->Init();
    host::android::RegisterCoreClasses();  // the real service again for later benchmarks
    for (auto _ : state) {
        int amount = 0;
        transport->Send(std::make_shared<PostCreateOrder>(),
                        Sdk::ErasedResultCallable(Sdk::ResultCallable<OrderResult>(
                            [&](const OrderResult& result) { amount = result.amount; })));
        if (amount != 100) {
            state.SkipWithError("the inline round trip failed");
            break;
        }
    }
}
BENCHMARK(BM_SdkPathWithoutNetwork)->Unit(benchmark::kMicrosecond);

}  // namespace
