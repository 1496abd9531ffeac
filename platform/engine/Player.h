#pragma once
// The engine player: one per process, created by the app or a test fixture
// on the thread that becomes the main thread. Engine services are reached
// through it (Player::Current()).
//
// One frame, in this order:
//   1. advance time (manual clock: by the given delta; real clock: measured)
//   2. drain the main-thread dispatcher
//   3. fixed-step updates (FixedUpdate, FixedDeltaMs of game time a step)
//   4. per-frame updates: Start for components not started yet, then Update
//   5. coroutines and timers: CancelAfter sources due on real time, delays
//      due on game time, next-frame and until-waits, timers and repeating
//      tasks due
//   6. late updates
//   7. canvas update (the UI layer's hook: forced layouts, then the meshes
//      of changed texts)
//   8. render (the UI layer's hook, when a frame was asked for)
//   9. end-of-frame waits (WaitForEndOfFrame)
//  10. deferred destroys
// Start, FixedUpdate, Update and LateUpdate reach only components that woke
// and whose object is active in the hierarchy; a component that woke during
// a frame starts in the next phase 4 (see Scene.h for the wake). An
// exception thrown by a component callback is logged as an error and the
// frame goes on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Dispatcher.h"
#include "platform/engine/Facts.h"
#include "platform/engine/FrameCounters.h"
#include "platform/engine/Log.h"
#include "platform/engine/Profiler.h"
#include "platform/engine/ProfilerMarkers.h"
#include "platform/engine/Scene.h"
#include "platform/prefs/PreferenceStore.h"

namespace platform {

namespace detail {
class Scheduler;
}

struct PlayerOptions {
    std::filesystem::path dataFolder;    // persistent data folder (created when missing)
    std::filesystem::path assetsFolder;  // read-only assets folder
    bool manualClock = false;            // tests: time moves only through RunFrame
    AppFacts facts = AppFacts::Detect();
    std::int64_t fixedDeltaMs = 20;
    // Where the battery's sys/class/power_supply is read ("/"; tests give
    // a fixture tree).
    std::filesystem::path systemRoot = "/";
    // The battery level (0..1) when no battery is found there; negative:
    // none.
    float batteryLevel = -1;
    std::string sceneName = "Main";  // the name of the scene active at start
};

class Player {
public:
    explicit Player(PlayerOptions options);
    ~Player();  // fires every destroy token, destroys all objects, closes the dispatcher
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player& Current();  // throws std::logic_error when there is none
    static bool HasCurrent();

    // Services.
    IClock& Clock() { return *clock_; }
    ManualClock* Manual() { return manual_; }  // null on the real clock
    Dispatcher& MainThread() { return *dispatcher_; }
    // The dispatcher for holders that may outlive the Player (a post after
    // it is gone finds none).
    std::weak_ptr<Dispatcher> MainThreadHandle() { return dispatcher_; }
    EngineLog& Log() { return *log_; }
    PreferenceStore& Prefs() { return *prefs_; }
    AppFacts& Facts() { return options_.facts; }
    const std::filesystem::path& DataFolder() const { return options_.dataFolder; }
    const std::filesystem::path& AssetsFolder() const { return options_.assetsFolder; }
    detail::Scheduler& Scheduler() { return *scheduler_; }
    EngineProfiler& Profiler() { return profiler_; }
    // The profiler markers and the render counters (last completed frame).
    ProfilerMarkers& Markers() { return *markers_; }
    FrameCounters& RenderCounters() { return renderCounters_; }
    // The battery's charge, 0..1: the capacity of the first
    // sys/class/power_supply/BAT* below the system root (looked for once),
    // else the option's level (negative: no reading). Reads allocate nothing.
    float BatteryLevel();
    void SetBatteryLevel(float level) { options_.batteryLevel = level; }

    // The frame rate the player aims at: Run's target (60 until Run or a
    // test sets it).
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Time of the current frame.
    double TimeMs() const { return gameTimeMs_; }  // scaled game time
    double UnscaledTimeMs() const { return unscaledTimeMs_; }
    double DeltaTimeMs() const { return deltaMs_; }  // scaled
    std::int64_t FrameCount() const { return frameCount_; }
    std::int64_t FixedDeltaMs() const { return options_.fixedDeltaMs; }  // game time a fixed step
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale);

