#pragma once
// The live profiling session as far as the serializer, the meta header and
// report saving call it (the session joins it with its issue): its entries
// do nothing while no session runs.
#include <cstdint>
#include <span>
#include <string>

namespace Quorvel::Perf {

struct PerfAnalyzerPerfDog {
    // Sends raw[0 .. writeIndex) as one binary message while a session runs
    // (the draining thread, under the serializer's store lock).
    static void OnSetFrameData(std::span<const std::uint8_t> raw, std::int32_t writeIndex);

    // The server runs the session (samples are streamed only then). Any
    // thread (atomic).
    static bool IsStartPerfDog();
    static void SetIsStartPerfDog(bool value);
    // The session id, "" while none; written into the meta header. Any
    // thread (one lock).
    static std::string PerfDogId();
    static void SetPerfDogId(std::string id);
};

}  // namespace Quorvel::Perf
