#include "perf/PerfAnalyzerFeatures.h"

#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"

namespace Quorvel::Perf {

void RegisterPerfAnalyzerFeatures() {
    RegisterFrameFeature();
    RegisterKeyEventMessageFeature();
}

}  // namespace Quorvel::Perf
