// The scene tree: parents and children, activity, the wake and the other
// callbacks of components in a tree, look-ups, messages and destroys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Routine.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::Component;
using platform::GameObject;
using Events = std::vector<std::string>;

// Records "<object>.<callback>"; runs an optional action in its Awake.
class Probe : public Component {
public:
    // The event list is held by reference and shared between probes, so it must outlive them. That
    // sharing is what makes the order across objects visible.
    Probe(Events& events, std::function<void(Probe&)> onAwake = {})
        : events_(events), onAwake_(std::move(onAwake)) {}
    void Awake() override {
        // Noted before the action runs, so that whatever the action sets off is listed after this
        // Awake.
        Note("Awake");
        if (onAwake_)
            onAwake_(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    bool OnMessage(std::string_view name, const platform::MessageValue& value) override {
        // get_if gives null when the value holds something other than a bool, and then the name is
        // noted without a suffix. This tells a message sent with false from one sent with no
        // value.
        const bool* flag = std::get_if<bool>(&value);
        Note(std::string("message ") + std::string(name) + (flag ? (*flag ? " true" : " false") : ""));
        return true;
    }

private:
    void Note(const std::string& what) { events_.push_back(Owner().Name() + "." + what); }
    Events& events_;
    std::function<void(Probe&)> onAwake_;
};

class SceneTreeTest : public testsupport::PlayerFixture {
protected:
    // The object is made first and switched off afterwards. Probes are added later by the caller,
    // so the switch itself leaves no event behind.
    std::shared_ptr<GameObject> Make(const std::string& name, GameObject* parent = nullptr,
                                     bool active = true) {
        auto o = P().CreateObject(name, parent);
        o->SetActive(active);
        return o;
    }
    Events events_;
};

TEST_F(SceneTreeTest, LifecycleOfComponentsInATree) {
    // A case is a script and the exact list of events it must leave, in order. The "--" entries
    // are put in by the script to split the events into phases.
    struct Case {
        const char* name;
        std::function<void()> run;
        Events expected;
    };
    const std::vector<Case> cases = {
        {"a component on an active root wakes at once, starts and updates next frame",
         [this] {
             auto root = Make("root");
             root->AddComponent<Probe>(events_);
             // What stands before the marker happened inside AddComponent, with no frame run.
             events_.push_back("--");
             P().RunFrame(16);
         },
         {"root.Awake", "root.OnEnable", "--", "root.Start", "root.Update", "root.LateUpdate"}},
        {"a never-activated object never wakes, starts or updates; its destroy is silent",
         [this] {
             auto root = Make("root", nullptr, false);
             root->AddComponent<Probe>(events_);
             auto parked = Make("parked");
             auto child = Make("child", parked.get());
             // The child stays active itself but has an inactive parent when its probe is added,
             // so it must not wake. The root above covers the other way to be inactive, by its own
             // switch.
             parked->SetActive(false);
             child->AddComponent<Probe>(events_);
             P().RunFrames(3, 16);
             P().Destroy(*root);
             P().Destroy(*parked);
             // Gives the two destroys a frame to finish, so a late OnDisable or OnDestroy would
             // show up in the list.
             P().RunFrame(16);
         },
         {}},
        {"Start comes only after the wake, in the next frame",
         [this] {
             auto root = Make("root", nullptr, false);
             root->AddComponent<Probe>(events_);
             P().RunFrame(16);
             events_.push_back("--");
             // Awake and OnEnable land between the two markers, so they run inside SetActive.
             // Start waits for the frame after it.
             root->SetActive(true);
             events_.push_back("--");
             P().RunFrame(16);
         },
         {"--", "root.Awake", "root.OnEnable", "--", "root.Start", "root.Update",
          "root.LateUpdate"}},
        {"activation wakes depth first in child order; a parent that deactivates a child in "
         "its Awake stops the child's wake",
         [this] {
             auto root = Make("root", nullptr, false);
             auto a = Make("a", root.get());
             auto a1 = Make("a1", a.get());
             auto b = Make("b", root.get());
             auto b1 = Make("b1", b.get());
             root->AddComponent<Probe>(events_);
             a->AddComponent<Probe>(events_);
             a1->AddComponent<Probe>(events_);
             // An object gets both Awake and OnEnable before its children are visited. The action
             // in b's Awake therefore runs before b1 is reached, and b1 is skipped, while b still
             // gets its own OnEnable.
             b->AddComponent<Probe>(events_, [b1](Probe&) { b1->SetActive(false); });
             b1->AddComponent<Probe>(events_);
             root->SetActive(true);
         },
         {"root.Awake", "root.OnEnable", "a.Awake", "a.OnEnable", "a1.Awake", "a1.OnEnable",
          "b.Awake", "b.OnEnable"}},
        {"switching the activity calls OnDisable and OnEnable; inactive objects get no Update",
         [this] {
             auto root = Make("root");
             auto child = Make("child", root.get());
             child->AddComponent<Probe>(events_);
             P().RunFrame(16);
             // The child is told through its parent: OnDisable comes from this call and the frame
             // after it adds nothing. When the root is switched on again, the child gets OnEnable
             // but no second Awake or Start.
             root->SetActive(false);
             P().RunFrame(16);
             events_.push_back("--");
             root->SetActive(true);
             P().RunFrame(16);
         },
         {"child.Awake", "child.OnEnable", "child.Start", "child.Update", "child.LateUpdate",
          "child.OnDisable", "--", "child.OnEnable", "child.Update", "child.LateUpdate"}},
        {"moving an unwoken object under an active parent wakes it",
         [this] {
             auto holder = Make("holder", nullptr, false);
             auto item = Make("item", holder.get());
             item->AddComponent<Probe>(events_);
             auto shown = Make("shown");
             events_.push_back("--");
             // No frame follows, so the wake has to happen inside SetParent.
             item->SetParent(shown.get());
         },
         {"--", "item.Awake", "item.OnEnable"}},
        {"OnDestroy only for components that woke; destroying a parent takes its children",
         [this] {
             auto root = Make("root");
             auto woke = Make("woke", root.get());
             auto asleep = Make("asleep", root.get(), false);
             woke->AddComponent<Probe>(events_);
             asleep->AddComponent<Probe>(events_);
             P().RunFrame(16);
             events_.push_back("--");
             // The destroy takes effect in the next frame, after that frame's Update and
             // LateUpdate. Hence "woke" is updated once more before OnDisable and OnDestroy.
             P().Destroy(*root);
             P().RunFrame(16);
             // The shared pointers keep the objects in memory after the destroy, so their state
             // can still be asked. The link to the parent is cleared by then.
             EXPECT_TRUE(woke->IsDestroyed());
             EXPECT_TRUE(asleep->IsDestroyed());
             EXPECT_EQ(woke->Parent(), nullptr);
         },
         {"woke.Awake", "woke.OnEnable", "woke.Start", "woke.Update", "woke.LateUpdate", "--",
          "woke.Update", "woke.LateUpdate", "woke.OnDisable", "woke.OnDestroy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart comes before the clear, so anything the old Player's probes note on their
        // way out does not count for the next case.
        RestartPlayer();
        events_.clear();
        c.run();
        EXPECT_EQ(events_, c.expected);
    }
}

TEST_F(SceneTreeTest, LooksUpByPathInChildrenAndInParents) {
    auto root = Make("Root");
    auto panel = Make("Panel", root.get());
    auto label = Make("Label", panel.get(), false);
    auto other = Make("Other", root.get());
    auto& rootProbe = root->AddComponent<Probe>(events_);
    auto& labelProbe = label->AddComponent<Probe>(events_);
    auto& otherProbe = other->AddComponent<Probe>(events_);

    // Find goes down one name per path part, starting at the children of the object it is called
    // on. It finds the label although that is inactive, but not by its bare name from the root, as
    // it does not search deeper levels. Path, in contrast, includes the root's own name.
    EXPECT_EQ(root->Find("Panel/Label"), label.get());
    EXPECT_EQ(root->Find("Panel"), panel.get());
    EXPECT_EQ(root->Find(""), root.get());
    EXPECT_EQ(root->Find("Label"), nullptr);
    EXPECT_EQ(root->Find("Panel/Nope"), nullptr);
    EXPECT_EQ(label->Path(), "Root/Panel/Label");

    EXPECT_EQ(root->GetComponentInChildren<Probe>(), &rootProbe);  // self first
    EXPECT_EQ(panel->GetComponentInChildren<Probe>(), nullptr);    // the label is inactive
    EXPECT_EQ(panel->GetComponentInChildren<Probe>(true), &labelProbe);
    // The results come depth first in child order: with inactive objects included, the label under
    // Panel stands before Other.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(),
              (std::vector<Probe*>{&rootProbe, &otherProbe}));
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true),
              (std::vector<Probe*>{&rootProbe, &labelProbe, &otherProbe}));
    // The search upwards starts at the object itself and accepts it although it is inactive. The
    // panel has no probe, so its search goes on to the root.
    EXPECT_EQ(label->GetComponentInParent<Probe>(), &labelProbe);
    EXPECT_EQ(panel->GetComponentInParent<Probe>(), &rootProbe);

    // The label is a descendant of the root, so this move would close a loop in the tree.
    EXPECT_THROW(root->SetParent(label.get()), std::invalid_argument);
    EXPECT_EQ(P().FindRoots("Root").size(), 1u);
    auto second = Make("Root");
    // Two roots may share a name. Both are returned, in the order they were made.
    EXPECT_EQ(P().FindRoots("Root"), (std::vector{root, second}));
    EXPECT_TRUE(P().FindRoots("Panel").empty());  // not a root
}

TEST_F(SceneTreeTest, MessagesReachTheObjectOrItsActiveDescendants) {
    auto root = Make("root");
    auto child = Make("child", root.get());
    auto hidden = Make("hidden", root.get(), false);
    root->AddComponent<Probe>(events_);
    child->AddComponent<Probe>(events_);
    hidden->AddComponent<Probe>(events_);
    // Drops the Awake and OnEnable events from the set-up, so that just the messages are compared.
    events_.clear();
    EXPECT_EQ(root->SendMessage("Ping"), 1);
    // Unlike SendMessage, this goes down the tree. The inactive child is passed over, which leaves
    // root and child for a count of 2.
    EXPECT_EQ(root->BroadcastMessage("Ping", false), 2);
    EXPECT_EQ(events_, (Events{"root.message Ping", "root.message Ping false", "child.message Ping false"}));
}

TEST_F(SceneTreeTest, UnloadSceneKeepsThePersistentRootWithItsChildren) {
    auto kept = Make("kept");
    auto keptChild = Make("keptChild", kept.get());
    auto gone = Make("gone");
    auto goneChild = Make("goneChild", gone.get());
    P().DontDestroyOnLoad(*kept);
    // The checks follow with no frame in between, so the unload must be complete when the call
    // returns.
    P().UnloadScene();
    EXPECT_FALSE(keptChild->IsDestroyed());
    EXPECT_TRUE(goneChild->IsDestroyed());
    EXPECT_EQ(kept->Children(), (std::vector<GameObject*>{keptChild.get()}));
}

// Counts frames until stopped.
platform::Task<void> CountFrames(int* frames, platform::CancellationToken token) {
    // The loop has no exit of its own: cancelling the token ends it at the wait. Counting after
    // the wait means a cancelled wait is not counted. The counter is a plain pointer and must
    // outlive the task.
    for (;;) {
        co_await platform::NextFrame(token);
        ++*frames;
    }
}

TEST_F(SceneTreeTest, ARoutineStopsWhenAskedOrWithItsObject) {
    auto a = Make("a");
    auto b = Make("b");
    auto& pa = a->AddComponent<Probe>(events_);
    auto& pb = b->AddComponent<Probe>(events_);
    int aFrames = 0, bFrames = 0;
    auto ra = platform::Routine::Start(
        pa, [&](platform::CancellationToken t) { return CountFrames(&aFrames, t); });
    auto rb = platform::Routine::Start(
        pb, [&](platform::CancellationToken t) { return CountFrames(&bFrames, t); });
    P().RunFrames(2, 16);
    // Both counters stand at 2 here. The stopped routine gets no further frame, while the one on
    // the destroyed object still runs in the next, as an Update would.
    ra.Stop();
    P().Destroy(*b);
    P().RunFrames(3, 16);
    EXPECT_EQ(aFrames, 2);
    EXPECT_EQ(bFrames, 3);  // it ran in the frame that destroyed its object
    EXPECT_FALSE(ra.IsRunning());
    EXPECT_FALSE(rb.IsRunning());
    // Ending a routine by cancellation is normal, so it must not leave a line in the log.
    EXPECT_TRUE(Logs().Matching("canceled").empty());
}

TEST_F(SceneTreeTest, EndOfFrameWaitsComeAfterTheUiHooks) {
    Events order;
    P().SetCanvasUpdate([&] { order.push_back("canvas"); });
    P().SetRender([&] { order.push_back("render"); });
    // The closure needs a name that lives until the coroutine is done. The coroutine reaches its
    // captures through the closure, so calling a temporary lambda would leave them dangling after
    // the first wait.
    auto body = [&]() -> platform::Task<void> {
        co_await platform::WaitForEndOfFrame();
        order.push_back("end of frame 1");
        co_await platform::WaitForEndOfFrame();  // begun at the end of a frame: the next one
        order.push_back("end of frame 2");
    };
    platform::Spawn(body());
    P().RunFrames(2, 16);
    EXPECT_EQ(order, (Events{"canvas", "render", "end of frame 1", "canvas", "render",
                             "end of frame 2"}));
}

}  // namespace
