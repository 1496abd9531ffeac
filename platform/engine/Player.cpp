/*
 * Owns the clock, log, dispatcher, scheduler, preferences and scene objects, and steps them
 * through frames in a fixed order of phases. RunFrame works out the elapsed time and DoFrame runs
 * the phases; RunFrames, Advance, RunUntil and Run are loops around RunFrame. Destroy only marks
 * an object, and DestroyPending removes marked subtrees at the end of the frame, so component
 * pointers gathered by earlier phases stay valid. Component callbacks run through Invoke, which
 * logs an exception and lets the frame go on. gCurrent holds the one Player of the process.
 */
#include "platform/engine/Player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "platform/engine/Scheduler.h"
#include "platform/engine/SystemFiles.h"
#include "platform/net/InFlightRequests.h"

namespace platform {

namespace {

// Set by the Player's constructor, cleared at the end of its destructor;
// read from any thread (HasCurrent).
std::atomic<Player*> gCurrent{nullptr};
// Set by BeginShutdown (and ~Player), cleared by the next Player; any thread.
std::atomic<bool> gShuttingDown{false};

// Guards against an endless chain of objects destroyed or created while
// objects are destroyed.
constexpr int kMaxDestroyRounds = 64;

}  // namespace

// Parts are built in the order they need each other: the markers take the clock, the dispatcher
// and preferences take the log. gCurrent is set last, so a constructor that throws leaves no
// current Player behind.
Player::Player(PlayerOptions options) : options_(std::move(options)) {
    if (gCurrent.load())
        throw std::logic_error("A Player already exists in this process");
    if (options_.dataFolder.empty())
        throw std::invalid_argument("PlayerOptions.dataFolder is empty");
    // A folder that cannot be made shows in the preference store's error line.
    std::error_code folderError;
    std::filesystem::create_directories(options_.dataFolder, folderError);
    if (options_.manualClock) {
        auto manual = std::make_unique<ManualClock>();
        // clock_ owns the clock; manual_ is a second pointer to it that stays null with a real
        // clock, and the frame loops test it to tell the two modes apart.
        manual_ = manual.get();
        clock_ = std::move(manual);
    } else {
        clock_ = std::make_unique<RealClock>();
    }
    markers_ = std::make_unique<ProfilerMarkers>(*clock_);
    log_ = std::make_unique<EngineLog>();
    dispatcher_ = std::make_shared<Dispatcher>(*log_);
    // The log took this same thread as its main thread, so the Player belongs to the thread that
    // constructs it.
    dispatcher_->BindToCurrentThread();
    // The store's callback keeps a raw pointer to the log, so the log must live as long as the
    // callback can be called.
    prefs_ = std::make_unique<PreferenceStore>(
        options_.dataFolder / "prefs.sqlite",
        [log = log_.get()](const std::string& line) { log->Error(line); });
    scheduler_ = std::make_unique<detail::Scheduler>(*this);
    // The first real-time frame then measures from here, not from whatever the clock started at.
    lastRealMs_ = clock_->RealtimeMs();
    gShuttingDown.store(false);
    gCurrent.store(this);
}

Player::~Player() {
    BeginShutdown();
    // Objects made while the others go are destroyed too; so are objects
    // made by coroutines that end at the scheduler's shutdown.
    for (int pass = 0; pass < 2; ++pass) {
        for (int round = 0; round < kMaxDestroyRounds && !objects_.empty(); ++round) {
            // Works on a copy because DestroyObjects erases from objects_ while it still walks its
            // argument.
            DestroyObjects(std::vector(objects_));
        }
        scheduler_->Shutdown();
    }
    // Whatever is left after the last round is dropped without OnDisable or OnDestroy.
    objects_.clear();
    dispatcher_->Close();
    // Cleared this late so that the callbacks above can still use Player::Current().
    gCurrent.store(nullptr);
}

Player& Player::Current() {
    auto* p = gCurrent.load();
    if (!p)
        throw std::logic_error("There is no Player");
    return *p;
}

bool Player::HasCurrent() {
    return gCurrent.load() != nullptr;
}

void Player::BeginShutdown() {
    // Stays set after this Player is gone, until another one is constructed.
    gShuttingDown.store(true);
}

bool Player::ShuttingDown() {
    return gShuttingDown.load();
}

bool Player::FinishRequestsInFlight(std::int64_t limitMs, std::int64_t deltaMs) {
    // A request's answer reaches its owner in the frame after it arrived
    // (the dispatcher, a poll), which may start the next one: done once a
    // whole frame ran with nothing in flight.
    int quietFrames = 0;
    // RunUntil asks before each frame: the first quiet check counts 1, a frame runs, and the
    // second counts 2 and ends the wait. At least one frame is therefore needed even with nothing
    // in flight, and a limit of 0 answers false.
    return RunUntil(
        [&] {
            if (InFlightRequests::Count() > 0) {
                quietFrames = 0;
                return false;
            }
            return ++quietFrames > 1;
        },
        limitMs, deltaMs);
}

void Player::SetTimeScale(double scale) {
    // Written as a negation so that NaN, which fails every comparison, is refused too. A scale of
    // 0 stops game time and fixed steps, while Update keeps running.
    if (!(scale >= 0))
        throw std::invalid_argument("time scale must be 0 or more");
    timeScale_ = scale;
}

// --- Scene

std::shared_ptr<GameObject> Player::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    objects_.push_back(object);
    if (parent)
        object->SetParent(parent);
    return object;
}

