#pragma once
// The engine component on the persistent scene object "[PerfAnalyzer]": it
// owns the update registry and ticks it from the engine's per-frame,
// fixed-step and late callbacks, raises the analyzer's quit and focus-return
// events, runs the 100 ms logic task (on real time, so it runs at time
// scale 0) and tracks whether the debug console's view is open.
//
// Threads: everything on the main thread but IsOpenUI and IsShowView,
// atomics read by features on other threads.
#include <atomic>
#include <cstdint>
#include <memory>

#include "perf/CallbackList.h"
#include "perf/UpdateRegister.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"

namespace Quorvel::Perf {

class PerfAnalyzerHost final : public platform::Component {
public:
    static constexpr std::int64_t THREAD_UPDATE_TIME = 100;

    // Raised once when the application quits, then cleared.
    static CallbackList<>& OnApplicationQuitCallBack();
    // Raised when focus returns after at least 1 s away (seconds away).
    static CallbackList<float>& OnApplicationFocusCallBack();
    // Run by the logic task.
    static CallbackList<>& OnUpdateLogic();
    // The live host, or null.
    static PerfAnalyzerHost* Host();
    static std::atomic<bool> IsOpenUI;    // the console's view is open
    static std::atomic<bool> IsShowView;  // the console was asked for at start; never cleared

    // Marks the object persistent and makes the registry.
    void Init();
    void ShowView();
    void InitView();
    void ClearUI();
    // Adds to OnUpdateLogic and starts the logic task when none runs.
    static void AddUpdateLogic(const void* target, const char* operation,
                               std::function<void()> action);
    static void RemoveUpdateLogic(const void* target, const char* operation);
    void Clear();

    const std::shared_ptr<UpdateRegister>& Registry() const { return updateRegister; }
    bool LogicTaskRunning() const { return isStartUpdateLogic; }

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

private:
    platform::Task<void> LogicTask();
    void StartLogicTask();

    std::shared_ptr<UpdateRegister> updateRegister;
    double outFocusTime = 0;  // real seconds when focus was lost; 0 = none
    bool isStartUpdateLogic = false;
};

}  // namespace Quorvel::Perf
