// The frame: phase order, Start before Update, deferred destroys, scene
// unloads and the Player's shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Task.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::CancellationToken;
using platform::Component;
using platform::OperationCanceledException;
using platform::Task;
using Events = std::vector<std::string>;

// Waits a frame, records "coroutine", and so on until cancelled.
Task<> EveryFrame(Events* events, CancellationToken token) {
    // Has no exit of its own: the loop ends when cancelling the token makes the wait throw.
    for (;;) {
        co_await platform::NextFrame(token);
        events->push_back("coroutine");
    }
}

// Records its callbacks; starts EveryFrame tied to its object in Start.
class Recorder : public Component {
public:
    // Keeps a reference, so the vector must outlive the component, its OnDestroy included.
    explicit Recorder(Events& events, bool coroutine = false)
        : events_(events), coroutine_(coroutine) {}
    void Awake() override { events_.push_back("Awake"); }
    void Start() override {
        events_.push_back("Start");
        // The object's own token ties the coroutine to it; without that the wait would outlive the
        // object.
        if (coroutine_)
            platform::Spawn(EveryFrame(&events_, DestroyToken()));
    }
    void Update() override { events_.push_back("Update"); }
    void FixedUpdate() override { events_.push_back("FixedUpdate"); }
    void LateUpdate() override { events_.push_back("LateUpdate"); }
    void OnDestroy() override { events_.push_back("OnDestroy"); }
    void OnApplicationFocus(bool focus) override { events_.push_back(focus ? "Focus" : "Blur"); }
    void OnApplicationQuit() override { events_.push_back("Quit"); }

private:
    Events& events_;
    bool coroutine_;
};

class FrameTest : public testsupport::PlayerFixture {
protected:
    Events events_;
};

TEST_F(FrameTest, PhasesRunInFrameOrder) {
    auto object = P().CreateObject("recorder");
    object->AddComponent<Recorder>(events_, true);
    // Awake runs inside AddComponent, before any frame.
    EXPECT_EQ(events_, (Events{"Awake"}));
    events_.clear();

    // Not started yet: no FixedUpdate although a fixed step is due.
    P().MainThread().Post([&] { events_.push_back("post"); });
    P().RunFrame(20);
    // The coroutine is missing because it began waiting in this frame's Start and resumes in the
    // next one. The 20 ms step is used up even though nothing received it; carried over, it would
    // make 65 ms and three steps in the frame below.
    EXPECT_EQ(events_, (Events{"post", "Start", "Update", "LateUpdate"}));
    events_.clear();

    // Two fixed steps of 20 ms in a 45 ms frame; the remainder carries over.
    P().MainThread().Post([&] { events_.push_back("post"); });
    P().RunFrame(45);
    // Waits for the next frame resume between Update and LateUpdate.
    EXPECT_EQ(events_,
              (Events{"post", "FixedUpdate", "FixedUpdate", "Update", "coroutine", "LateUpdate"}));
    events_.clear();

    P().RunFrame(15);  // 5 + 15 = one more step
    EXPECT_EQ(events_, (Events{"FixedUpdate", "Update", "coroutine", "LateUpdate"}));
    events_.clear();

    P().Destroy(*object);
    // The step above left no remainder, so 10 ms is too short for a FixedUpdate. The object still
    // gets its other callbacks, since Destroy takes effect at the end of the frame.
    P().RunFrame(10);
    EXPECT_EQ(events_, (Events{"Update", "coroutine", "LateUpdate", "OnDestroy"}));
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(P().Find("recorder"), nullptr);
    // The coroutine was waiting again when the object died; its wait must be gone too.
    EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
}

// Adds a Recorder to its object from one of its callbacks in a given frame.
class Adder : public Component {
public:
    Adder(Events& events, std::string when, std::int64_t frame)
        : events_(events), when_(std::move(when)), frame_(frame) {}
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }

private:
    void Add(const std::string& now) {
        // The frame check keeps a callback that runs every frame from adding another Recorder
        // later on.
        if (now == when_ && GetPlayer().FrameCount() == frame_) {
            // Changes the object's component list while the Player is calling into that same
            // object, which is the situation under test.
            Owner().AddComponent<Recorder>(events_);
        }
    }
    Events& events_;
    std::string when_;
    std::int64_t frame_;
};

