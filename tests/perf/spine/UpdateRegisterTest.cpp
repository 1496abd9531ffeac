// The per-frame registry and the host object: deferred removal, timed
// invokes, quit and focus events and the 100 ms logic task.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "perf/PerfAnalyzerHost.h"
#include "perf/UpdateRegister.h"
#include "tests/support/perf/PerfFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzerHost;
using Quorvel::Perf::UpdateRegister;
using Delegate = UpdateRegister::UpdateDelegate;

// One scenario for the registry: the script registers handlers, and the remaining fields give the
// expected order of calls and the length of the list.
struct RegistryCase {
    const char* name;
    // Runs in the first tick with the registry and the handlers' names.
    std::function<void(UpdateRegister&, std::vector<std::string>&, int tick)> script;
    std::vector<std::string> calls;  // over three ticks
    std::size_t sizeAfter;           // list length at the start of the fourth tick
};

class UpdateRegisterTable : public testing::TestWithParam<RegistryCase> {};

// The script runs before the first tick. Each of the three ticks first logs "|", so {"|", "a",
// "b", "|", "b"} means that both handlers ran in the first tick and just b in the second.
TEST_P(UpdateRegisterTable, Ticks) {
    const auto& c = GetParam();
    auto registry = std::make_shared<UpdateRegister>();
    std::vector<std::string> calls;
    int tick = 0;
    c.script(*registry, calls, tick);
    for (tick = 1; tick <= 3; ++tick) {
        calls.push_back("|");
        registry->OnUpdate(0.016f);
    }
    EXPECT_EQ(calls, c.calls);
    // This extra tick applies changes still pending from the third one before the length is read.
    // Its calls do not count, because the log was compared above.
    registry->OnUpdate(0.016f);
    EXPECT_EQ(registry->Updates().size(), c.sizeAfter + 0);
}

// Just the addresses matter: they serve as two distinct targets, and the values are not read.
int A, B;

