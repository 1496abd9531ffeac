/*
 * Runs the analyzer core from token check to tear-down. Init checks the token, creates the host
 * object and asks for the configuration; its callback leads to StartFeature, which builds the
 * features from kRows and the registered factories and hooks OnUpdate into the update loop.
 * OnUpdate starts the features on its first tick, then drives them and closes an FPS window about
 * twice a second. The Statics outlive the core and back the static accessors, with isInit marking
 * the time between StartFeature and Dispose. Factories must be registered before StartFeature,
 * since later ones are not picked up in that run.
 */
#include "perf/PerfAnalyzer.h"

#include <cstring>
#include <map>
#include <optional>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/report/PerfAnalyzerReportSign.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "platform/base/Crypto.h"
#include "platform/base/Format.h"
#include "platform/base/LocalTime.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

// Process-wide state; survives the core object. Main thread, but the
// atomics (read by other threads).
struct Statics {
    // Set in StartFeature, not in Init, so it is still false while the configuration is awaited.
    std::atomic<bool> isInit{false};
    // Counts closed FPS windows and forced saves, not rendered frames.
    std::atomic<std::uint16_t> frameIndex{0};
    std::atomic<float> fps{0};
    // Sum of the fps of the windows closed by OnUpdate; AvgFps divides it by frameIndex.
    float countAllFps = 0;
    std::string gameVersion;
    std::string buildPackageName;
    std::string deviceModel;
    std::string sceneSign;
    std::optional<std::string> playerId;  // none: the engine's device-model text
    std::string qualitySign;
    std::int64_t groupId = 0;
    std::string localPlayerId;
    // Holds the value as it was set; only 1 reads back as HighLevel.
    std::atomic<std::int32_t> profilerLevel{0};
    bool isDevelopment = false;
    std::vector<std::function<void()>> onStartFeature;
    // Owns the core while it runs; Dispose lets go of it.
    std::shared_ptr<PerfAnalyzer> perfAnalyzer;
    // May be null. It is called right after frameIndex has advanced.
    void (*frameIndexHook)() = nullptr;
};

Statics& S() {
    static Statics s;
    return s;
}

// typeName is the key both for the factory table and for the configuration check, so its spelling
// must match both.
struct FeatureRow {
    const char* typeName;
    enum Condition { None, MobileOnly, ReadBack, DebugConsole } condition;
};

// The order here is the order in which features are created, started, updated and cleared. A row
// without a registered factory is skipped silently.
constexpr FeatureRow kRows[] = {
    {"PerfAnalyzerSerialize", FeatureRow::None},
    {"PerfAnalyzerFrame", FeatureRow::None},
    {"PerfAnalyzerSaveReport", FeatureRow::None},
    {"PerfanalyzerPersistentDataSync", FeatureRow::MobileOnly},
    {"PerfAnalyzerCPU", FeatureRow::None},
    {"PerfAnalyzerGCFrame", FeatureRow::None},
    {"PerfAnalyzerMemory", FeatureRow::None},
    {"PerfAnalyzerKeyEventMessage", FeatureRow::None},
    {"PerfAnalyzerCustomFrame", FeatureRow::None},
    {"PerfAnalyzerBatteryLevel", FeatureRow::None},
    {"PerfAnalyzerGFX", FeatureRow::None},
    {"PerfAnalyzerModel", FeatureRow::None},
    {"PerfAnalyzerReportSign", FeatureRow::None},
    {"PerfAnalyzerLog", FeatureRow::None},
    {"PerfAnalyzerCrash", FeatureRow::None},
    {"PerfAnalyzerGUI", FeatureRow::None},
    {"PerfAnalyzerResourceCategory", FeatureRow::None},
    {"PerfAnalyzerCustomLabel", FeatureRow::None},
    {"PerfAnalyzerCustomAreaTag", FeatureRow::None},
    {"PerfAnalyzerNetwork", FeatureRow::None},
    {"PerfAnalyzerPacketLossRate", FeatureRow::None},
    {"PerfAnalyzerScreenShot", FeatureRow::ReadBack},
    {"PerfAnalyzerPerfDog", FeatureRow::DebugConsole},
};

