#include "perf/report/live/PerfAnalyzerPerfDog.h"

namespace Quorvel::Perf {

void PerfAnalyzerPerfDog::OnSetFrameData(std::span<const std::uint8_t> /*raw*/,
                                         std::int32_t /*writeIndex*/) {}

}  // namespace Quorvel::Perf
