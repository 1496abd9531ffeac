// Tasks, Spawn and the awaitables on the Player's clocks.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Task.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::CancellationToken;
using platform::CancellationTokenSource;
using platform::OperationCanceledException;
using platform::Task;

class CoroutineTest : public testsupport::PlayerFixture {
protected:
    void TearDown() override {
        // One test installs a handler that refers to its own local variables, so it must not stay
        // set after that test.
        platform::SetUnobservedErrorHandler({});
        PlayerFixture::TearDown();
    }
    std::vector<std::string> marks_;  // outlives the Player: waits end at its shutdown
};

enum class Clocked { Game, Real };

// Waits `ms` of game time (Delay) or real time (DelayRealtime) and records
// that clock's time when it ended, or "canceled".
Task<> DelayThenMark(std::int64_t ms, std::vector<std::string>* marks,
                     CancellationToken token = {}, Clocked clock = Clocked::Game) {
    try {
        auto& player = platform::Player::Current();
        if (clock == Clocked::Game) {
            co_await platform::Delay(ms, token);
            marks->push_back(std::to_string(static_cast<long long>(player.TimeMs())));
        } else {
            co_await platform::DelayRealtime(ms, token);
            marks->push_back(std::to_string(player.Clock().RealtimeMs()));
        }
    } catch (const OperationCanceledException&) {
        // Leaves player alone, because this also runs while the Player is shutting down.
        marks->push_back("canceled");
    }
}

// Runs one delay per row and compares the recorded end time. A delay ends in the first frame whose
// clock has reached the due time, so marks fall on frame ends: at scale 2 two frames bring game
// time to 400, past the 250 asked for. In the real-time row at scale 4 game time is already 800,
// yet only 200 real ms have passed and nothing is marked.
TEST_F(CoroutineTest, DelaysRunOnTheirClock) {
    struct Case {
        Clocked clock;
        double timeScale;
        std::int64_t delayMs;
        int frames;  // of 100 ms
        std::vector<std::string> marks;
    };
    const std::vector<Case> cases = {
        {Clocked::Game, 1.0, 250, 2, {}},
        {Clocked::Game, 1.0, 250, 3, {"300"}},  // due at 250, seen in the frame at 300
        {Clocked::Game, 2.0, 250, 2, {"400"}},  // game time runs twice as fast
        {Clocked::Game, 0.0, 100, 50, {}},      // paused
        {Clocked::Game, 1.0, 0, 0, {"0"}},      // no wait: ends synchronously
        {Clocked::Real, 1.0, 250, 2, {}},
        {Clocked::Real, 1.0, 250, 3, {"300"}},
        {Clocked::Real, 4.0, 250, 2, {}},        // a faster game clock does not end it
        {Clocked::Real, 0.0, 250, 3, {"300"}},   // nor does a paused one hold it
        {Clocked::Real, 1.0, 0, 0, {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.clock == Clocked::Game ? "Delay" : "DelayRealtime")
                                        << " scale " << c.timeScale << " delay " << c.delayMs);
        // A new Player starts its clocks at 0, so the marks can be written as absolute times.
        RestartPlayer();
        // Cleared after the restart, not before: a wait still pending from the previous row ends
        // with the old Player and adds "canceled".
        marks_.clear();
        P().SetTimeScale(c.timeScale);
        platform::Spawn(DelayThenMark(c.delayMs, &marks_, {}, c.clock));
        P().RunFrames(c.frames, 100);
        EXPECT_EQ(marks_, c.marks);
        // Unscaled time ignores the time scale, so it is 100 ms per frame in every row.
        EXPECT_EQ(P().UnscaledTimeMs(), 100.0 * c.frames);
    }
}

// The first frame uses 100 of the 150 ms. Ten paused frames add no game time, so the next frame
// ends at 200 and the delay is due. A delay that counted the paused frames would have ended during
// them.
TEST_F(CoroutineTest, PausedDelayContinuesWhenTimeScaleReturns) {
    platform::Spawn(DelayThenMark(150, &marks_));
    P().RunFrame(100);
    P().SetTimeScale(0);
    P().RunFrames(10, 100);
    EXPECT_TRUE(marks_.empty());
    P().SetTimeScale(1);
    P().RunFrame(100);
    EXPECT_EQ(marks_, (std::vector<std::string>{"200"}));
}

TEST_F(CoroutineTest, DelayRealtimeCountsClockTimeWithoutFramesAtTheNextFrame) {
    platform::Spawn(DelayThenMark(1000, &marks_, {}, Clocked::Real));
    Clock().Advance(5000);  // real time passes, no frame runs
    EXPECT_TRUE(marks_.empty());
    // A frame of 0 ms adds no time of its own; it only lets the scheduler see the 5000 ms that
    // have passed.
    P().RunFrame(0);
    EXPECT_EQ(marks_, (std::vector<std::string>{"5000"}));
}

