#pragma once
// The analyzer core: one object per analyzer run, made by the facade. It
// checks the token, makes the host object, waits for the remote switches,
// then registers the features in table order, opens the report period and
// ticks every frame: 0.5 s samples, feature updates, sample numbering and
// a restart of the period after 8000 samples. It keeps the report-wide
// facts (scene, player ids, quality, versions, device model, group id, fps)
// and tears everything down on Dispose.
//
// Threads: main thread. FrameIndex, Fps and IsInit are atomics (read by the
// logic thread and other threads); the texts are written and read on the
// main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "perf/CallbackList.h"
#include "perf/IFeature.h"
#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfanalyzerConfigManager.h"
#include "platform/engine/Scene.h"

namespace Quorvel::Perf {

class PerfAnalyzerHost;

class PerfAnalyzer : public std::enable_shared_from_this<PerfAnalyzer> {
public:
    enum class ProfilerLevelEnum : std::int32_t { LowLevel = 0, HighLevel = 1 };
    using FeatureFactory = std::function<std::shared_ptr<IFeature>()>;

    PerfAnalyzer() = default;
    ~PerfAnalyzer();
    PerfAnalyzer(const PerfAnalyzer&) = delete;
    PerfAnalyzer& operator=(const PerfAnalyzer&) = delete;

    // Feature rows: their issue's registration function gives each its
    // factory; a row without one creates nothing. Main thread.
    static void RegisterFeature(std::string_view typeName, FeatureFactory factory);
    static void UnregisterFeature(std::string_view typeName);
    // The 23 rows' type names in registration order.
    static const std::vector<std::string>& FeatureOrder();

    void Init(const std::string& token, int upLoadType, const std::string& scene,
              bool showDebugConsole);
    void StartFeature(const std::string& scene, bool showDebugConsole);
    void OnUpdate(float delta);
    bool CheckFPS();
    void ReStart();
    void OnSaveFrameData();
    void Dispose();
    void AddFeature(const std::string& typeName);

    const std::vector<std::shared_ptr<IFeature>>& Features() const { return features; }
    PerfAnalyzerHost* Host() const;
    platform::GameObject* HostObject() const { return hostObj.Get(); }

    // Statics.
    static void ALLReStart();
    static void SaveFrameData();
    static void OnLoginScene(const std::string& scene, bool isSaveReport);
    static void OnSetSceneSign(const std::string& sign);
    static void OnSetReportSign(const std::string& sign);
    static void OnSetPlayerId(const std::string& id);
    static void OnSetTestPlayerId(const std::string& id);
    static void UpdateLocalPlayerId();
    static void OnSetProfilerLevel(std::int32_t value);
    static void SetOnStartFeatureCallBack(std::function<void()> callBack);
    static float GetReportUseTime();
    static std::int32_t CountAvgFps(float allFps, std::uint16_t index);
    static std::int64_t Generate64BitHash(std::string_view input);

    static std::uint16_t FrameIndex();
    static float Fps();
    static std::int32_t AvgFps();
    static std::string SceneSign();
    static std::string PlayerId();
    static std::string Quality();
    static std::string GameVersion();
    static std::string BuildPackageName();
    static std::string DeviceModel();
    static std::int64_t GroupId();
    static ProfilerLevelEnum ProfilerLevel();
    static bool IsInit();
    static bool IsDevelopment();
    static void SetIsDevelopmentForTest(bool value);
    // The running core, or none.
    static std::shared_ptr<PerfAnalyzer> Running();

    // Stores of the facade.
    static void SetQualitySign(std::string value);
    static void SetGameVersion(std::string value);
    static void SetBuildPackageName(std::string value);

    // Called right after a closing frame advanced FrameIndex (the sync
    // files hook in here). Main thread.
    static void SetFrameIndexAdvancedHook(void (*hook)());

    // Real time since start-up of the current Player's clock, seconds.
    static double RealtimeSinceStartup();

private:
    void CreateHost();
    void ClearHost();
    void StartQuit();
    void Start();
    void InitGroupId();
    void InitFeature(bool showDebugConsole);
    void AllStart();
    void CheckUseMainThread();
    void DeviceInfoClose();
    void ListenBus();
    void UnlistenBus();

    platform::ObjectRef hostObj;
    platform::ComponentRef<PerfAnalyzerHost> host;
    std::shared_ptr<PerfanalyzerConfigManager> funcManager;
    double fpsLastInterval = 0;
    float fpsFrames = 0;
    std::atomic<float> reportUseTime{0};  // written on the main thread, read anywhere
    double reportStartTime = 0;
    std::vector<std::shared_ptr<IFeature>> features;
    bool isAllStart = false;
    PerfAnalyzerToken::UploadTypeEnum upLoadType = PerfAnalyzerToken::UploadTypeEnum::Default;
};

}  // namespace Quorvel::Perf
