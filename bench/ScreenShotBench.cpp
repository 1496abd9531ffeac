// A screenshot's encoding on the main thread: JPG (quality 50, 4:2:0) of a
// 1080x2400 RGBA frame, then gzip of the JPG bytes, as the screenshot
// feature does in the read-back's completion (goal: at most 30 ms for
// both). The frame is a game-like picture: gradients with fine noise.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "perf/report/PerfAnalyzerGZIP.h"
#include "platform/ui/render/Jpeg.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 2400;

std::vector<std::uint8_t> Frame() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28);  // 0..15
            auto* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<std::uint8_t>((x * 255 / kWidth + noise) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y * 255 / kHeight + noise) & 0xFF);
            p[2] = static_cast<std::uint8_t>(((x + y) / 16 % 2 ? 200 : 60) + noise);
            p[3] = 255;
        }
    return rgba;
}

void BM_ScreenShotJpgAndGzip(benchmark::State& state) {
    const auto frame = Frame();
    std::size_t jpgBytes = 0, gzipBytes = 0;
    for (auto _ : state) {
        const auto jpg = platform::ui::EncodeJpg(frame, kWidth, kHeight, 50);
        const auto gz = Quorvel::Perf::PerfAnalyzerGZIP::GZipBytes(
            {reinterpret_cast<const std::uint8_t*>(jpg.data()), jpg.size()},
            static_cast<std::int32_t>(jpg.size()));
        benchmark::DoNotOptimize(gz.data());
        jpgBytes = jpg.size();
        gzipBytes = gz.size();
    }
    state.counters["jpg_bytes"] = static_cast<double>(jpgBytes);
    state.counters["gzip_bytes"] = static_cast<double>(gzipBytes);
}
BENCHMARK(BM_ScreenShotJpgAndGzip)->Unit(benchmark::kMillisecond);

void BM_ScreenShotJpgOnly(benchmark::State& state) {
    const auto frame = Frame();
    for (auto _ : state) benchmark::DoNotOptimize(platform::ui::EncodeJpg(frame, kWidth, kHeight, 50));
}
BENCHMARK(BM_ScreenShotJpgOnly)->Unit(benchmark::kMillisecond);

}  // namespace
