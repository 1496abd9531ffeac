#pragma once
// The holder of the analyzer's record types and of the report format's
// protocol version. The per-sample records join it with the frame pipeline.
#include <cstdint>
#include <string>

namespace Quorvel::Perf {

struct PerfAnalyzerProtoData {
    static constexpr const char* ProtocolVersion = "0.4.5";

    // One key event.
    struct MessageFrameData {
        std::uint16_t frameId = 0;  // the sample index when it was recorded
        std::string messageType;
        std::string messageInfo;
        bool operator==(const MessageFrameData&) const = default;
    };
};

}  // namespace Quorvel::Perf