// Takes effect at the next DestroyPending: the end of the current or next frame, or an UnloadScene
// outside a frame. An object of another Player is ignored.
void Player::Destroy(GameObject& object) {
    if (&object.player_ == this)
        object.destroyPending_ = true;
}

// UnloadScene looks at this flag on roots only, so a marked child still goes when its root does.
void Player::DontDestroyOnLoad(GameObject& object) {
    object.persistent_ = true;
}

void Player::UnloadScene() {
    // Children go with their root.
    for (auto& o : objects_) {
        if (!o->parent_ && !o->persistent_)
            o->destroyPending_ = true;
    }
    // Inside a frame the last phase does this, since running phases hold raw component pointers.
    // Outside one, the objects would otherwise linger until the next frame.
    if (!inFrame_)
        DestroyPending();
}

void Player::LoadScene(std::string name) {
    // Marks only what exists now: objects created later in the same frame are unmarked and outlive
    // the old scene.
    UnloadScene();
    options_.sceneName = std::move(name);
}

// The first match in list order wins. An object marked by Destroy is still found until it is
// really destroyed.
std::shared_ptr<GameObject> Player::Find(const std::string& name) const {
    for (auto& o : objects_) {
        if (!o->destroyed_ && o->name_ == name)
            return o;
    }
    return nullptr;
}

std::vector<std::shared_ptr<GameObject>> Player::FindRoots(const std::string& name) const {
    std::vector<std::shared_ptr<GameObject>> list;
    for (auto& o : objects_) {
        if (!o->destroyed_ && !o->parent_ && o->name_ == name)
            list.push_back(o);
    }
    return list;
}

std::vector<std::shared_ptr<GameObject>> Player::Roots() const {
    std::vector<std::shared_ptr<GameObject>> list;
    for (auto& o : objects_) {
        if (!o->destroyed_ && !o->parent_)
            list.push_back(o);
    }
    return list;
}

// Returns a snapshot, so callbacks may create objects while the caller walks it. The pointers are
// not owning and hold only until their objects are destroyed.
std::vector<Component*> Player::Components(bool startedOnly) const {
    std::vector<Component*> list;
    for (auto& o : objects_) {
        if (o->destroyed_ || !o->ActiveInHierarchy())
            continue;
        for (auto& c : o->components_) {
            if (c->enabled_ && (!startedOnly || c->started_))
                list.push_back(c.get());
        }
    }
    return list;
}