// A function-local static, so a registration made during static initialization already finds the
// map built.
std::map<std::string, PerfAnalyzer::FeatureFactory, std::less<>>& Factories() {
    static std::map<std::string, PerfAnalyzer::FeatureFactory, std::less<>>
        factories;  // main thread
    return factories;
}

// These names are half of a callback's identity; adding and removing must use the same text.
constexpr const char* kCloseOp = "PerfAnalyzer.ClosePerfanalyzer";
constexpr const char* kGetLevelOp = "PerfAnalyzer.GetProfilerLevel";
constexpr const char* kSetLevelOp = "PerfAnalyzer.SetProfilerLevel";
constexpr const char* kTickOp = "PerfAnalyzer.OnUpdate";
// Key in the stored preferences; changing it loses the ids already saved.
constexpr const char* kPlayerIdKey = "PerfanalyzerID";

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}

}  // namespace

// Feature rows.

void PerfAnalyzer::RegisterFeature(std::string_view typeName, FeatureFactory factory) {
    // A second registration under the same name replaces the first.
    Factories()[std::string(typeName)] = std::move(factory);
}

// Affects later starts only; a feature already built keeps running.
void PerfAnalyzer::UnregisterFeature(std::string_view typeName) {
    if (auto it = Factories().find(typeName); it != Factories().end())
        Factories().erase(it);
}

// Lists the rows whether or not their conditions hold on this device. Built once, so the returned
// reference stays valid.
const std::vector<std::string>& PerfAnalyzer::FeatureOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> names;
        for (const auto& row : kRows) names.emplace_back(row.typeName);
        return names;
    }();
    return order;
}

PerfAnalyzer::~PerfAnalyzer() = default;

// Nanoseconds to seconds: 1500000000 gives 1.5.
double PerfAnalyzer::RealtimeSinceStartup() {
    return static_cast<double>(platform::Player::Current().Clock().RealtimeNs()) / 1e9;
}

// Start.

void PerfAnalyzer::Init(const std::string& token, int type, const std::string& scene,
                        bool showDebugConsole) {
    if (S().isInit)
        return;
    // Set before the token check, which takes it as an argument; DeviceInfoClose reads it again
    // later.
    upLoadType = static_cast<PerfAnalyzerToken::UploadTypeEnum>(type);
    if (!PerfAnalyzerToken::InitToken(token, upLoadType)) {
        // The token is empty here: the line shows nothing secret.
        Log().Log("[Perfanalyzer] Token 错误:" + token);
        PerfAnalyzerAgent::Dispose();
        return;
    }
    CreateHost();
    // The callbacks hold a weak pointer, so a pending configuration does not keep the core alive,
    // and an answer after its end does nothing. scene is captured by value because the caller's
    // string may be gone by then.
    std::weak_ptr<PerfAnalyzer> weak = weak_from_this();
    funcManager = PerfanalyzerConfigManager::Create(
        [weak, scene, showDebugConsole] {
            if (auto self = weak.lock())
                self->StartFeature(scene, showDebugConsole);
        },
        [weak] {
            if (auto self = weak.lock())
                self->StartQuit();
        });
}

void PerfAnalyzer::CreateHost() {
    auto object = platform::Player::Current().CreateObject("[PerfAnalyzer]");
    auto& component = object->AddComponent<PerfAnalyzerHost>();
    // Both handles are stored before component.Init, so Host() already answers during it. They are
    // read through Get and tested for null, as the engine object can go first.
    hostObj = object.get();
    host = &component;
    component.Init();
}

void PerfAnalyzer::StartQuit() {
    PerfAnalyzerAgent::Dispose();
    Log().Log("[PerfAnalyzer] 启动 - 退出");
}

