#include "perf/PerfAnalyzerFeatures.h"

#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"

namespace Quorvel::Perf {

void RegisterPerfAnalyzerFeatures() {
    RegisterFrameFeature();
    RegisterKeyEventMessageFeature();
    RegisterLogFeature();
    RegisterCrashFeature();
    RegisterGUIFeature();
    RegisterNetworkFeature();
    RegisterPacketLossRateFeature();
    RegisterCustomFrameFeature();
    RegisterCustomLabelFeature();
    RegisterCustomAreaTagFeature();
}

}  // namespace Quorvel::Perf