// Asked again before a call because an earlier callback may have disabled the component or its
// object since the list was made.
bool Player::Live(const Component& c) {
    return c.enabled_ && !c.owner_->destroyed_ && c.owner_->ActiveInHierarchy();
}

void Player::RunHook(const std::function<void()>& hook, const char* what) {
    if (!hook)
        return;
    try {
        hook();
    } catch (...) {
        LogCurrentException(*log_, what);
    }
}

void Player::Invoke(Component& c, const char* callback, const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        // An Exception message; the stack trace is what the host knows.
        const std::string& object = c.Owner().Name();
        // If Update throws on an object named Door, the sink line starts with: Update failed on
        // "Door". The component stays enabled and is called again next frame.
        LogCurrentExceptionAsException(
            *log_, std::string(callback) + " failed on \"" + object + "\"",
            "at " + DemangledName(typeid(c).name()) + "." + callback + " (object \"" + object +
                "\")");
    }
}

void Player::ForEachComponent(const std::function<void(Component&)>& fn) {
    for (auto* c : Components(false)) fn(*c);
}

void Player::DestroyPending() {
    // Callbacks run by one round may mark more objects, so each round gathers afresh. Marks left
    // after the last round wait for the next call.
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        std::vector<std::shared_ptr<GameObject>> doomed;
        for (auto& o : objects_) {
            if (o->destroyed_)
                continue;
            // A pending object takes its subtree with it.
            for (const GameObject* at = o.get(); at; at = at->parent_) {
                // With A marked, its child B and grandchild C are listed as well, because the walk
                // up from each of them reaches A.
                if (at->destroyPending_) {
                    doomed.push_back(o);
                    break;
                }
            }
        }
        if (doomed.empty())
            return;
        DestroyObjects(doomed);
    }
}

// Each stage covers all the objects before the next begins. By the first callback every doomed
// object already reads as destroyed, and no component is freed until all OnDisable and OnDestroy
// calls are done, so callbacks can still reach each other's components.
void Player::DestroyObjects(const std::vector<std::shared_ptr<GameObject>>& doomed) {
    for (auto& o : doomed) o->destroyed_ = true;
    for (auto& o : doomed) {
        try {
            o->destroySource_.Cancel();  // waits tied to the object end here
        } catch (...) {
            LogCurrentException(*log_, "Destroy token callback failed on \"" + o->name_ + "\"");
        }
    }
    // Only components that woke hear of it.
    for (auto& o : doomed) {
        // An index with the size read each time holds up when a callback adds a component to this
        // object; an iterator could be left dangling.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (!c.enabled_)
                continue;
            // Cleared before the call, so the callback sees itself disabled and cannot be given
            // OnDisable twice.
            c.enabled_ = false;
            Invoke(c, "OnDisable", [&] { c.OnDisable(); });
        }
    }
    for (auto& o : doomed) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_)
                Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
        }
    }
    for (auto& o : doomed) {
        // The list is detached first, so a component destructor that looks at its owner finds no
        // components rather than a half-destroyed list.
        auto components = std::move(o->components_);
        o->components_.clear();
        components.clear();
    }
    for (auto& o : doomed) {
        // Only a surviving parent needs the link removed; a doomed one clears its whole child list
        // below.
        if (o->parent_ && !o->parent_->destroyed_)
            std::erase(o->parent_->children_, o.get());
        o->parent_ = nullptr;
        o->children_.clear();
    }
    // Drops the list's share of each object. One still held elsewhere lives on as an empty shell
    // without parent, children or components.
    std::erase_if(objects_, [](auto& o) { return o->destroyed_; });
}

// --- Frames