PerfAnalyzerHost* PerfAnalyzer::Host() const {
    return host.Get();
}

void PerfAnalyzer::StartFeature(const std::string& scene, bool showDebugConsole) {
    // Keeps the core alive to the end of this method even if a start callback disposes it.
    const auto keep = shared_from_this();
    // Must come before the steps below: OnLoginScene and OnSetSceneSign return at once while it is
    // false.
    S().isInit = true;
    S().perfAnalyzer = keep;
    fpsLastInterval = RealtimeSinceStartup();
    auto& player = platform::Player::Current();
    // Needed before InitGroupId, which mixes the model into its hash.
    S().deviceModel = player.Facts().deviceModel;
    DeviceInfoManager::Init();
    // Set before ListenBus, so that an error on registering already goes to the Player's log.
    MessageManager::SetLog(&player.Log());
    ListenBus();
    InitGroupId();
    InitFeature(showDebugConsole);
    OnLoginScene(scene, false);
    // Starts the report's counters and clock. The features' own Start waits for the first tick, in
    // AllStart.
    Start();
    CheckUseMainThread();
    if (showDebugConsole) {
        if (auto* h = host.Get())
            h->ShowView();
    }
    std::weak_ptr<PerfAnalyzer> weak = keep;
    UpdateRegister::AddUpdate({this, kTickOp, [weak](float delta) {
                                   if (auto self = weak.lock())
                                       self->OnUpdate(delta);
                               }});
    Log().Log("[PerfAnalyzer] 启动");
    if (!S().onStartFeature.empty()) {
        // Iterates over a copy, because a callback may add another or dispose the analyzer, which
        // clears the list. One added now is not run in this round.
        const auto callbacks = S().onStartFeature;
        for (const auto& cb : callbacks) cb();
    }
    if (!S().isInit)
        return;  // a start callback disposed the analyzer
    DeviceInfoClose();
}

// this serves only as the identity for removal; the handlers do not capture it and work through
// static functions.
void PerfAnalyzer::ListenBus() {
    MessageManager::AddListener(
        Message_DebugConsole::ClosePerfanalyzer::ID,
        MakeHandler<Message_DebugConsole::ClosePerfanalyzer>(
            this, kCloseOp, [](const auto&) { PerfAnalyzerAgent::Dispose(); }));
    MessageManager::AddListener(
        Message_DebugConsole::GetProfilerLevel::ID,
        MakeHandler<Message_DebugConsole::GetProfilerLevel>(this, kGetLevelOp, [](const auto& m) {
            if (m.callBack)
                m.callBack(ProfilerLevel() == ProfilerLevelEnum::HighLevel ? 1 : 0);
        }));
    // Any nonzero level counts as 1, so 5 and -1 both select HighLevel.
    MessageManager::AddListener(
        Message_DebugConsole::SetProfilerLevel::ID,
        MakeHandler<Message_DebugConsole::SetProfilerLevel>(
            this, kSetLevelOp, [](const auto& m) { OnSetProfilerLevel(m.level != 0 ? 1 : 0); }));
}

