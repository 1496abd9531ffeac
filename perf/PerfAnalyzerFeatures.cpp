/*
 * Runs the analyzer's feature registration functions in one fixed sequence.
 * RegisterPerfAnalyzerFeatures is the entry point visible to other code; part-way through, it
 * hands six registrations to a file-local helper and makes the remaining calls itself. The calls
 * take no arguments, no result is looked at and no condition is tested, so a run that completes
 * goes through the same set in the same order. This code keeps no state of its own.
 */
#include "perf/PerfAnalyzerFeatures.h"

#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerModel.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "perf/report/PerfAnalyzerReportSign.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"

namespace Quorvel::Perf {

namespace {
// The per-frame collectors' rows (CPU, GC, memory, battery, render, markers).
void RegisterFrameCollectorFeatures() {
    RegisterCPUFeature();
    RegisterGCFrameFeature();
    RegisterMemoryFeature();
    RegisterBatteryLevelFeature();
    RegisterGFXFeature();
    RegisterModelFeature();
}
}  // namespace

// Including a feature's header does not register it: a new feature needs its include and a call,
// either here or in the helper above.
void RegisterPerfAnalyzerFeatures() {
    RegisterSerializeFeature();
    RegisterSaveReportFeature();
    RegisterPersistentDataSyncFeature();
    RegisterFrameFeature();
    RegisterKeyEventMessageFeature();
    RegisterFrameCollectorFeatures();
    RegisterLogFeature();
    RegisterCrashFeature();
    RegisterGUIFeature();
    RegisterNetworkFeature();
    RegisterPacketLossRateFeature();
    RegisterCustomFrameFeature();
    RegisterCustomLabelFeature();
    RegisterCustomAreaTagFeature();
    RegisterReportSignFeature();
    RegisterResourceCategoryFeature();
    RegisterScreenShotFeature();
    RegisterPerfDogFeature();
}

}  // namespace Quorvel::Perf