void Player::RunFrame(std::int64_t deltaMs) {
    if (inFrame_)
        throw std::logic_error("RunFrame called during a frame");
    std::int64_t delta = 0;
    // With a manual clock, deltaMs is the step and a negative one counts as 0. With a real clock
    // the argument is ignored and the time measured since the last frame is used.
    if (manual_) {
        delta = std::max<std::int64_t>(deltaMs, 0);
        manual_->Advance(delta);
        lastRealMs_ = manual_->RealtimeMs();
    } else {
        const auto now = clock_->RealtimeMs();
        delta = std::max<std::int64_t>(now - lastRealMs_, 0);
        lastRealMs_ = now;
    }
    DoFrame(delta);
}

void Player::DoFrame(std::int64_t realDeltaMs) {
    inFrame_ = true;
    // Clears the flag even when an exception leaves the frame; otherwise every later RunFrame
    // would throw.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inFrame_};

    // 1. time (the markers and render counters of the last frame close)
    markers_->BeginFrame();
    renderCounters_.BeginFrame();
    ++frameCount_;
    unscaledTimeMs_ += static_cast<double>(realDeltaMs);
    // A 16 ms frame at scale 0.5 adds 16 to unscaled time but 8 to game time and to the fixed-step
    // accumulator.
    deltaMs_ = static_cast<double>(realDeltaMs) * timeScale_;
    gameTimeMs_ += deltaMs_;
    fixedAccumulatorMs_ += deltaMs_;

    // 2. dispatcher
    dispatcher_->Drain();

    // 3. fixed steps
    const auto fixed = static_cast<double>(options_.fixedDeltaMs);
    markers_->Begin(ProfilerMarkers::kFixedBehaviourUpdate);
    // With a fixed step of 20 and 50 ms gathered, two steps run and 10 ms carry over. The test for
    // fixed > 0 prevents an endless loop when the step is 0.
    while (fixed > 0 && fixedAccumulatorMs_ >= fixed) {
        fixedAccumulatorMs_ -= fixed;
        for (auto* c : Components(true)) {
            if (Live(*c))
                Invoke(*c, "FixedUpdate", [c] { c->FixedUpdate(); });
        }
    }

    // 4. Start, then Update, for the components of this phase's start that
    // are still live and active when their turn comes
    // (components are freed only in phase 10, so the pointers hold).
    markers_->End(ProfilerMarkers::kFixedBehaviourUpdate);
    const auto components = Components(false);
    for (auto* c : components) {
        if (!Live(*c) || c->started_)
            continue;
        // Set before the call, so a Start that throws is not tried again each frame.
        c->started_ = true;
        Invoke(*c, "Start", [c] { c->Start(); });
    }
    markers_->Begin(ProfilerMarkers::kBehaviourUpdate);
    for (auto* c : components) {
        // A component disabled at its Start turn and enabled again since is still unstarted here;
        // it waits for the next frame.
        if (Live(*c) && c->started_)
            Invoke(*c, "Update", [c] { c->Update(); });
    }
    markers_->End(ProfilerMarkers::kBehaviourUpdate);

    // 5. coroutines and timers
    markers_->Begin(ProfilerMarkers::kCoroutinesDelayedCalls);
    scheduler_->RunFrame();
    markers_->End(ProfilerMarkers::kCoroutinesDelayedCalls);

    // 6. late updates
    markers_->Begin(ProfilerMarkers::kLateBehaviourUpdate);
    // A fresh list, so components started in this frame are included, while those created during
    // Update wait for their Start.
    for (auto* c : Components(true)) {
        if (Live(*c))
            Invoke(*c, "LateUpdate", [c] { c->LateUpdate(); });
    }
    markers_->End(ProfilerMarkers::kLateBehaviourUpdate);

    // 7. canvas update, 8. render, 9. end-of-frame waits
    RunHook(canvasUpdate_, "Canvas update failed");
    markers_->Begin(ProfilerMarkers::kRenderLoopDraw);
    RunHook(render_, "Render failed");
    markers_->End(ProfilerMarkers::kRenderLoopDraw);
    // Runs before the deferred destroys, so objects marked in this frame still exist for these
    // waits.
    scheduler_->RunEndOfFrame();

    // 10. deferred destroys
    DestroyPending();
}

