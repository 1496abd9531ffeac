/*
 * Runs the per-frame hooks of a feature, timing them when asked. Init sets the key and labels
 * before OnInit; Update and LateUpdate then go through Timed, which hands the cost to
 * PerfAnalyzerGUI.
 */
#include "perf/AbsPerfAnalyzerFeature.h"

#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerGUI.h"

namespace Quorvel::Perf {

void AbsPerfAnalyzerFeature::Init(PerfAnalyzer* manager, const std::string& keyInfo) {
    parent = manager;
    key = keyInfo;
    updateProfiler = "Update_" + keyInfo;
    OnInit();
}

void AbsPerfAnalyzerFeature::Clear() {
    // The hook runs first, while parent, key and the late callback are still set.
    OnClear();
    onLateUpdateCallBack.reset();
    parent = nullptr;
    key.clear();
}

void AbsPerfAnalyzerFeature::Timed(const std::string& label, bool isChangeFrame,
                                   void (*run)(AbsPerfAnalyzerFeature&, bool)) {
    // The work runs either way; only the timing is left out.
    if (!isGUICheck || !PerfAnalyzerGUI::IsCollecting()) {
        run(*this, isChangeFrame);
        return;
    }
    const double t0 = PerfAnalyzer::RealtimeSinceStartup();
    run(*this, isChangeFrame);
    // A clock difference of 0.002 is logged as 2.
    PerfAnalyzerGUI::SetLog(
        label, 1, static_cast<float>((PerfAnalyzer::RealtimeSinceStartup() - t0) * 1000.0));
}

void AbsPerfAnalyzerFeature::Update(bool isChangeFrame) {
    Timed(updateProfiler, isChangeFrame, [](AbsPerfAnalyzerFeature& f, bool c) { f.OnUpdate(c); });
}

void AbsPerfAnalyzerFeature::LateUpdate(bool isChangeFrame) {
    if (!useLateUpdate)
        return;
    Timed(lateUpdateProfiler, isChangeFrame, [](AbsPerfAnalyzerFeature& f, bool c) {
        // The local copy shares ownership, keeping the function alive if it triggers Clear.
        if (const auto call = f.onLateUpdateCallBack)
            (*call)(c);
    });
}

void AbsPerfAnalyzerFeature::AddLateUpdate(std::function<void(bool)> callBack) {
    if (useLateUpdate)
        return;
    // Reads key, so call this after Init.
    lateUpdateProfiler = "LateUpdate_" + key;
    useLateUpdate = true;
    onLateUpdateCallBack = std::make_shared<const std::function<void(bool)>>(std::move(callBack));
}

}  // namespace Quorvel::Perf