TEST_F(FrameTest, ComponentAddedDuringAFrameStartsInTheNextUpdatePhase) {
    struct Case {
        std::string addedIn;
        Events frame2;  // the frame after the one that added it
        Events frame3;
    };
    const std::vector<Case> cases = {
        // Added in FixedUpdate: starts in the Update phase of the same frame.
        {"FixedUpdate",
         {"Awake", "Start", "Update", "LateUpdate"},
         {"FixedUpdate", "Update", "LateUpdate"}},
        {"Update", {"Awake"}, {"Start", "Update", "LateUpdate"}},
        {"LateUpdate", {"Awake"}, {"Start", "Update", "LateUpdate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addedIn);
        events_.clear();
        auto object = P().CreateObject("adder");
        // Two frames ahead: Adder itself needs the first one to start, and only then receives
        // FixedUpdate.
        object->AddComponent<Adder>(events_, c.addedIn, P().FrameCount() + 2);
        P().RunFrame(10);  // Adder starts; no fixed step yet
        // 10 + 10 reaches one step of 20 ms, so each callback of Adder runs once in this frame.
        // This is the frame in which the Recorder is added.
        P().RunFrame(10);  // first fixed step
        EXPECT_EQ(events_, c.frame2);
        events_.clear();
        P().RunFrame(20);
        // A Recorder added in Update or LateUpdate has not started when this frame's fixed step
        // runs, so it gets no FixedUpdate here.
        EXPECT_EQ(events_, c.frame3);
        P().Destroy(*object);
        // A frame of no length carries out the destroy without adding time. Each case thus spends
        // 40 ms, two whole steps, and the next begins with no remainder. The OnDestroy recorded
        // here is cleared at the top of the loop.
        P().RunFrame(0);
    }
}

// The delay is far longer than these tests run, so it ends by cancellation. The exception is
// caught here, which lets an awaiting caller continue normally, and its token tells whether the
// caller's own token or another one ended the wait.
Task<> WaitForever(Events* events, CancellationToken token) {
    try {
        co_await platform::Delay(1'000'000, token);
        events->push_back("resumed");
    } catch (const OperationCanceledException& e) {
        events->push_back(e.Token() == token ? "canceled" : "canceled by another token");
    }
}

// Records whether its object was marked destroyed when its wait ended.
class Waiter : public Component {
public:
    explicit Waiter(Events& events) : events_(events) {}
    void Start() override { platform::Spawn(Wait(this)); }
    void Update() override {
        // Set by the test between frames, so that the destroy is requested from inside a running
        // callback.
        if (destroyInUpdate)
            GetPlayer().Destroy(Owner());
    }
    void OnDestroy() override { events_.push_back("OnDestroy"); }
    bool destroyInUpdate = false;

private:
    // Holds a plain pointer to the component. That works because the wait ends before OnDestroy,
    // while the component still exists.
    static Task<> Wait(Waiter* self) {
        co_await WaitForever(&self->events_, self->DestroyToken());
        // Read after the wait has ended: the object is already marked destroyed when its token
        // fires.
        self->events_.push_back(self->Owner().IsDestroyed() ? "object destroyed" : "object alive");
    }
    Events& events_;
};

TEST_F(FrameTest, DestroyIsDeferredAndEndsWaitsBeforeOnDestroy) {
    auto object = P().CreateObject("waiter");
    auto& waiter = object->AddComponent<Waiter>(events_);
    P().RunFrame(16);
    waiter.destroyInUpdate = true;
    P().RunFrame(16);
    // Nothing precedes "canceled": the first frame only started the wait. The order is token,
    // continuation of the waiting coroutine, then OnDestroy.
    EXPECT_EQ(events_, (Events{"canceled", "object destroyed", "OnDestroy"}));
    EXPECT_EQ(object->GetComponent<Waiter>(), nullptr);
    EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
}

TEST_F(FrameTest, DestroyOutsideAFrameWaitsForTheEndOfTheNextFrame) {
    auto object = P().CreateObject("r");
    object->AddComponent<Recorder>(events_);
    P().Destroy(*object);
    // The request is only noted; the object even starts and lives through a whole frame before it
    // goes.
    EXPECT_FALSE(object->IsDestroyed());
    events_.clear();
    P().RunFrame(16);
    EXPECT_EQ(events_, (Events{"Start", "Update", "LateUpdate", "OnDestroy"}));
    EXPECT_TRUE(object->IsDestroyed());
}

TEST_F(FrameTest, UnloadSceneKeepsPersistentObjects) {
    auto kept = P().CreateObject("kept");
    P().DontDestroyOnLoad(*kept);
    auto gone = P().CreateObject("gone");
    gone->AddComponent<Recorder>(events_);
    P().UnloadScene();
    // Outside a frame the unload destroys at once, unlike Destroy, which waits for the next
    // frame's end.
    EXPECT_TRUE(gone->IsDestroyed());
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(P().Find("kept"), kept);
    EXPECT_EQ(P().Find("gone"), nullptr);
    // No Start, because no frame ran before the unload.
    EXPECT_EQ(events_, (Events{"Awake", "OnDestroy"}));
}

// Unloads the scene from its Update.
class Unloader : public Component {
public:
    void Update() override { GetPlayer().UnloadScene(); }
};

TEST_F(FrameTest, UnloadSceneDuringAFrameDestroysAtItsEnd) {
    auto object = P().CreateObject("r");
    object->AddComponent<Unloader>();
    object->AddComponent<Recorder>(events_);
    events_.clear();
    P().RunFrame(16);
    // The Recorder shares the object with Unloader and still gets the rest of the frame's
    // callbacks.
    EXPECT_EQ(events_, (Events{"Start", "Update", "LateUpdate", "OnDestroy"}));
    EXPECT_TRUE(object->IsDestroyed());
}

// Throws from every callback it has.
class Thrower : public Component {
public:
    void Start() override { throw std::runtime_error("start broke"); }
    void Update() override { throw std::runtime_error("update broke"); }
};

TEST_F(FrameTest, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    P().CreateObject("bad")->AddComponent<Thrower>();
    // Created after "bad", so its callbacks show that a throw does not keep later objects from
    // running.
    P().CreateObject("good")->AddComponent<Recorder>(events_);
    events_.clear();
    P().RunFrame(16);
    EXPECT_EQ(events_, (Events{"Start", "Update", "LateUpdate"}));
    EXPECT_TRUE(Logs().Contains("Start failed on \"bad\": start broke"));
    // The failed Start does not hold back Update, which runs and fails in the same frame.
    EXPECT_TRUE(Logs().Contains("Update failed on \"bad\": update broke"));
}

TEST_F(FrameTest, FocusAndQuitReachEveryComponent) {
    P().CreateObject("a")->AddComponent<Recorder>(events_);
    P().CreateObject("b")->AddComponent<Recorder>(events_);
    events_.clear();
    P().SendFocus(false);
    P().SendFocus(true);
    P().SendQuit();
    // Each event reaches both components before the next is sent. No frame has run, so components
    // that have not started receive them too.
    EXPECT_EQ(events_, (Events{"Blur", "Blur", "Focus", "Focus", "Quit", "Quit"}));
}

TEST_F(FrameTest, PlayerShutdownFiresTokensThenOnDestroyThenClosesTheDispatcher) {
    auto object = P().CreateObject("waiter");
    // Persistence protects from scene unloads only; the shutdown must end this object as well.
    P().DontDestroyOnLoad(*object);
    object->AddComponent<Waiter>(events_);
    P().RunFrame(16);
    // A wait on no token ends too, so its frame is freed.
    platform::Spawn(WaitForever(&events_, {}));
    DestroyPlayer();
    // The object's wait ends first, through its own token. The wait without a token ends last,
    // after OnDestroy, with a token that differs from the empty one it was given.
    EXPECT_EQ(events_,
              (Events{"canceled", "object destroyed", "OnDestroy", "canceled by another token"}));
    EXPECT_FALSE(platform::Player::HasCurrent());
}

}  // namespace