// No token is passed here: shutdown itself ends the wait, with the same exception a fired token
// would cause. The coroutine thus gets to run its catch block.
TEST_F(CoroutineTest, DelayRealtimePendingAtShutdownEndsCanceled) {
    platform::Spawn(DelayThenMark(1000, &marks_, {}, Clocked::Real));
    DestroyPlayer();
    EXPECT_EQ(marks_, (std::vector<std::string>{"canceled"}));
}

TEST_F(CoroutineTest, TokenFiredDuringAWaitResumesAtOnceAndRemovesTheWait) {
    for (auto kind : {"Delay", "DelayRealtime", "NextFrame", "WaitUntil", "WaitForOperation"}) {
        SCOPED_TRACE(kind);
        CancellationTokenSource cts;
        std::string outcome;
        // The coroutine takes what it needs as parameters, since its frame copies those, while
        // captures would stay in the lambda object. The kind is a std::string for the same reason:
        // the frame owns its text.
        auto body = [](std::string kind, CancellationToken token, std::string* out) -> Task<> {
            try {
                if (kind == "Delay")
                    co_await platform::Delay(1000, token);
                if (kind == "DelayRealtime")
                    co_await platform::DelayRealtime(1000, token);
                if (kind == "NextFrame")
                    co_await platform::NextFrame(token);
                if (kind == "WaitUntil")
                    co_await platform::WaitUntil([] { return false; }, token);
                if (kind == "WaitForOperation")
                    co_await platform::WaitForOperation([] { return false; }, token);
                *out = "resumed";
            } catch (const OperationCanceledException& e) {
                *out = e.Token() == token ? "canceled" : "wrong token";
            }
        };
        platform::Spawn(body(kind, cts.Token(), &outcome));
        // Spawn runs the body up to its first suspension, so the wait is registered before any
        // frame.
        EXPECT_EQ(P().Scheduler().PendingWaits(), 1u);
        cts.Cancel();
        EXPECT_EQ(outcome, "canceled");  // inside Cancel, no frame needed
        EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
        // 3000 ms pass, more than either delay asked for, so a wait left behind would show by
        // changing the outcome.
        P().RunFrames(3, 1000);
        EXPECT_EQ(outcome, "canceled");
    }
}

// The count tells how far the coroutine got: 1 once it has started, 2 after the wait has resumed
// normally.
Task<> CountSteps(int* steps, CancellationToken token) {
    ++*steps;
    co_await platform::NextFrame(token);
    ++*steps;
}

TEST_F(CoroutineTest, AlreadyCancelledTokenThrowsWithoutSuspending) {
    CancellationTokenSource cts;
    cts.Cancel();
    int steps = 0;
    bool canceled = false;
    auto run = [](int* steps, CancellationToken token, bool* canceled) -> Task<> {
        try {
            co_await CountSteps(steps, token);
        } catch (const OperationCanceledException&) {
            *canceled = true;
        }
    };
    platform::Spawn(run(&steps, cts.Token(), &canceled));
    // The body ran up to the wait, which threw on the spot. The exception went through the inner
    // task to the outer catch before Spawn returned, as no frame has run.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
}

TEST_F(CoroutineTest, NextFrameWaitUntilAndWaitForOperationResumeInALaterFrame) {
    int steps = 0;
    platform::Spawn(CountSteps(&steps, {}));
    EXPECT_EQ(steps, 1);
    P().RunFrame(16);
    EXPECT_EQ(steps, 2);

    int checks = 0;
    bool flag = false;
    bool done = false;
    auto wait = [](int* checks, bool* flag, bool* done) -> Task<> {
        // The comma expression counts the check and then returns the flag. The captured pointers
        // are copied, but what they point to must stay alive until the wait ends.
        co_await platform::WaitUntil([=] { return ++*checks, *flag; });
        *done = true;
    };
    platform::Spawn(wait(&checks, &flag, &done));
    EXPECT_EQ(checks, 1);  // checked once before suspending
    P().RunFrames(3, 16);
    EXPECT_EQ(checks, 4);  // then once a frame
    flag = true;
    P().RunFrame(16);
    EXPECT_TRUE(done);

    // Already true: no suspension at all.
    done = false;
    // The first check is made before suspending and is true here, so the coroutine finishes inside
    // Spawn.
    platform::Spawn(wait(&checks, &flag, &done));
    EXPECT_TRUE(done);

    // An operation already done still resumes its waiter in a later frame.
    done = false;
    auto operation = [](bool* flag, bool* done) -> Task<> {
        co_await platform::WaitForOperation([=] { return *flag; });
        *done = true;
    };
    platform::Spawn(operation(&flag, &done));
    EXPECT_FALSE(done);
    P().RunFrame(16);
    EXPECT_TRUE(done);
}