// The handlers passed here have an empty call; only target and operation are compared.
void PerfAnalyzer::UnlistenBus() {
    MessageManager::RemoveListener(Message_DebugConsole::ClosePerfanalyzer::ID,
                                   {this, kCloseOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::GetProfilerLevel::ID,
                                   {this, kGetLevelOp, {}});
    MessageManager::RemoveListener(Message_DebugConsole::SetProfilerLevel::ID,
                                   {this, kSetLevelOp, {}});
}

// A new GUID and the current time go into the hash, so each start gets a group id of its own.
void PerfAnalyzer::InitGroupId() {
    const auto now = platform::ToLocalTime(platform::Player::Current().Clock().UtcNowMs());
    S().groupId =
        Generate64BitHash(platform::NewGuidD() + S().deviceModel + platform::FormatSortable(now));
}

// Builds the number from the first eight digest bytes, lowest first: 01 02 03 04 05 06 07 08 gives
// 0x0807060504030201. The loop starts at byte 7 so that byte 0 ends up lowest. The unsigned cast
// prevents sign extension from filling the upper bits, and the result is negative when byte 7 is
// 0x80 or more.
std::int64_t PerfAnalyzer::Generate64BitHash(std::string_view input) {
    const std::string digest = platform::Md5(input);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(digest[i]);
    return static_cast<std::int64_t>(v);
}

void PerfAnalyzer::InitFeature(bool showDebugConsole) {
    auto& facts = platform::Player::Current().Facts();
    for (const auto& row : kRows) {
        // Here break leaves the switch and goes on to AddFeature, while continue skips the row
        // altogether.
        switch (row.condition) {
            case FeatureRow::None:
                break;
            case FeatureRow::MobileOnly:
                if (!DeviceInfoManager::IsMobilePlatform())
                    continue;
                break;
            case FeatureRow::ReadBack:
                // Needs readback support and a platform other than WebGL; if either is missing,
                // the reason is logged and the row dropped.
                if (!facts.supportsAsyncGPUReadback || DeviceInfoManager::IsWebGL()) {
                    PerfAnalyzerAgent::SetLog("设备不支持异步GPU回读，截图功能已关闭");
                    continue;
                }
                break;
            case FeatureRow::DebugConsole:
                if (!showDebugConsole)
                    continue;
                break;
        }
        AddFeature(row.typeName);
    }
}

// A feature joins the list only if the configuration opens it, a factory exists and that factory
// returns an object.
void PerfAnalyzer::AddFeature(const std::string& typeName) {
    if (!PerfanalyzerConfigManager::OnCheckOpen(typeName)) {
        Log().Log("[Perfanalyzer]CloseFeature: " + typeName);
        return;
    }
    auto it = Factories().find(typeName);
    if (it == Factories().end() || !it->second)
        return;
    auto feature = it->second();
    if (!feature)
        return;
    // Init runs before the feature is in the list, so during it the core's loops do not reach the
    // feature yet.
    feature->Init(this, typeName);
    features.push_back(std::move(feature));
}

// Begins a new report, both on the first start and at the end of ReStart. The open FPS window is
// left alone.
void PerfAnalyzer::Start() {
    S().frameIndex = 0;
    S().countAllFps = 0;
    reportUseTime = 0;
    reportStartTime = RealtimeSinceStartup();
    PerfAnalyzerKeyEventMessage::OnSetNowTimeLog("报告开始");
    auto& player = platform::Player::Current();
    PerfAnalyzerAgent::SetLog("设备名称:" + player.Facts().deviceName);
    PerfAnalyzerAgent::SetLog("目标帧率：" + std::to_string(player.TargetFrameRate()));
}

// Only the closed switch changes anything, by calling UseMainThread; the open one just logs.
void PerfAnalyzer::CheckUseMainThread() {
    if (PerfanalyzerConfigManager::OnCheckOpen(PerfanalyzerConfigManager::IsOpenThread)) {
        Log().Log("[Perfanalyzer] UseThread");
    } else {
        Log().Log("[Perfanalyzer] UseMainThread");
        PerfAnalyzerAgent::UseMainThread();
    }
}

void PerfAnalyzer::DeviceInfoClose() {
    using M = PerfanalyzerConfigManager;
    // Either condition is enough to choose 1000 over 30000.
    const bool fast = upLoadType == PerfAnalyzerToken::UploadTypeEnum::Dev ||
                      M::OnCheckOpen(M::PerfAnalyzerMemoryInterval);
    DeviceInfoManager::SetUpdateCallStaticTime(fast ? 1000 : 30000);
    // Passes the switch results on as they are; the heap one also needs isDevelopment.
    DeviceInfoManager::CloseFunc(M::OnCheckOpen(M::PerfAnalyzerStartJavaClassThread),
                                 M::OnCheckOpen(M::PerfAnalyzerStartGetPSS),
                                 M::OnCheckOpen(M::PerfAnalyzerStartGetTemperature),
                                 M::OnCheckOpen(M::PerfAnalyzerStartGetCpuRate),
                                 S().isDevelopment && M::OnCheckOpen(M::PerfAnalyzerStartGetHeap));
}

// Tick.

void PerfAnalyzer::AllStart() {
    if (isAllStart)
        return;
    // Set before the loop, so a nested call cannot start the features twice. Only Dispose resets
    // it, so ReStart does not run the features' Start again.
    isAllStart = true;
    // Loops by index and reads the size on each turn, because a feature may dispose the analyzer
    // and empty the list, which would break iterators. The loops below do the same.
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->Start();
    }
}

