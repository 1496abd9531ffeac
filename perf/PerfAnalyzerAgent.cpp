/*
 * Forwards the game's calls as static functions to the running analyzer core and to the static
 * entry points of its features. Init sets a process-wide flag, creates the core and hooks its
 * teardown to the Player's end; Dispose undoes these in turn, and Init can then start a new run.
 * Most entries test the flag and drop the call when it is down, with nothing queued for a later
 * Init. The timed and memory sections still run the caller's function then, and a few settings and
 * queries skip the test altogether.
 */
#include "perf/PerfAnalyzerAgent.h"

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomFrame.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace Quorvel::Perf {
namespace {

// Goes up before the core exists and comes down before the core is torn down, so it tells whether
// calls are let through, not whether the core has finished starting.
std::atomic<bool> gIsInit{false};        // written on the main thread, read anywhere
// Changes together with the flag: filled by Init, emptied by Dispose.
std::shared_ptr<PerfAnalyzer> gManager;  // main thread
// The Player's end disposes a run still going: nothing of it outlives the Player.
platform::CancellationRegistration gShutdownHook;  // main thread

}  // namespace

bool PerfAnalyzerAgent::IsInit() {
    return gIsInit;
}

// The caller gets a share of its own. Holding it keeps the object alive past Dispose but does not
// keep the run going.
std::shared_ptr<PerfAnalyzer> PerfAnalyzerAgent::Manager() {
    return gManager;
}

void PerfAnalyzerAgent::Init(const std::string& token, int upType, const std::string& scene,
                             bool showDebugConsole) {
    // A second Init during a run is ignored along with its token, scene and console choice; call
    // Dispose first to change them.
    if (gIsInit)
        return;
    // Raised before the core starts, so that facade calls made from inside core->Init pass their
    // checks and a nested Init returns above.
    gIsInit = true;
    if (auto old = std::move(gManager))
        old->Dispose();
    auto core = std::make_shared<PerfAnalyzer>();  // kept here while Init runs: it may dispose
    gManager = core;
    // Registered before the core starts, so a Player ending at any later point of the run goes
    // through the same Dispose as an explicit call.
    gShutdownHook =
        platform::Player::Current().Scheduler().ShutdownToken().Register([] { Dispose(); });
    // Comes last because a Dispose from inside it has to find the flag, the manager and the hook
    // already set in order to undo them.
    core->Init(token, upType, scene, showDebugConsole);
}

void PerfAnalyzerAgent::Dispose() {
    if (!gIsInit)
        return;
    // Lowered first: a Dispose reached again from the core's teardown returns at the check, and
    // flag-tested facade calls made during it do nothing.
    gIsInit = false;
    gShutdownHook.Reset();
    // Taken out of the global before teardown, so Manager() already answers none while the core
    // disposes, and the local share keeps the object alive until that call returns.
    auto core = std::move(gManager);
    gManager.reset();
    if (core)
        core->Dispose();
}

// Works without a run, so the game can set the callback before Init.
void PerfAnalyzerAgent::SetOnStartFeatureCallBack(std::function<void()> callBack) {
    PerfAnalyzer::SetOnStartFeatureCallBack(std::move(callBack));
}

void PerfAnalyzerAgent::SaveReport() {
    if (!gIsInit)
        return;
    // The save comes first and the scene sign is read afterwards, so the sign set again is the one
    // in force once the save call has returned. SceneSign returns a copy, so the argument stays
    // valid while the stored text is rewritten.
    PerfAnalyzerSaveReport::OnSaveReport(false);
    SetSceneSign(PerfAnalyzer::SceneSign());
}

// Not tied to a run: this choice and the minimum below are passed on before Init and after Dispose
// too.
void PerfAnalyzerAgent::EnabledOnlyConsoleSaveReport(bool isAutoSave) {
    PerfAnalyzerSaveReport::EnabledOnlyConsoleSaveReport(isAutoSave);
}

void PerfAnalyzerAgent::SetLimitMinFramePack(std::int32_t limitValue) {
    PerfAnalyzerSaveReport::SetLimitMinFramePack(limitValue);
}

void PerfAnalyzerAgent::SetSceneSign(const std::string& scene) {
    if (gIsInit)
        PerfAnalyzer::OnSetSceneSign(scene);
}

void PerfAnalyzerAgent::LoginScene(const std::string& scene) {
    if (gIsInit)
        PerfAnalyzer::OnLoginScene(scene, true);
}

void PerfAnalyzerAgent::SetReportSign(const std::string& reportSign) {
    if (gIsInit)
        PerfAnalyzer::OnSetReportSign(reportSign);
}

void PerfAnalyzerAgent::StartResourceAssetsCheck() {
    if (gIsInit)
        PerfAnalyzerResourceCategory::OnStartResourceAssetsCheck();
}

void PerfAnalyzerAgent::ScreenShot() {
    if (gIsInit)
        PerfAnalyzerScreenShot::OnScreenShot();
}

void PerfAnalyzerAgent::SetScreenShotCallBack(
    std::function<void(std::shared_ptr<platform::ui::Texture2D>)> callBack) {
    if (gIsInit)
        PerfAnalyzerScreenShot::OnSetScreenShotCallBack(std::move(callBack));
}

void PerfAnalyzerAgent::SetPlayerId(const std::string& id) {
    if (gIsInit)
        PerfAnalyzer::OnSetPlayerId(id);
}

void PerfAnalyzerAgent::SetTestPlayerId(const std::string& id) {
    if (gIsInit)
        PerfAnalyzer::OnSetTestPlayerId(id);
}

void PerfAnalyzerAgent::SetQuality(const std::string& quality) {
    if (!gIsInit)
        return;
    // The new quality also goes into the key events as a log line, ahead of the store.
    SetLog(quality);
    PerfAnalyzer::SetQualitySign(quality);
}

void PerfAnalyzerAgent::SetGameVersion(const std::string& version) {
    if (gIsInit)
        PerfAnalyzer::SetGameVersion(version);
}

void PerfAnalyzerAgent::SetBuildPackageName(const std::string& value) {
    if (gIsInit)
        PerfAnalyzer::SetBuildPackageName(value);
}

void PerfAnalyzerAgent::SetProfilerLevel(std::int32_t value) {
    if (gIsInit)
        PerfAnalyzer::OnSetProfilerLevel(value);
}

void PerfAnalyzerAgent::SetTag(const std::string& tag) {
    if (gIsInit)
        PerfAnalyzerKeyEventMessage::OnSetTag(tag);
}

void PerfAnalyzerAgent::SetLog(const std::string& info) {
    if (gIsInit)
        PerfAnalyzerKeyEventMessage::OnSetCustomLog(info);
}

// The flag is read once, at entry. If func throws, the second clock reading and the log line are
// skipped; an empty func is not called and logs a time near zero.
void PerfAnalyzerAgent::UseTimeLog(const std::string& tag, const std::function<void()>& func) {
    if (!gIsInit) {
        if (func)
            func();
        return;
    }
    const double t0 = PerfAnalyzer::RealtimeSinceStartup();
    if (func)
        func();
    const double t1 = PerfAnalyzer::RealtimeSinceStartup();
    // Seconds become milliseconds: 12.500 to 12.516 logs about 16. The subtraction is done in
    // double and only the difference is narrowed, since a float near 86400 s (one day) moves in
    // steps of about 8 ms.
    PerfAnalyzerKeyEventMessage::OnSetLogUseTime(tag, static_cast<float>((t1 - t0) * 1000.0));
}

void PerfAnalyzerAgent::UseMainThread() {
    if (gIsInit)
        PerfAnalyzerFrame::OnUseMainThread();
}

void PerfAnalyzerAgent::EnabledSample(bool isTrue) {
    if (gIsInit)
        PerfAnalyzerCPU::OnEnabledSample(isTrue);
}

void PerfAnalyzerAgent::BeginSample(std::string_view key) {
    if (gIsInit)
        PerfAnalyzerCPU::OnBeginSample(key);
}

void PerfAnalyzerAgent::EndSample(std::string_view key) {
    if (gIsInit)
        PerfAnalyzerCPU::OnEndSample(key);
}

// Exactly one branch takes func: during a run it is handed to the memory collector, which has to
// call it, so calling it here as well would run it twice.
void PerfAnalyzerAgent::UseMemoryLog(const std::string& tag, const std::function<void()>& func) {
    if (gIsInit)
        PerfAnalyzerMemory::CheckMemoryData(tag, func);
    else if (func)
        func();
}

void PerfAnalyzerAgent::UseMemoryLogHightLevel(const std::string& tag,
                                               const std::function<void()>& func) {
    // At LowLevel (0) func runs directly and records nothing; at HighLevel (1) it takes the
    // measured path.
    if (gIsInit && PerfAnalyzer::ProfilerLevel() == PerfAnalyzer::ProfilerLevelEnum::HighLevel)
        UseMemoryLog(tag, func);
    else if (func)
        func();
}

void PerfAnalyzerAgent::SetLuaMemory(std::int32_t value) {
    if (gIsInit)
        PerfAnalyzerMemory::SetLuaMemory(value);
}

// The facade touches only the atomic flag here, which is what lets network threads call it.
void PerfAnalyzerAgent::NetworkIn(const std::string& sign, std::int32_t byteCount) {
    if (gIsInit)
        PerfAnalyzerNetwork::OnNetworkIn(sign, byteCount);
}

void PerfAnalyzerAgent::NetworkOut(const std::string& sign, std::int32_t byteCount) {
    if (gIsInit)
        PerfAnalyzerNetwork::OnNetworkOut(sign, byteCount);
}

void PerfAnalyzerAgent::SetPing(std::uint16_t ping) {
    if (gIsInit)
        PerfAnalyzerNetwork::OnSetPing(ping);
}

void PerfAnalyzerAgent::SetPhysicsPing(std::uint16_t ping) {
    if (gIsInit)
        PerfAnalyzerNetwork::OnSetPhysicsPing(ping);
}

// Without a run the callback is destroyed on return, so a listener has to be added after Init, and
// again after a restart that follows a Dispose.
void PerfAnalyzerAgent::AddListenerOutLossData(const std::string& id,
                                               std::function<void(std::uint16_t)> outAction) {
    if (gIsInit)
        PerfAnalyzerPacketLossRate::OnAddListenerOutLossData(id, std::move(outAction));
}

void PerfAnalyzerAgent::RemoveListenerOutLossData(const std::string& id) {
    if (gIsInit)
        PerfAnalyzerPacketLossRate::OnRemoveListenerOutLossData(id);
}

void PerfAnalyzerAgent::SetInNetIndex(const std::string& id, std::uint16_t inIndex) {
    if (gIsInit)
        PerfAnalyzerPacketLossRate::OnInNetIndex(id, inIndex);
}

void PerfAnalyzerAgent::SetOutLossIndex(const std::string& id, std::uint16_t lossIndex) {
    if (gIsInit)
        PerfAnalyzerPacketLossRate::OnSetOutLossIndex(id, lossIndex);
}

void PerfAnalyzerAgent::EnabledSaveLog(bool isTrue) {
    if (gIsInit)
        PerfAnalyzerLog::OnSaveLog(isTrue);
}

void PerfAnalyzerAgent::Enabledwarning(bool isTrue) {
    if (gIsInit)
        PerfAnalyzerLog::OnSaveWarning(isTrue);
}

void PerfAnalyzerAgent::SetCustomRecorder(std::int32_t hashCode, float value) {
    if (gIsInit)
        PerfAnalyzerCustomFrame::OnSetCustomRecorder(hashCode, value);
}

void PerfAnalyzerAgent::SetCustomLabel(const std::string& key, const std::string& value) {
    if (gIsInit)
        PerfAnalyzerCustomLabel::SetCustomLabel(key, value);
}

// Numbers of other types land in this overload by conversion: a value of 2.7f is stored as 2. Pass
// text to keep the fraction.
void PerfAnalyzerAgent::SetCustomLabel(const std::string& key, std::int32_t value) {
    if (gIsInit)
        PerfAnalyzerCustomLabel::SetCustomLabel(key, value);
}

void PerfAnalyzerAgent::SetPointAndRota(float pointX, float pointY, float pointZ, float rotaX,
                                        float rotaY, float rotaZ) {
    if (gIsInit)
        PerfAnalyzerCustomAreaTag::SetPointAndRota(pointX, pointY, pointZ, rotaX, rotaY, rotaZ);
}

void PerfAnalyzerAgent::SetAreaSize(std::int32_t size) {
    if (gIsInit)
        PerfAnalyzerCustomAreaTag::SetAreaSize(size);
}

void PerfAnalyzerAgent::SetFpsCustomBtn(const std::string& name,
                                        std::function<void(std::int32_t)> callBack) {
    if (gIsInit)
        Message_DebugConsole::FpsCustomBtn::Send(name, std::move(callBack));
}

void PerfAnalyzerAgent::ChangeFpsCustomBtnName(std::int32_t id, const std::string& name) {
    if (gIsInit)
        Message_DebugConsole::ChangeFpsCustomBtnName::Send(id, name);
}

// 0 also stands for no run, so a caller cannot read it as a measurement without checking IsInit.
std::int32_t PerfAnalyzerAgent::GetDeviceUseMemory() {
    return gIsInit ? DeviceInfoManager::GetDeviceUseMemory() : 0;
}

float PerfAnalyzerAgent::GetFps() {
    return gIsInit ? PerfAnalyzer::Fps() : 0.0f;
}

std::int32_t PerfAnalyzerAgent::GetDeviceLevel() {
    return DeviceInfoManager::GetDeviceLevel();
}

bool PerfAnalyzerAgent::IsStartPerfDog() {
    return PerfAnalyzerPerfDog::IsStartPerfDog();
}

std::vector<std::int32_t> PerfAnalyzerAgent::GetSupportedRefresh() {
    // A fixed two-entry answer without asking the device, so the list is not empty before Init.
    if (!gIsInit)
        return {999, 60};
    return DeviceInfoManager::GetSupportedRefresh();
}

std::int32_t PerfAnalyzerAgent::GetCurrentRefreshRate() {
    // Without a run this is the Player's target frame rate instead of the device's figure, so the
    // result can change across Init and Dispose.
    if (!gIsInit)
        return platform::Player::Current().TargetFrameRate();
    return DeviceInfoManager::GetCurrentRefreshRate();
}

}  // namespace Quorvel::Perf
