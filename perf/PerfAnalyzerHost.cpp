/*
 * Drives the analyzer from engine callbacks and from a self-paced coroutine. Init must come first,
 * because it publishes the host and creates the registry that the three update callbacks forward
 * to. Console messages open and close the view through listeners tied to this object, while the
 * callback lists are static and outlive any one host. Clear undoes all of this and also runs on
 * destruction.
 */
#include "perf/PerfAnalyzerHost.h"

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "platform/base/Format.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

PerfAnalyzerHost* gHost = nullptr;  // main thread

constexpr const char* kOpenUiOp = "PerfAnalyzerHost.InitView";
constexpr const char* kCloseUiOp = "PerfAnalyzerHost.ClearUI";

}  // namespace

std::atomic<bool> PerfAnalyzerHost::IsOpenUI{false};
std::atomic<bool> PerfAnalyzerHost::IsShowView{false};

// The list is built on first use, so callers can register before a host exists.
CallbackList<>& PerfAnalyzerHost::OnApplicationQuitCallBack() {
    static CallbackList<> list;
    return list;
}

CallbackList<float>& PerfAnalyzerHost::OnApplicationFocusCallBack() {
    static CallbackList<float> list;
    return list;
}

CallbackList<>& PerfAnalyzerHost::OnUpdateLogic() {
    static CallbackList<> list;
    return list;
}

PerfAnalyzerHost* PerfAnalyzerHost::Host() {
    return gHost;
}

void PerfAnalyzerHost::Init() {
    gHost = this;
    GetPlayer().DontDestroyOnLoad(Owner());
    updateRegister = std::make_shared<UpdateRegister>();
    UpdateRegister::SetInstance(updateRegister);
}

void PerfAnalyzerHost::ShowView() {
    IsShowView = true;
    // This listener stays until Clear, so the console can reopen the view after ClearUI has closed
    // it.
    MessageManager::AddListener(Message_DebugConsole::OpenPerfanalyzerUI::ID,
                                MakeHandler<Message_DebugConsole::OpenPerfanalyzerUI>(
                                    this, kOpenUiOp, [this](const auto&) { InitView(); }));
    InitView();
}

void PerfAnalyzerHost::InitView() {
    // A repeated open request stops here, which keeps the close listener from being added twice.
    if (IsOpenUI)
        return;
    IsOpenUI = true;
    MessageManager::AddListener(Message_DebugConsole::ClosePerfanalyzerUI::ID,
                                MakeHandler<Message_DebugConsole::ClosePerfanalyzerUI>(
                                    this, kCloseUiOp, [this](const auto&) { ClearUI(); }));
    if (auto callBack = Message_DebugConsole::InitUICallBack())
        callBack();
}

void PerfAnalyzerHost::ClearUI() {
    if (!IsOpenUI)
        return;
    IsOpenUI = false;
    // The handler body is empty because nothing is to be run; the object and operation name match
    // those InitView registered.
    MessageManager::RemoveListener(Message_DebugConsole::ClosePerfanalyzerUI::ID,
                                   MessageHandler{this, kCloseUiOp, {}});
}

void PerfAnalyzerHost::AddUpdateLogic(const void* target, const char* operation,
                                      std::function<void()> action) {
    OnUpdateLogic().Add(target, operation, std::move(action));
    // Without a host the action is just stored; a later call made with a host starts the task,
    // which then runs both.
    if (gHost && !gHost->isStartUpdateLogic)
        gHost->StartLogicTask();
}

void PerfAnalyzerHost::RemoveUpdateLogic(const void* target, const char* operation) {
    OnUpdateLogic().Remove(target, operation);
}

void PerfAnalyzerHost::StartLogicTask() {
    // Set before spawning, because LogicTask ends as soon as it reads false.
    isStartUpdateLogic = true;
    platform::Spawn(LogicTask());
}

platform::Task<void> PerfAnalyzerHost::LogicTask() {
    const auto token = DestroyToken();
    auto& clock = GetPlayer().Clock();
    auto& log = GetPlayer().Log();
    for (;;) {
        if (!isStartUpdateLogic)
            co_return;
        const auto t0 = clock.RealtimeNs();
        // A throwing callback is logged and the loop goes on, so one failure does not end the
        // task.
        try {
            OnUpdateLogic().Invoke();
        } catch (...) {
            platform::LogCurrentException(log, "[PerfAnalyzer] logic task");
        }
        const std::int64_t elapsedMs = (clock.RealtimeNs() - t0) / 1000000;
        // The wait is what remains of the period: a 30 ms pass waits 70 ms, while a 130 ms pass
        // gives -30 and yields one frame, so the loop never spins without suspending.
        const std::int64_t rest = THREAD_UPDATE_TIME - elapsedMs;
        if (rest <= 0)
            co_await platform::NextFrame(token);
        else
            co_await platform::DelayRealtime(rest, token);
    }
}

void PerfAnalyzerHost::Clear() {
    // The registry is null on a second call, for example when OnDestroy follows an explicit Clear.
    if (updateRegister) {
        updateRegister->Clear();
        updateRegister.reset();
    }
    Message_DebugConsole::ClosePerfanalyzerUI::Send();
    MessageManager::RemoveListener(Message_DebugConsole::OpenPerfanalyzerUI::ID,
                                   MessageHandler{this, kOpenUiOp, {}});
    ClearUI();
    OnApplicationQuitCallBack().Clear();
    OnApplicationFocusCallBack().Clear();
    OnUpdateLogic().Clear();
    // The task sees this on its next turn and returns.
    isStartUpdateLogic = false;
    // If another host has since run Init, its pointer is left in place.
    if (gHost == this)
        gHost = nullptr;
}

void PerfAnalyzerHost::Update() {
    // The local copy keeps the registry alive through the tick even if a callback calls Clear and
    // resets the member.
    if (const auto registry = updateRegister)
        registry->OnUpdate(static_cast<float>(GetPlayer().DeltaTimeMs() / 1000.0));
}

void PerfAnalyzerHost::FixedUpdate() {
    if (const auto registry = updateRegister)
        registry->OnFixUpdate(static_cast<float>(GetPlayer().FixedDeltaMs() / 1000.0));
}

void PerfAnalyzerHost::LateUpdate() {
    if (const auto registry = updateRegister)
        registry->OnLateUpdate(static_cast<float>(GetPlayer().DeltaTimeMs() / 1000.0));
}

void PerfAnalyzerHost::OnApplicationQuit() {
    auto& quit = OnApplicationQuitCallBack();
    if (quit.Empty())
        return;
    quit.Invoke();
    // Emptied after the call, so a second quit notification finds nothing to run.
    quit.Clear();
}

void PerfAnalyzerHost::OnApplicationFocus(bool hasFocus) {
    const double now = PerfAnalyzer::RealtimeSinceStartup();
    if (!hasFocus) {
        outFocusTime = now;
        return;
    }
    if (outFocusTime <= 0)
        return;
    // Focus lost at 40.0 and regained at 42.5 gives 2.5, which goes into the tag and to the
    // callbacks.
    const float away = static_cast<float>(now - outFocusTime);
    if (away < 1.0f)
        return;
    outFocusTime = 0;
    PerfAnalyzerAgent::SetTag(platform::Format("切后台时间：{0}", away));
    OnApplicationFocusCallBack().Invoke(away);
}

void PerfAnalyzerHost::OnDestroy() {
    Clear();
}

}  // namespace Quorvel::Perf
