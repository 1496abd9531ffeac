#pragma once
// The live profiling session as far as the serializer calls it (the session
// joins it with its issue): its entries do nothing while no session runs.
#include <cstdint>
#include <span>

namespace Quorvel::Perf {

struct PerfAnalyzerPerfDog {
    // Sends raw[0 .. writeIndex) as one binary message while a session runs
    // (the draining thread, under the serializer's store lock).
    static void OnSetFrameData(std::span<const std::uint8_t> raw, std::int32_t writeIndex);
};

}  // namespace Quorvel::Perf