// Counts the current tick, then closes the window once more than 0.5 s have passed: 31 ticks in
// 0.52 s give about 59.6 fps. Exactly 0.5 s does not close it, and the divisor can never be zero.
// The next window starts at now, so a late tick does not shorten it.
bool PerfAnalyzer::CheckFPS() {
    fpsFrames += 1;
    const double now = RealtimeSinceStartup();
    if (now > fpsLastInterval + 0.5) {
        S().fps = static_cast<float>(fpsFrames / (now - fpsLastInterval));
        fpsFrames = 0;
        fpsLastInterval = now;
        return true;
    }
    return false;
}

void PerfAnalyzer::OnUpdate(float) {
    if (!S().isInit)
        return;
    reportUseTime = static_cast<float>(RealtimeSinceStartup() - reportStartTime);
    // Has an effect on the first tick only, before any Update.
    AllStart();
    const bool isChangeFrame = CheckFPS();
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];  // stays alive if a feature disposes the analyzer
        f->Update(isChangeFrame);
    }
    // A second pass, so every feature has had its Update before the first LateUpdate.
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->LateUpdate(isChangeFrame);
    }
    // isInit is tested again because a feature may have disposed the analyzer in the loops above.
    if (!isChangeFrame || !S().isInit)
        return;
    const auto index = static_cast<std::uint16_t>(S().frameIndex + 1);
    S().frameIndex = index;
    S().countAllFps += S().fps;
    if (auto hook = S().frameIndexHook)
        hook();
    // Restarts at index 8001. With windows of at least 0.5 s that is no sooner than about 4000 s,
    // unless forced saves raise the index too. It also keeps the 16-bit counter far from its wrap
    // at 65535.
    if (index > 8000)
        ReStart();
}

void PerfAnalyzer::ReStart() {
    platform::Player::Current().Profiler().Collect();
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->ReStart();
    }
    // Begins only when every feature has finished ReStart, so ReStartEnd can rely on the others
    // having done theirs.
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->ReStartEnd();
    }
    // Comes last, so during both passes FrameIndex still gives the old report's value.
    Start();
}

// Forces a frame record outside the FPS rhythm: features get isChangeFrame true, but CheckFPS does
// not run, so Fps keeps its last value and the open window continues.
void PerfAnalyzer::OnSaveFrameData() {
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->Update(true);
    }
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto f = features[i];
        f->LateUpdate(true);
    }
    S().frameIndex = static_cast<std::uint16_t>(S().frameIndex + 1);
    if (auto hook = S().frameIndexHook)
        hook();
    PerfAnalyzerFrame::SendFrameData();
}

// Tear-down.

void PerfAnalyzer::ClearHost() {
    if (auto* h = host.Get()) {
        // The component is cleared while its object still exists; the object is destroyed after
        // that.
        h->Clear();
        if (auto* object = hostObj.Get())
            platform::Player::Current().Destroy(*object);
    }
    // Emptied so that a second call finds nothing to do.
    host = {};
    hostObj = {};
}