TEST_F(CoroutineTest, ThrowingPredicateEndsTheWaitWithItsError) {
    std::string error;
    auto wait = [](std::string* error) -> Task<> {
        try {
            int checks = 0;
            // The reference to checks is good because it lives in the coroutine's frame, which
            // stays in place while suspended.
            co_await platform::WaitUntil([&checks]() -> bool {
                if (++checks == 3)
                    throw std::runtime_error("check broke");
                return false;
            });
        } catch (const std::runtime_error& e) {
            *error = e.what();
        }
    };
    platform::Spawn(wait(&error));
    // The first check came before suspending and this frame makes the second, so the third, which
    // throws, falls in the next frame. The error must come out of the co_await, not out of
    // RunFrame, and the wait must be gone afterwards.
    P().RunFrame(16);
    EXPECT_EQ(error, "");
    P().RunFrame(16);
    EXPECT_EQ(error, "check broke");
    EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
}

TEST_F(CoroutineTest, DestroyingASuspendedTaskUnregistersItsWait) {
    CancellationTokenSource cts;
    int steps = 0;
    {
        auto task = CountSteps(&steps, cts.Token());
        // The inner task is moved into the outer coroutine's parameter, so the outer frame owns
        // it. Destroying the outer frame destroys the inner one too, and with it the wait the
        // inner one was suspended on.
        auto outer = [](Task<> inner) -> Task<> { co_await std::move(inner); }(std::move(task));
        // Start it by hand and drop it while suspended.
        auto handle = outer.Release();
        // Making the tasks ran none of their code; this first resume carries both to the wait in
        // the inner one.
        handle.resume();
        EXPECT_EQ(P().Scheduler().PendingWaits(), 1u);
        handle.destroy();
    }
    EXPECT_EQ(P().Scheduler().PendingWaits(), 0u);
    cts.Cancel();      // the dead frame is not resumed by the token...
    P().RunFrame(16);  // ...nor by the scheduler
    // Still 1: neither the token nor the frame ran the code after the wait.
    EXPECT_EQ(steps, 1);
}

// The wait comes first, so the result or error is delivered on a later resume and not during the
// first call.
Task<int> Answer(bool fail) {
    co_await platform::NextFrame();
    if (fail)
        throw std::runtime_error("no answer");
    co_return 42;
}

TEST_F(CoroutineTest, TaskResultsAndErrorsReachTheAwaiter) {
    int value = 0;
    std::string error;
    auto ask = [](bool fail, int* value, std::string* error) -> Task<> {
        try {
            *value = co_await Answer(fail);
        } catch (const std::runtime_error& e) {
            *error = e.what();
        }
    };
    // Both coroutines share value and error, but the first one sets just the value and the second
    // just the error.
    platform::Spawn(ask(false, &value, &error));
    platform::Spawn(ask(true, &value, &error));
    P().RunFrame(16);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(error, "no answer");
    // An error caught by the awaiter counts as observed and does not reach the unobserved handler.
    EXPECT_FALSE(Logs().Contains("Unobserved"));
}

// Takes an exception_ptr so that one helper can fail with different exception types, each keeping
// its own type when rethrown.
Task<> Fail(std::exception_ptr error) {
    co_await platform::NextFrame();
    std::rethrow_exception(error);
}

TEST_F(CoroutineTest, SpawnRoutesEscapedErrorsToTheUnobservedHandler) {
    platform::Spawn(Fail(std::make_exception_ptr(std::runtime_error("lost"))));
    // An escaped cancellation counts as a normal end: of the two failures only "lost" is logged.
    platform::Spawn(Fail(std::make_exception_ptr(OperationCanceledException({}))));
    P().RunFrame(16);
    EXPECT_EQ(Logs().Matching("Unobserved"),
              (std::vector<std::string>{"Unobserved task error: lost"}));
    EXPECT_EQ(Logs().Lines().back().level, platform::LogLevel::Error);

    std::vector<std::string> seen;
    // From here the handler takes the place of the log entry.
    platform::SetUnobservedErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen.push_back(ex.what());
        }
    });
    platform::Spawn(Fail(std::make_exception_ptr(std::runtime_error("handled"))));
    P().RunFrame(16);
    EXPECT_EQ(seen, (std::vector<std::string>{"handled"}));
    // Still the single entry from the first half, so "handled" went to the new handler alone.
    EXPECT_EQ(Logs().Matching("Unobserved").size(), 1u);
}

}  // namespace
