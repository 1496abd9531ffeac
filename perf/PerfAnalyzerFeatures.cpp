#include "perf/PerfAnalyzerFeatures.h"

#include "perf/capture/PerfAnalyzerKeyEventMessage.h"

namespace Quorvel::Perf {

void RegisterPerfAnalyzerFeatures() {
    RegisterKeyEventMessageFeature();
}

}  // namespace Quorvel::Perf
