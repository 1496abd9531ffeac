// The Android side's read of an envelope as the SDK writes it: the one-pass
// reader against the JSON document reader that answers every other text
// (side by side in one run, so their ratio holds on a loaded machine).
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "host/android/HttpEnvelope.h"

namespace {

// A signed POST's envelope: the headers the SDK's transport adds.
const std::string kEnvelope =
    R"({"url":"http://127.0.0.1:8004/v1/pay/create_order","method":"POST","timeout":15.0,)"
    R"("body":"{\"product_id\":\"gem_pack_100\",\"amount\":100,\"currency\":\"CNY\",)"
    R"(\"sandbox\":false,\"app_id\":\"bench-app\"}","headers":{"Content-Type":"application/json",)"
    R"("device_category":"android","mainland":"true","Accept-Language":"zh-CN",)"
    R"("app_id":"bench-app","nonce":"9f2c4e6a8b0d1f3e5a7c9e1b3d5f7a9c",)"
    R"("timestamp":"1767225600","sign":"3c6e0b8a5c2f1e4d7a9b0c3e6f8a1d4b7c0e3f6a9b2d5e8f1a4c7b0d3e6f9a2c"}})";

void BM_HttpEnvelopePlainReader(benchmark::State& state) {
    for (auto _ : state) {
        auto request = host::android::detail::ReadPlainEnvelope(kEnvelope);
        if (!request) {
            state.SkipWithError("the envelope was not read");
            break;
        }
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_HttpEnvelopePlainReader)->Unit(benchmark::kMicrosecond);

void BM_HttpEnvelopeDocumentReader(benchmark::State& state) {
    for (auto _ : state) {
        auto request = host::android::detail::ParseEnvelopeDocument(kEnvelope);
        if (!std::holds_alternative<platform::HttpRequest>(request)) {
            state.SkipWithError("the envelope was not read");
            break;
        }
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_HttpEnvelopeDocumentReader)->Unit(benchmark::kMicrosecond);

}  // namespace