// Target and name identify a handler, which is why removals elsewhere can pass an empty callback.
// The log is captured by reference and must outlive the ticks; the name is kept as a pointer, so
// it needs to be a literal or similarly long-lived.
Delegate Named(const void* target, std::vector<std::string>& calls, const char* name) {
    return {target, name, [&calls, name](float) { calls.push_back(name); }};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRegisterTable,
    testing::Values(RegistryCase{"AddTwice",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     r.RegisterUpdate(Named(&A, calls, "a"));
                                     // The same target and name again adds no second entry, so "a"
                                     // runs once per tick.
                                     r.RegisterUpdate(Named(&A, calls, "a"));
                                 },
                                 {"|", "a", "|", "a", "|", "a"},
                                 1},
                    RegistryCase{"RemoveSelf",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     // A handler may remove itself while it runs. The entry behind
                                     // it must still get its turn in the same tick, so b is not
                                     // skipped.
                                     r.RegisterUpdate({&A, "a", [&r, &calls](float) {
                                                           calls.push_back("a");
                                                           r.UnregisterUpdate({&A, "a", {}});
                                                       }});
                                     r.RegisterUpdate(Named(&B, calls, "b"));
                                 },
                                 {"|", "a", "b", "|", "b", "|", "b"},
                                 1},
                    RegistryCase{"RemoveAnotherBeforeItsTurn",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     // Here the removed handler comes later in the same pass. It
                                     // must not run even once, although the removal was requested
                                     // in the middle of the tick.
                                     r.RegisterUpdate({&A, "a", [&r, &calls](float) {
                                                           calls.push_back("a");
                                                           r.UnregisterUpdate({&B, "b", {}});
                                                       }});
                                     r.RegisterUpdate(Named(&B, calls, "b"));
                                 },
                                 {"|", "a", "|", "a", "|", "a"},
                                 1},
                    RegistryCase{"AddDuringATickRunsNextTick",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     // The new entry waits for the next tick instead of joining
                                     // the current pass. The handler registers b again in later
                                     // ticks too, and the final length of 2 shows that these
                                     // repeats are ignored.
                                     r.RegisterUpdate({&A, "a", [&r, &calls](float) {
                                                           calls.push_back("a");
                                                           r.RegisterUpdate(Named(&B, calls, "b"));
                                                       }});
                                 },
                                 {"|", "a", "|", "a", "b", "|", "a", "b"},
                                 2},
                    RegistryCase{"ReAddBeforeTheRemovalApplies",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     r.RegisterUpdate(Named(&A, calls, "a"));
                                     r.UnregisterUpdate({&A, "a", {}});
                                     // Registering again before the next tick cancels the pending
                                     // removal, leaving a single live entry.
                                     r.RegisterUpdate(Named(&A, calls, "a"));
                                 },
                                 {"|", "a", "|", "a", "|", "a"},
                                 1},
                    RegistryCase{"RemoveUnknownIsIgnored",
                                 [](UpdateRegister& r, auto& calls, int) {
                                     r.RegisterUpdate(Named(&A, calls, "a"));
                                     // A removal needs both parts to match: this one has the right
                                     // name with the wrong target, and the next has the right
                                     // target with the wrong name.
                                     r.UnregisterUpdate({&B, "a", {}});
                                     r.UnregisterUpdate({&A, "other", {}});
                                 },
                                 {"|", "a", "|", "a", "|", "a"},
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Unregistering just marks the entry, so the list still has one element directly afterwards. The
// next late tick drops it without calling it, which leaves "late" logged once.
TEST(UpdateRegisterTest, LateRemovalTakesEffectAtTheNextLateTick) {
    auto registry = std::make_shared<UpdateRegister>();
    std::vector<std::string> calls;
    registry->RegisterLateUpdate(Named(&A, calls, "late"));
    registry->OnLateUpdate(0.016f);
    registry->UnregisterLateUpdate({&A, "late", {}});
    EXPECT_EQ(registry->LateUpdates().size(), 1u);
    EXPECT_TRUE(registry->LateUpdates()[0].IsRemove);
    registry->OnLateUpdate(0.016f);
    EXPECT_TRUE(registry->LateUpdates().empty());
    EXPECT_EQ(calls, std::vector<std::string>{"late"});
}

// Frames of 0.1 s add up to 0.1, 0.2 and 0.3, so a delay of 0.25 s is first passed in frame 3. The
// loop goes on to frame 6 to show that the invoke fires once and is then gone from the list.
TEST(UpdateRegisterTest, TimedInvokeFiresInTheThirdFrameOfATenth) {
    auto registry = std::make_shared<UpdateRegister>();
    int fired = 0, firedAt = 0;
    registry->RegisterInvoke({&A, "invoke", [&] { ++fired; }}, 0.25f);
    for (int frame = 1; frame <= 6; ++frame) {
        registry->OnUpdate(0.1f);
        if (fired && !firedAt)
            firedAt = frame;
    }
    EXPECT_EQ(firedAt, 3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(registry->InvokeCount(), 0u);
}

// The first handler clears the registry that is calling it. The pass must end there without
// running b, and the registry must be freed once the tick has returned. The invoke is due after 1
// s, so a tick of 0.016 s cannot fire it.
TEST(UpdateRegisterTest, ClearDuringATickEndsItsPassAndKeepsInvokes) {
    auto registry = std::make_shared<UpdateRegister>();
    UpdateRegister::SetInstance(registry);
    std::vector<std::string> calls;
    registry->RegisterInvoke({&A, "invoke", [&] { calls.push_back("invoke"); }}, 1.0f);
    registry->RegisterUpdate({&A, "a", [&](float) {
                                  calls.push_back("a");
                                  UpdateRegister::Instance()->Clear();
                              }});
    registry->RegisterUpdate(Named(&B, calls, "b"));
    std::weak_ptr<UpdateRegister> weak = registry;
    registry.reset();  // the instance holds it; Clear drops that
    // The temporary pointer from lock keeps the registry alive to the end of this statement, so
    // OnUpdate can finish after Clear has dropped the instance. Nothing owns it after that, and
    // the weak pointer expires.
    weak.lock()->OnUpdate(0.016f);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    EXPECT_EQ(UpdateRegister::Instance(), nullptr);
    EXPECT_TRUE(weak.expired());
}

class PerfHostTest : public PerfFixture {
protected:
    PerfAnalyzerHost& MakeHost() {
        auto object = P().CreateObject("[PerfAnalyzer]");
        auto& host = object->AddComponent<PerfAnalyzerHost>();
        host.Init();
        return host;
    }
};

TEST_F(PerfHostTest, QuitEventRunsOnce) {
    MakeHost();
    int quits = 0;
    PerfAnalyzerHost::OnApplicationQuitCallBack().Add(this, "quit", [&] { ++quits; });
    P().SendQuit();
    P().SendQuit();
    EXPECT_EQ(quits, 1);
}

// The analyzer has to be running because the return is checked in two places: the focus callback
// gets the seconds as a float, and a key event carries the whole seconds in its text.
TEST_F(PerfHostTest, FocusReturnAfterASecondOrMore) {
    RegisterStandIns();
    ASSERT_TRUE(StartAnalyzer(R"({"feature":"","device_level":2,"time":1767225600})"));
    std::vector<float> returns;
    PerfAnalyzerHost::OnApplicationFocusCallBack().Add(this, "focus",
                                                       [&](float s) { returns.push_back(s); });
    struct Case {
        // 800 ms is under the one-second limit and reports nothing. It comes first, since a tag
        // from the long absence could otherwise still be among the messages when the short one is
        // checked.
        std::int64_t awayMs;
        bool reported;
    } cases[] = {{800, false}, {5000, true}};
    for (const auto& c : cases) {
        P().SendFocus(false);
        Clock().Advance(c.awayMs);
        P().SendFocus(true);
        const auto tags = Quorvel::Perf::PerfAnalyzerKeyEventMessage::FrameMessages();
        const bool tagged = std::any_of(tags.begin(), tags.end(), [](const auto& e) {
            return e.messageInfo == "切后台时间：5";
        });
        EXPECT_EQ(tagged, c.reported) << c.awayMs;
    }
    // The 0.8 s return kept the loss time: the next return counts from it.
    EXPECT_EQ(returns, std::vector<float>{5.0f});
}

// The logic task runs its handlers once per 100 ms of real time, counting the time a pass itself
// takes.
TEST_F(PerfHostTest, LogicTaskWaitsOnRealTime) {
    auto& host = MakeHost();
    int passes = 0;
    std::int64_t passCost = 0;
    PerfAnalyzerHost::AddUpdateLogic(this, "logic", [&] {
        ++passes;
        // Moves the real clock on from inside the handler to imitate a slow pass. The cost is
        // captured by reference, so the test can change it between frames.
        Clock().AdvanceRealtimeNs(passCost * 1000000);
    });
    EXPECT_TRUE(host.LogicTaskRunning());
    EXPECT_EQ(passes, 1);  // the first pass at once
    P().SetTimeScale(0);   // game time stands still; the task goes on
    // Two frames of 50 ms make up one interval: nothing happens after the first, and the second
    // brings pass 2.
    P().RunFrame(50);
    EXPECT_EQ(passes, 1);
    P().RunFrame(50);
    EXPECT_EQ(passes, 2);
    // A pass of 120 ms: the next one in the next frame.
    passCost = 120;
    // This pass costs 120 ms, more than the whole interval, so the next one is already due and a
    // frame of 1 ms is enough to bring it.
    P().RunFrame(100);
    EXPECT_EQ(passes, 3);
    // Reset before the next frame, so that pass 4 takes no time.
    passCost = 0;
    P().RunFrame(1);
    EXPECT_EQ(passes, 4);
    host.Clear();
    // These 500 ms would be enough for further passes; the count stays at 4 because Clear has
    // ended the task.
    P().RunFrames(5, 100);
    EXPECT_EQ(passes, 4);
}

}  // namespace
}  // namespace perftest
