#include "perf/PerfAnalyzerFeatures.h"

#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"

namespace Quorvel::Perf {

void RegisterPerfAnalyzerFeatures() {
    RegisterFrameFeature();
    RegisterKeyEventMessageFeature();
    RegisterCustomFrameFeature();
    RegisterCustomLabelFeature();
    RegisterCustomAreaTagFeature();
}

}  // namespace Quorvel::Perf
