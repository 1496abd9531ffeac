// The analytics notification centre, its values, and the Android listener
// that moves posts to the main thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "analytics/ZeltoDBAgent.h"
#include "analytics/ZeltoDBNotificationCenter.h"
#include "analytics/ZeltoDBSDK.h"
#include "platform/android/AndroidObject.h"
#include "tests/analytics/AnalyticsFixture.h"

namespace {

using namespace Quorvel::Analytics;

// Adds nothing to the base: the tests need only distinct objects with lifetimes they control.
class Observer : public ZeltoDBObserver {};

class CenterTest : public testsupport::PlayerFixture {
protected:
    ZeltoDBNotificationCenter& C() { return ZeltoDBNotificationCenter::Default(); }
};

TEST_F(CenterTest, OneHandlerPerObserverAndNameTheReplacedOneKeepsItsPlace) {
    Observer a, b;
    std::vector<std::string> calls;
    C().AddObserver(&a, "n", [&] { calls.push_back("a1"); });
    C().AddObserver(&b, "n", [&] { calls.push_back("b"); });
    // A second handler for the same observer and name replaces the first in its old position, so
    // "a2" still runs before "b".
    C().AddObserver(&a, "n", [&] { calls.push_back("a2"); });
    // An empty name and a null observer are both ignored without an error, so neither text shows
    // up below.
    C().AddObserver(&a, "", [&] { calls.push_back("empty"); });
    C().AddObserver(nullptr, "n", [&] { calls.push_back("null"); });
    C().Post("n");
    C().Post("nobody");
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b"}));
    C().RemoveObserver(&a, "n");
    C().RemoveObserver(nullptr);
    calls.clear();
    C().Post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

// Post walks the handlers that existed when it began, but checks before each one whether its
// observer still lives. Removing b during the post therefore comes too late to stop it, adding
// late comes too late to include it, and destroying c does stop its handler.
TEST_F(CenterTest, PostUsesTheHandlersOfItsStartAndSkipsDestroyedObservers) {
    auto a = std::make_unique<Observer>();
    Observer b, late;
    auto c = std::make_unique<Observer>();
    std::vector<std::string> calls;
    C().AddObserver(a.get(), "n", [&] {
        calls.push_back("a");
        C().RemoveObserver(&b);  // removed but alive: still runs in this post
        C().AddObserver(&late, "n", [&] { calls.push_back("late"); });
        c.reset();  // destroyed: never runs again
    });
    C().AddObserver(&b, "n", [&] { calls.push_back("b"); });
    C().AddObserver(c.get(), "n", [&] { calls.push_back("c"); });
    C().Post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    // a is destroyed without being removed first, and its handler must still stay silent. With b
    // removed and c gone, only late answers the second post.
    a.reset();
    C().Post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

// The centre catches nothing: the exception leaves Post, and handlers further down the list do not
// run.
TEST_F(CenterTest, AThrowingHandlerEndsThePost) {
    Observer a, b;
    bool bRan = false;
    C().AddObserver(&a, "n", [] { throw std::runtime_error("boom"); });
    C().AddObserver(&b, "n", [&] { bRan = true; });
    EXPECT_THROW(C().Post("n"), std::runtime_error);
    EXPECT_FALSE(bRan);
}

TEST(NotificationValueTest, ReadsAndTheEmptyValue) {
    const auto& empty = ZeltoDBNotificationValue::Empty();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->RawValue(), "");
    int target = 7;
    // A failed read also resets the target to its default, so the 7 becomes 0 instead of
    // surviving.
    EXPECT_FALSE(empty->TryGet(target));
    EXPECT_EQ(target, 0);
    // The empty value throws here, while a real object that merely lacks the key gives the type's
    // default, as the next reads show.
    EXPECT_THROW(empty->TryGetValue<int>("code"), std::logic_error);

    const auto message = ZeltoDBNotificationValue::Create(R"({"message":"hi"})");
    EXPECT_EQ(message->TryGetValue<std::int32_t>("code"), 0);
    EXPECT_EQ(message->TryGetValue<std::string>("other"), "");
    EXPECT_EQ(message->TryGetValue<std::string>("message"), "hi");
    platform::OrderedJson whole;
    EXPECT_TRUE(message->TryGet(whole));
    EXPECT_EQ(whole["message"], "hi");
    // A key that is present with the wrong type is an error and not a default: the string "0" is
    // not read as the number 0.
    EXPECT_ANY_THROW(ZeltoDBNotificationValue::Create(R"({"code":"0"})")->TryGetValue<int>("code"));
    // Only a JSON object is accepted. Valid JSON of another kind, such as null, [] or 3, is
    // refused just like blank or broken text.
    for (const char* bad : {"", "  ", "null", "[]", "{", "3"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(ZeltoDBNotificationValue::Create(bad));
    }
}

// --- the listener and OnInitCompleted ---------------------------------------

class ListenerTest : public testsupport::AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        subscription_ = ZeltoDBSDK::OnInitCompleted().Add([this](bool ok, const std::string& m) {
            results_.push_back((ok ? "true " : "false ") + m);
            threads_.push_back(std::this_thread::get_id());
        });
        // Reset makes the agent register its listener, and the test bridge records that call. The
        // proxy is then taken from the call's first argument, so the tests post through the very
        // object that was handed to the Android side.
        ZeltoDBSDK::Reset();  // the agent observes "zeltodb.init.complete"
        listener_ = bridge_.CallsOf("registerNotification").at(0).args.at(0).As<
            std::shared_ptr<platform::android::AndroidProxy>>();
    }
    // A missing payload is sent as a call with the name alone. The worker is joined before
    // returning, so all posts have been made by the time a test looks at the results.
    void PostFromWorker(std::vector<std::optional<std::string>> payloads) {
        std::thread worker([&] {
            for (const auto& p : payloads) {
                platform::android::AndroidArgs args{platform::android::AndroidValue("zeltodb.init.complete")};
                if (p)
                    args.emplace_back(*p);
                platform::android::InvokeChecked(*listener_, "Post", args);
            }
        });
        worker.join();
    }
    std::vector<std::string> results_;
    std::vector<std::thread::id> threads_;
    std::shared_ptr<platform::android::AndroidProxy> listener_;
    platform::Subscription subscription_;
};

TEST_F(ListenerTest, PostsFromAWorkerRunOnTheMainThreadAtTheNextDrainInOrder) {
    // Seven posts give four results. Code 0 is success and 2 is not; a missing code reads as 0 and
    // so counts as success; -1 without a message gives "false " with nothing after it. The other
    // three fail and leave only log lines, without stopping the posts behind them.
    PostFromWorker({R"({"code":0,"message":"success"})", R"({"code":2,"message":"store"})",
                    R"({"message":"no code"})", std::nullopt, std::string(R"({"code":"0"})"),
                    std::string("not json"), R"({"code":-1})"});
    EXPECT_TRUE(results_.empty());  // nothing before the drain
    P().RunFrame(16);
    EXPECT_EQ(results_, (std::vector<std::string>{"true success", "false store", "true no code",
                                                  "false "}));
    for (const auto& t : threads_) EXPECT_EQ(t, std::this_thread::get_id());
    // No payload, a string code and malformed text: one error line each.
    EXPECT_EQ(Logs().Matching("[ ZeltoDB ] notification \"zeltodb.init.complete\" failed").size(), 3u);
    // The error line names the notification but must not repeat the payload.
    EXPECT_FALSE(Logs().Contains("not json"));
}

TEST_F(ListenerTest, APostOnTheMainThreadIsQueuedToo) {
    platform::android::InvokeChecked(
        *listener_, "Post",
        {platform::android::AndroidValue("zeltodb.init.complete"),
         platform::android::AndroidValue(R"({"code":0,"message":"m"})")});
    // Being on the main thread already is no shortcut: the handler waits for the next frame, so
    // callers never see it run inside their own call.
    EXPECT_TRUE(results_.empty());
    P().RunFrame(16);
    EXPECT_EQ(results_, (std::vector<std::string>{"true m"}));
}

TEST_F(ListenerTest, AThrowingHandlerIsContainedAndTheNextCallbackRuns) {
    // Added after the handler from SetUp, which therefore records each result before this one
    // throws. The exception from the first post must not keep the second from running.
    auto throwing = ZeltoDBSDK::OnInitCompleted().Add(
        [](bool, const std::string&) { throw std::runtime_error("game handler failed"); });
    PostFromWorker({R"({"code":0,"message":"a"})", R"({"code":1,"message":"b"})"});
    P().RunFrame(16);
    EXPECT_EQ(results_, (std::vector<std::string>{"true a", "false b"}));
    // The handler throws once for each of the two posts, and each time is logged.
    EXPECT_EQ(Logs().Matching("game handler failed").size(), 2u);
}

}  // namespace
