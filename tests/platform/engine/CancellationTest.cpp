// Cancellation sources, tokens and registrations; CancelAfter on real time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Task.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::CancellationRegistration;
using platform::CancellationToken;
using platform::CancellationTokenSource;
using platform::OperationCanceledException;

TEST(CancellationTest, CallbacksRunOnceInRegistrationOrder) {
    CancellationTokenSource cts;
    std::vector<int> calls;
    // The registrations are kept in variables because a callback is removed when its registration
    // goes away.
    auto r1 = cts.Token().Register([&] { calls.push_back(1); });
    auto r2 = cts.Token().Register([&] { calls.push_back(2); });
    auto r3 = cts.Token().Register([&] { calls.push_back(3); });
    // Removed before the source fires, so 2 is missing from the calls below.
    r2.Reset();
    EXPECT_TRUE(calls.empty());
    cts.Cancel();
    // Cancelling again changes nothing: callbacks 1 and 3 are still recorded once each.
    cts.Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_TRUE(cts.Token().IsCancellationRequested());
    EXPECT_THROW(cts.Token().ThrowIfCancellationRequested(), OperationCanceledException);

    auto late = cts.Token().Register([&] { calls.push_back(4); });  // runs at once
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
}

// A default token belongs to no source. Registering on it is allowed and simply has no effect.
TEST(CancellationTest, DefaultTokenNeverFires) {
    CancellationToken token;
    EXPECT_FALSE(token.CanBeCanceled());
    bool called = false;
    auto r = token.Register([&] { called = true; });
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(called);
}

TEST(CancellationTest, CallbackMayDropLaterRegistrationsAndTheSourceItself) {
    auto cts = std::make_unique<CancellationTokenSource>();
    std::vector<int> calls;
    std::optional<CancellationRegistration> second;
    // The lambda captures by reference, so it may name second here although that is only filled
    // afterwards.
    auto first = cts->Token().Register([&] {
        calls.push_back(1);
        second.reset();  // unregisters 2
        // Cancel is still going through the callbacks at this point. The third one must run all
        // the same, so the list being walked has to outlive the source object.
        cts.reset();     // frees the source while it cancels
    });
    second = cts->Token().Register([&] { calls.push_back(2); });
    auto third = cts->Token().Register([&] { calls.push_back(3); });
    // Taken now because cts is null after Cancel; the token must still report the cancellation
    // once its source is gone.
    auto token = cts->Token();
    cts->Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_EQ(cts, nullptr);
    EXPECT_TRUE(token.IsCancellationRequested());
}

TEST(CancellationTest, LinkedSourceTellsWhichSourceFired) {
    struct Case {
        int cancel;  // 0: a, 1: b, 2: the linked source itself
        bool aFired, bFired;
    };
    for (const auto& c : std::vector<Case>{{0, true, false}, {1, false, true}, {2, false, false}}) {
        SCOPED_TRACE(c.cancel);
        CancellationTokenSource a, b;
        auto linked = CancellationTokenSource::CreateLinked(a.Token(), b.Token());
        if (c.cancel == 0)
            a.Cancel();
        if (c.cancel == 1)
            b.Cancel();
        if (c.cancel == 2)
            linked.Cancel();
        // Whichever of the three fires, the linked source ends up cancelled. The reverse does not
        // hold: cancelling the linked source leaves a and b alone, which is how a caller tells the
        // causes apart.
        EXPECT_TRUE(linked.IsCancellationRequested());
        EXPECT_EQ(a.IsCancellationRequested(), c.aFired);
        EXPECT_EQ(b.IsCancellationRequested(), c.bFired);
    }
    CancellationTokenSource done;
    done.Cancel();
    // Linking to a token that has already fired gives a source that is cancelled from the start.
    // The empty second token never fires.
    EXPECT_TRUE(CancellationTokenSource::CreateLinked(done.Token(), {}).IsCancellationRequested());
}

TEST(CancellationTest, LinkedSourceGoneStopsListening) {
    CancellationTokenSource a;
    { auto linked = CancellationTokenSource::CreateLinked(a.Token(), {}); }
    a.Cancel();  // no callback into the freed linked source
    EXPECT_TRUE(a.IsCancellationRequested());
}

// CancelAfter fires from the Player's frames, so these tests need a running Player, unlike the
// ones above.
class CancelAfterTest : public testsupport::PlayerFixture {};

// Waits far longer than the test runs, so only the token can end it. The outcome is written
// through a pointer, and its string must outlive the coroutine. Comparing e.Token() shows that the
// exception names the token that was passed in.
platform::Task<> WaitOn(CancellationToken token, std::string* outcome) {
    try {
        co_await platform::Delay(1'000'000, token);
        *outcome = "resumed";
    } catch (const OperationCanceledException& e) {
        *outcome = e.Token() == token ? "canceled" : "other";
    }
}

TEST_F(CancelAfterTest, FiresOnUnscaledRealTimeInTheCoroutinePhase) {
    P().SetTimeScale(0);  // game time stands still; real time does not
    CancellationTokenSource cts;
    std::string outcome;
    platform::Spawn(WaitOn(cts.Token(), &outcome));
    cts.CancelAfter(500);
    // 400 ms of the 500 have passed.
    P().RunFrames(4, 100);
    EXPECT_FALSE(cts.IsCancellationRequested());
    Clock().Advance(50);  // time passes without frames: seen at the next frame
    EXPECT_FALSE(cts.IsCancellationRequested());
    // 400 + 50 + 50 = 500 ms: the timer fires in the frame that reaches its due time exactly.
    P().RunFrame(50);
    EXPECT_TRUE(cts.IsCancellationRequested());
    EXPECT_EQ(outcome, "canceled");
}

TEST_F(CancelAfterTest, LaterCallReplacesTheEarlierOne) {
    struct Case {
        std::int64_t first, second;
        int framesUntilCancelled;  // of 100 ms
    };
    // With 300 then 800 the source fires in frame 8, so the timer for 300 is really gone and not
    // just joined by a second one. A delay of 0 does not fire inside CancelAfter but in the next
    // frame.
    for (const auto& c : std::vector<Case>{{300, 800, 8}, {800, 300, 3}, {300, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        CancellationTokenSource cts;
        cts.CancelAfter(c.first);
        cts.CancelAfter(c.second);
        int frames = 0;
        // The cap of 20 frames ends the loop if the timer never fires.
        while (!cts.IsCancellationRequested() && frames < 20) {
            P().RunFrame(100);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilCancelled);
    }
}

TEST_F(CancelAfterTest, DestroyedSourceDropsItsTimer) {
    std::optional<CancellationTokenSource> cts(std::in_place);
    auto token = cts->Token();
    cts->CancelAfter(100);
    cts.reset();
    // 300 ms go by, well past the 100 ms timer, and the surviving token stays unfired.
    P().RunFrames(3, 100);
    EXPECT_FALSE(token.IsCancellationRequested());
}

}  // namespace