    // Scene.
    std::shared_ptr<GameObject> CreateObject(std::string name, GameObject* parent = nullptr);
    void Destroy(GameObject& object);  // deferred to the end of the frame
    void DontDestroyOnLoad(GameObject& object);
    // Destroys every object that is not persistent (a scene change): at once
    // between frames, at the end of the frame when called during one.
    void UnloadScene();
    // The active scene's name; LoadScene unloads the scene (as UnloadScene)
    // and makes `name` the active one.
    const std::string& ActiveSceneName() const { return options_.sceneName; }
    void LoadScene(std::string name);
    std::shared_ptr<GameObject> Find(const std::string& name) const;
    // Every live root object of that name, in creation order.
    std::vector<std::shared_ptr<GameObject>> FindRoots(const std::string& name) const;
    // Every live root object, in creation order.
    std::vector<std::shared_ptr<GameObject>> Roots() const;

    // The UI layer's frame phases 7 and 8 (platform/ui sets them; empty:
    // skipped).
    void SetCanvasUpdate(std::function<void()> update) { canvasUpdate_ = std::move(update); }
    void SetRender(std::function<void()> render) { render_ = std::move(render); }

    // Frames.
    void RunFrame(std::int64_t deltaMs);  // manual clock: advances it by deltaMs first
    void RunFrames(int count, std::int64_t deltaMs = 16);
    // Runs frames of deltaMs until `ms` of time have passed.
    void Advance(std::int64_t ms, std::int64_t deltaMs = 16);
    // Runs frames until pred() holds; false when limitMs passed first. On the
    // real clock each frame sleeps deltaMs (for waits on worker threads).
    bool RunUntil(const std::function<bool()>& pred, std::int64_t limitMs,
                  std::int64_t deltaMs = 16);
    // Real loop at a target rate until QuitRequested() or keepRunning() is false.
    void Run(int targetFps, const std::function<bool()>& keepRunning = {});

    void SendFocus(bool hasFocus);
    void SendQuit();  // OnApplicationQuit on every component, then saves Prefs()
    // The game asks the host to end the run, with the process's exit code.
    void RequestQuit(int exitCode = 0) {
        quitRequested_ = true;
        quitExitCode_ = exitCode;
    }
    bool QuitRequested() const { return quitRequested_; }
    int QuitExitCode() const { return quitExitCode_; }

    // Shutdown. The host calls BeginShutdown when the run ends (before its
    // last frames and SendQuit); ~Player begins it too. From then on
    // ShuttingDown() is true and modules start no new work, such as requests.
    void BeginShutdown();
    // True while the current Player shuts down. Any thread.
    static bool ShuttingDown();
    // Runs frames until no request is in flight (platform::InFlightRequests)
    // for one whole frame, or `limitMs` of real time passed; false then.
    bool FinishRequestsInFlight(std::int64_t limitMs, std::int64_t deltaMs = 16);

private:
    friend class GameObject;
    void DoFrame(std::int64_t realDeltaMs);
    void RunHook(const std::function<void()>& hook, const char* what);
    // Woke, enabled and on a live object active in the hierarchy.
    static bool Live(const Component& c);
    void ForEachComponent(const std::function<void(Component&)>& fn);
    // Components of live objects as of now that woke and are active in the
    // hierarchy (optionally only started ones).
    std::vector<Component*> Components(bool startedOnly) const;
    // Calls one callback; an exception is logged as an error.
    void Invoke(Component& c, const char* callback, const std::function<void()>& call);
    void DestroyPending();
    // Fires the destroy tokens, then OnDestroy, then frees the components.
    void DestroyObjects(const std::vector<std::shared_ptr<GameObject>>& doomed);

    PlayerOptions options_;
    std::unique_ptr<IClock> clock_;
    ManualClock* manual_ = nullptr;
    std::unique_ptr<EngineLog> log_;
    std::shared_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<detail::Scheduler> scheduler_;
    EngineProfiler profiler_;
    std::unique_ptr<ProfilerMarkers> markers_;
    FrameCounters renderCounters_ = MakeRenderCounters();
    std::string batteryFile_;  // "" when none was found
    bool batteryProbed_ = false;
    std::vector<std::shared_ptr<GameObject>> objects_;  // every object, roots and children
    std::function<void()> canvasUpdate_;
    std::function<void()> render_;
    double gameTimeMs_ = 0;
    double unscaledTimeMs_ = 0;
    double deltaMs_ = 0;
    double fixedAccumulatorMs_ = 0;
    double timeScale_ = 1.0;
    std::int64_t frameCount_ = 0;
    std::int64_t lastRealMs_ = 0;
    bool quitRequested_ = false;
    int quitExitCode_ = 0;
    bool inFrame_ = false;
    int targetFrameRate_ = 60;
};

}  // namespace platform