void Player::RunFrames(int count, std::int64_t deltaMs) {
    for (int i = 0; i < count; ++i) RunFrame(deltaMs);
}

void Player::Advance(std::int64_t ms, std::int64_t deltaMs) {
    // At least 1, since a manual clock stepped by 0 would never reach the end of the loop.
    deltaMs = std::max<std::int64_t>(deltaMs, 1);
    const auto start = clock_->RealtimeMs();
    for (;;) {
        const auto remaining = ms - (clock_->RealtimeMs() - start);
        if (remaining <= 0)
            return;
        if (manual_) {
            // The last step is trimmed to land exactly on the target: 50 ms in steps of 20 runs
            // frames of 20, 20 and 10.
            RunFrame(std::min(deltaMs, remaining));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(deltaMs, remaining)));
            RunFrame(deltaMs);
        }
    }
}

bool Player::RunUntil(const std::function<bool()>& pred, std::int64_t limitMs,
                      std::int64_t deltaMs) {
    deltaMs = std::max<std::int64_t>(deltaMs, 1);
    const auto start = clock_->RealtimeMs();
    for (;;) {
        // Asked before the limit is checked, so a condition met by the last frame still counts,
        // and one already true runs no frame.
        if (pred())
            return true;
        if (clock_->RealtimeMs() - start >= limitMs)
            return false;
        if (!manual_)
            std::this_thread::sleep_for(std::chrono::milliseconds(deltaMs));
        RunFrame(deltaMs);
    }
}

void Player::Run(int targetFps, const std::function<bool()>& keepRunning) {
    using namespace std::chrono;
    targetFrameRate_ = targetFps;
    // A target of 0 or less means no pacing. At 60 the period is about 16.67 ms and frameMs is cut
    // to 16, which only a manual clock uses.
    const auto period = targetFps > 0
                            ? duration_cast<steady_clock::duration>(seconds(1)) / targetFps
                            : steady_clock::duration::zero();
    const auto frameMs = duration_cast<milliseconds>(period).count();
    auto next = steady_clock::now();
    while (!quitRequested_ && (!keepRunning || keepRunning())) {
        RunFrame(frameMs);
        if (manual_ || period == steady_clock::duration::zero())
            continue;
        // Counted from the previous deadline rather than from now, so small oversleeps do not add
        // up.
        next += period;
        const auto now = steady_clock::now();
        if (next < now) {
            next = now;  // late: no catching up with a burst of frames
        } else {
            markers_->Begin(ProfilerMarkers::kWaitForTargetFPS);
            std::this_thread::sleep_until(next);
            markers_->End(ProfilerMarkers::kWaitForTargetFPS);
        }
    }
}

float Player::BatteryLevel() {
    if (!batteryProbed_) {
        // The search for the file happens once; an empty path afterwards means none was found.
        batteryProbed_ = true;
        batteryFile_ = SystemFiles(options_.systemRoot).BatteryCapacityFile().value_or("");
    }
    if (!batteryFile_.empty()) {
        // The file is read anew on each call, and 87 becomes 0.87. If it cannot be read, the
        // configured level is returned.
        if (const auto percent = ReadIntegerFile(batteryFile_.c_str()))
            return static_cast<float>(*percent) / 100.0f;
    }
    return options_.batteryLevel;
}

// --- Application events

void Player::SendFocus(bool hasFocus) {
    // Enabled components on active objects hear this even before their Start has run.
    ForEachComponent([&](Component& c) {
        Invoke(c, "OnApplicationFocus", [&] { c.OnApplicationFocus(hasFocus); });
    });
}

void Player::SendQuit() {
    ForEachComponent(
        [&](Component& c) { Invoke(c, "OnApplicationQuit", [&] { c.OnApplicationQuit(); }); });
    // Saved after the callbacks, so preferences set in OnApplicationQuit are included.
    try {
        prefs_->Save();
    } catch (...) {
        LogCurrentException(*log_, "Saving preferences failed");
    }
}

}  // namespace platform