void PerfAnalyzer::Dispose() {
    // Dropping S().perfAnalyzer below may release the last other owner; this keeps the object
    // alive until the method ends.
    const auto keep = shared_from_this();
    // These two steps come before the isInit test, because the host and the start callbacks can
    // exist before the features have started.
    ClearHost();
    S().onStartFeature.clear();
    if (!S().isInit)
        return;
    // Cleared early, so a Dispose called from within the tear-down returns at the test above and
    // Running gives null.
    S().isInit = false;
    S().frameIndex = 0;
    S().fps = 0;
    PerfAnalyzerFrame::StopLogicThread();  // no drain reaches a cleared feature
    // Moved out first, so a feature's Clear sees an empty list in the core and an update loop
    // still on the stack ends. All are cleared before any is released here.
    auto doomed = std::move(features);
    features.clear();
    for (const auto& f : doomed) f->Clear();
    doomed.clear();
    UnlistenBus();
    DeviceInfoManager::Clear();
    // Drops the listeners of everyone else as well, not just the core's own.
    MessageManager::Dispose();
    MessageManager::SetLog(nullptr);
    // Moved to a local, so the member no longer owns the manager while its Clear runs.
    if (auto manager = std::move(funcManager))
        manager->Clear();
    // The comparison leaves another core alone if that one is registered by now.
    if (S().perfAnalyzer.get() == this)
        S().perfAnalyzer.reset();
    isAllStart = false;
}

// Statics.

std::shared_ptr<PerfAnalyzer> PerfAnalyzer::Running() {
    // Returns an owning pointer, so the core lives through the caller's use even if it is disposed
    // meanwhile.
    return S().isInit ? S().perfAnalyzer : nullptr;
}

void PerfAnalyzer::ALLReStart() {
    if (auto core = Running())
        core->ReStart();
}

void PerfAnalyzer::SaveFrameData() {
    if (auto core = Running())
        core->OnSaveFrameData();
}

// The scene already set is ignored, so repeated calls neither save nor tag again. The save runs
// first, while SceneSign still returns the old scene.
void PerfAnalyzer::OnLoginScene(const std::string& scene, bool isSaveReport) {
    if (!S().isInit || scene == S().sceneSign)
        return;
    if (isSaveReport)
        PerfAnalyzerSaveReport::OnSaveReport(true);
    OnSetSceneSign(scene);
    PerfAnalyzerKeyEventMessage::OnSetTag(scene);
}

void PerfAnalyzer::OnSetSceneSign(const std::string& sign) {
    if (!S().isInit)
        return;
    PerfAnalyzerKeyEventMessage::OnSetScene(sign);
    S().sceneSign = sign;
}

void PerfAnalyzer::OnSetReportSign(const std::string& sign) {
    if (!S().isInit)
        return;
    PerfAnalyzerReportSign::OnSetReportSign(sign);
}

// The id is kept even when the analyzer is not running; only the message needs a running one.
void PerfAnalyzer::OnSetPlayerId(const std::string& id) {
    S().playerId = id;
    if (S().isInit)
        Message_DebugConsole::SetPlayerId::Send(id);
}

// Stored permanently and then read back into the local copy, which PlayerId prefers over ids set
// in other ways.
void PerfAnalyzer::OnSetTestPlayerId(const std::string& id) {
    auto& prefs = platform::Player::Current().Prefs();
    prefs.SetString(kPlayerIdKey, id);
    prefs.Save();
    UpdateLocalPlayerId();
    OnSetPlayerId(id);
}

void PerfAnalyzer::UpdateLocalPlayerId() {
    S().localPlayerId = platform::Player::Current().Prefs().GetString(kPlayerIdKey, "");
}

// Stores the value before sending, so handlers read the new level. A value of 2 is kept as 2 but
// counts as low and is announced as 0.
void PerfAnalyzer::OnSetProfilerLevel(std::int32_t value) {
    S().profilerLevel = value;
    if (S().isInit)
        Message_DebugConsole::ProfilerLevelChange::Send(value == 1 ? 1 : 0);
}

