#pragma once
// The analyzer's public entry point for the game: start and stop, scene,
// player, versions, quality, tags and custom lines, timed sections, a few
// device facts. Every entry but the queries does nothing while the facade
// is not initialised, and the feature it reaches does nothing while that
// feature is off.
//
// Threads: the game calls it on the main thread; SetLog and SetTag may also
// come from analyzer workers (isInit is atomic; the key-event log locks).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class Texture2D;
}

namespace Quorvel::Perf {

class PerfAnalyzer;

class PerfAnalyzerAgent {
public:
    static bool IsInit();
    // upType: PerfAnalyzerToken::UploadTypeEnum (Default 0, Dev 1, Global 2).
    static void Init(const std::string& token, int upType, const std::string& scene,
                     bool showDebugConsole);
    static void Dispose();
    static void SetOnStartFeatureCallBack(std::function<void()> callBack);

    static void SaveReport();
    // true: scene changes save nothing (console and SaveReport still do).
    static void EnabledOnlyConsoleSaveReport(bool isAutoSave);
    // Samples an automatic save needs at least (negative: 0; default 4).
    static void SetLimitMinFramePack(std::int32_t limitValue);
    static void SetSceneSign(const std::string& scene);
    static void LoginScene(const std::string& scene);
    static void SetReportSign(const std::string& reportSign);
    // A census of the loaded assets, spread over the next frames.
    static void StartResourceAssetsCheck();
    // A screenshot at the end of the frame; the callback gets every shot
    // from now on as a texture of its own (any thread).
    static void ScreenShot();
    static void SetScreenShotCallBack(
        std::function<void(std::shared_ptr<platform::ui::Texture2D>)> callBack);
    static void SetPlayerId(const std::string& id);
    static void SetTestPlayerId(const std::string& id);
    static void SetQuality(const std::string& quality);
    static void SetGameVersion(const std::string& version);
    static void SetBuildPackageName(const std::string& value);
    static void SetProfilerLevel(std::int32_t value);
    static void SetTag(const std::string& tag);
    static void SetLog(const std::string& info);
    // Runs func once in every state; while initialised its real time goes
    // to the key events. An exception of func passes to the caller.
    static void UseTimeLog(const std::string& tag, const std::function<void()>& func);
    static void UseMainThread();
    // Timed code sections of the CPU collector (main thread).
    static void EnabledSample(bool isTrue);
    static void BeginSample(std::string_view key);
    static void EndSample(std::string_view key);
    // Runs func once in every state; while initialised (and the memory
    // collector runs) its memory change is recorded. The High-level form
    // measures only at the high profiler level. An exception of func
    // passes to the caller.
    static void UseMemoryLog(const std::string& tag, const std::function<void()>& func);
    static void UseMemoryLogHightLevel(const std::string& tag, const std::function<void()>& func);
    // The script interpreter's memory figure (the game's unit).
    static void SetLuaMemory(std::int32_t value);
    // The game's traffic (any thread): one message received or sent, its
    // id and size; the pings it measured (main thread).
    static void NetworkIn(const std::string& sign, std::int32_t byteCount);
    static void NetworkOut(const std::string& sign, std::int32_t byteCount);
    static void SetPing(std::uint16_t ping);
    static void SetPhysicsPing(std::uint16_t ping);
    // Packet-loss probes of a connection (any thread): the analyzer calls
    // outAction with probe n once per sample; the game reports each echoed
    // outgoing number and each incoming number it receives.
    static void AddListenerOutLossData(const std::string& id,
                                       std::function<void(std::uint16_t)> outAction);
    static void RemoveListenerOutLossData(const std::string& id);
    static void SetInNetIndex(const std::string& id, std::uint16_t inIndex);
    static void SetOutLossIndex(const std::string& id, std::uint16_t lossIndex);
    // The log capture saves plain messages / warnings as key events (both
    // true from the start of the process).
    static void EnabledSaveLog(bool isTrue);
    static void Enabledwarning(bool isTrue);
    // Game-reported measurements: a custom recorder's value (hashCode from
    // PerfAnalyzerKey::StringToHash), report labels, the player's position
    // and rotation, the size of the position cells (at least 10).
    static void SetCustomRecorder(std::int32_t hashCode, float value);
    static void SetCustomLabel(const std::string& key, const std::string& value);
    static void SetCustomLabel(const std::string& key, std::int32_t value);
    static void SetPointAndRota(float pointX, float pointY, float pointZ, float rotaX, float rotaY,
                                float rotaZ);
    static void SetAreaSize(std::int32_t size);
    static void SetFpsCustomBtn(const std::string& name,
                                std::function<void(std::int32_t)> callBack);
    static void ChangeFpsCustomBtnName(std::int32_t id, const std::string& name);
    static std::int32_t GetDeviceUseMemory();
    static float GetFps();

    // Queries that answer also when not initialised.
    static std::int32_t GetDeviceLevel();
    static bool IsStartPerfDog();
    static std::vector<std::int32_t> GetSupportedRefresh();
    static std::int32_t GetCurrentRefreshRate();

    // The core of the current run (tests, diagnostics).
    static std::shared_ptr<PerfAnalyzer> Manager();
};

}  // namespace Quorvel::Perf