// Add callbacks before the features start: StartFeature runs them once, and Dispose clears the
// list. Empty ones are dropped, so the loop there need not test them.
void PerfAnalyzer::SetOnStartFeatureCallBack(std::function<void()> callBack) {
    if (callBack)
        S().onStartFeature.push_back(std::move(callBack));
}

// Gives 0 when nothing runs and at least 1 otherwise: 0.3 s reads as 1, 12.5 s as 12.5.
float PerfAnalyzer::GetReportUseTime() {
    auto core = Running();
    if (!core)
        return 0;
    const float t = core->reportUseTime.load();
    return t < 1.0f ? 1.0f : t;
}

// Average fps in hundredths, rounded down: a sum of 178.5 over 3 windows is 59.5, returned as
// 5950. With no window yet it returns 1 and avoids the division.
std::int32_t PerfAnalyzer::CountAvgFps(float allFps, std::uint16_t index) {
    if (index == 0)
        return 1;
    const float mean = allFps / static_cast<float>(index) * 100.0f;
    return FloorToInt32(static_cast<double>(mean));
}

std::uint16_t PerfAnalyzer::FrameIndex() {
    // Relaxed order is enough, as the number stands alone and no other data is published with it.
    return S().frameIndex.load(std::memory_order_relaxed);
}
float PerfAnalyzer::Fps() {
    return S().fps.load(std::memory_order_relaxed);
}
// Main thread only, because countAllFps is a plain float.
std::int32_t PerfAnalyzer::AvgFps() {
    return CountAvgFps(S().countAllFps, S().frameIndex);
}
std::string PerfAnalyzer::SceneSign() {
    return S().sceneSign;
}
// The first that exists wins: the locally stored id, the id set by OnSetPlayerId, then the device
// model. Without a Player the text is empty.
std::string PerfAnalyzer::PlayerId() {
    if (!S().localPlayerId.empty())
        return S().localPlayerId;
    if (S().playerId)
        return *S().playerId;
    return platform::Player::HasCurrent() ? platform::Player::Current().Facts().deviceModel : "";
}
std::string PerfAnalyzer::Quality() {
    return S().qualitySign;
}
// A version set by the game wins over the one DeviceInfoManager reports.
std::string PerfAnalyzer::GameVersion() {
    return S().gameVersion.empty() ? DeviceInfoManager::GetVersion() : S().gameVersion;
}
std::string PerfAnalyzer::BuildPackageName() {
    return S().buildPackageName;
}
std::string PerfAnalyzer::DeviceModel() {
    return S().deviceModel;
}
std::int64_t PerfAnalyzer::GroupId() {
    return S().groupId;
}
PerfAnalyzer::ProfilerLevelEnum PerfAnalyzer::ProfilerLevel() {
    return S().profilerLevel == 1 ? ProfilerLevelEnum::HighLevel : ProfilerLevelEnum::LowLevel;
}
bool PerfAnalyzer::IsInit() {
    return S().isInit;
}
bool PerfAnalyzer::IsDevelopment() {
    return S().isDevelopment;
}
void PerfAnalyzer::SetIsDevelopmentForTest(bool value) {
    S().isDevelopment = value;
}
void PerfAnalyzer::SetQualitySign(std::string value) {
    S().qualitySign = std::move(value);
}
void PerfAnalyzer::SetGameVersion(std::string value) {
    S().gameVersion = std::move(value);
}
void PerfAnalyzer::SetBuildPackageName(std::string value) {
    S().buildPackageName = std::move(value);
}
// Replaces the single hook; nullptr turns it off.
void PerfAnalyzer::SetFrameIndexAdvancedHook(void (*hook)()) {
    S().frameIndexHook = hook;
}

}  // namespace Quorvel::Perf
