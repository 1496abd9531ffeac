/*
 * Checks how notifications and events reach their handlers, and above all when a handler stops
 * being called. A post finds its handlers by name and runs them before it returns; a typed key
 * adds a decoding step between the payload and the handler. Subscriptions end explicitly or with
 * the NotificationObserver or Subscription that owns them. The centre is one object for the whole
 * process, so each test must leave no observer behind. The suites ending in "Threads" race posting
 * against removal, and there the destruction order of handler state and observer is what keeps
 * memory valid.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/android/CoreWrapper.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

// Handlers append to calls_, which the fixture owns and which therefore outlives the observers
// declared inside the test bodies. Those observers unsubscribe as the body ends, leaving the
// shared centre empty for the next test.
class NotificationCenterTest : public testsupport::SdkFixture {
protected:
    NotificationCenter& Center() { return NotificationCenter::Default(); }
    std::vector<std::string> calls_;
};

TEST_F(NotificationCenterTest, OneHandlerPerNameAndObserverTheFirstStays) {
    NotificationObserver a, b;
    Center().AddObserver(a, "n", [&] { calls_.push_back("a1"); });
    // The same observer and name as the line before, so this handler is dropped and does not
    // replace "a1". Another observer, or the same one under another name, counts as a separate
    // subscription.
    Center().AddObserver(a, "n", [&] { calls_.push_back("a2"); });
    Center().AddObserver(b, "n", [&] { calls_.push_back("b"); });
    Center().AddObserver(a, "other", [&] { calls_.push_back("a-other"); });

    Center().Post("n");
    EXPECT_EQ(calls_, (std::vector<std::string>{"a1", "b"}));
}

TEST_F(NotificationCenterTest, ObserversAreMatchedByIdentity) {
    // Two observers of the same content are two observers.
    struct Page {
        // Equal in both pages, so only the address of the observer can tell them apart.
        int value = 7;
        NotificationObserver observer;
    };
    Page first, second;
    Center().AddObserver(first.observer, "n", [&] { calls_.push_back("first"); });
    Center().AddObserver(second.observer, "n", [&] { calls_.push_back("second"); });
    Center().RemoveObserver(first.observer, "n");
    Center().Post("n");
    EXPECT_EQ(calls_, (std::vector<std::string>{"second"}));
}

// The first post gives "a" and then "b", although a's handler has just removed b; the second post
// gives "a" alone. RemoveObserver thus affects later posts, whereas destroying the observer also
// stops the post in progress.
TEST_F(NotificationCenterTest, AHandlerUnsubscribedDuringAPostRunsInThatPostOnly) {
    NotificationObserver a, b;
    Center().AddObserver(a, "n", [&] {
        calls_.push_back("a");
        Center().RemoveObserver(b, "n");
        // Subscribing from inside a handler must not block on the post that is running. The name
        // is not posted here, and on the second post this is a duplicate and is ignored.
        Center().AddObserver(a, "added-during-post", [&] { calls_.push_back("never"); });
    });
    Center().AddObserver(b, "n", [&] { calls_.push_back("b"); });

    Center().Post("n");
    Center().Post("n");
    EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(NotificationCenterTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    NotificationObserver a, b;
    // Subscribed first so that the exception comes before b's turn. If it escaped the post, b
    // would be skipped and the test itself would fail.
    Center().AddObserver(a, "n", [&] { throw std::runtime_error("handler broke"); });
    Center().AddObserver(b, "n", [&] { calls_.push_back("b"); });

    Center().Post("n");
    EXPECT_EQ(calls_, (std::vector<std::string>{"b"}));
    // Pins the prefix and the exception's own text as one line; a handler that throws leaves no
    // other trace for the caller.
    EXPECT_EQ(CoreLines(), (std::vector<std::string>{"Notification handler error: handler broke"}));
}

TEST_F(NotificationCenterTest, RemovingTheLastObserverRemovesTheName) {
    // `never` subscribes to nothing, so removing it must do nothing, both for a name that exists
    // and for one that does not.
    NotificationObserver a, never;
    Center().AddObserver(a, "n", [] {});
    Center().AddObserver(a, "m", [] {});
    Center().RemoveObserver(never, "n");
    Center().RemoveObserver(never, "unknown");
    // The names come back sorted: "m" stands before "n" although "n" was subscribed first.
    EXPECT_EQ(Center().Names(), (std::vector<std::string>{"m", "n"}));
    Center().RemoveObserver(a, "n");
    EXPECT_EQ(Center().Names(), (std::vector<std::string>{"m"}));
    Center().RemoveObserverAll(a);
    EXPECT_TRUE(Center().Names().empty());
    Center().Post("n");  // nothing subscribed: nothing happens
}

TEST_F(NotificationCenterTest, ADestroyedObserverIsGone) {
    // Held by pointer so that its life can end before the post; the destructor alone has to remove
    // the subscription and, with it, the now empty name.
    auto observer = std::make_unique<NotificationObserver>();
    Center().AddObserver(*observer, "n", [&] { calls_.push_back("called"); });
    observer.reset();
    Center().Post("n");
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(Center().Names().empty());
}

// The observer dies while its own handler is on the stack. If its destructor waited for running
// handlers on this thread too, the post would hang for good. The second post finds no
// subscription, so "called" appears once.
TEST_F(NotificationCenterTest, AnObserverMayDestroyItselfInItsHandler) {
    auto observer = std::make_unique<NotificationObserver>();
    Center().AddObserver(*observer, "n", [&] {
        calls_.push_back("called");
        observer.reset();  // same thread: not waited for
    });
    Center().Post("n");
    Center().Post("n");
    EXPECT_EQ(calls_, (std::vector<std::string>{"called"}));
}

TEST_F(NotificationCenterTest, PayloadReachesUntypedHandlersUnchanged) {
    NotificationObserver a;
    std::vector<std::string> seen;
    Center().AddObserver(a, "n", [&](const NotificationPayload& p) {
        // An empty payload is tested first because the pointer form of any_cast returns null for
        // an empty payload as well as for another type.
        if (!p.has_value()) {
            seen.push_back("<null>");
        } else if (auto* s = std::any_cast<std::string>(&p)) {
            seen.push_back(*s);
        } else {
            seen.push_back("<other>");
        }
    });
    Center().Post("n");
    // The literal arrives as a std::string, not as a const char*, otherwise the cast above would
    // fail and give "<other>".
    Center().Post("n", "text");
    Center().Post("n", 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"<null>", "text", "<other>"}));
}

struct Ticket {
    std::string name;
    std::string appid;
};
// The JSON conversion finds this function by argument-dependent lookup, so it has to stay in the
// namespace of Ticket.
void from_json(const platform::Json& j, Ticket& t) {
    ReadMember(j, "name", t.name);
    ReadMember(j, "appid", t.appid);
}

TEST_F(NotificationCenterTest, TypedKeysDecodeJsonTextAndFallBackToTheEmptyValue) {
    const NotificationKey<std::shared_ptr<Ticket>> key("quorvel.sdk.request.ticket.message");
    struct Case {
        NotificationPayload payload;
        std::string expected;  // "<null>" for no object
        bool errorLine;
    };
    // A text is parsed as JSON, and a payload already of the key's type is passed on as it is. An
    // empty payload and the JSON text null both give a null pointer without a log line. Broken
    // JSON gives null plus an error line. An int is neither a text nor the expected type, and
    // gives null quietly.
    const std::vector<Case> cases = {
        {std::string(R"({"name":"wechat","appid":"wx1"})"), "wechat/wx1", false},
        {std::make_shared<Ticket>(Ticket{"posted", "as-is"}), "posted/as-is", false},
        {NotificationPayload(), "<null>", false},
        {std::string("null"), "<null>", false},
        {std::string("{not json"), "<null>", true},
        {42, "<null>", false},
    };
    for (const auto& c : cases) {
        // The log accumulates, so without this the error from "{not json" would still be counted
        // in the case after it.
        logs_->Clear();
        // Declared inside the loop so that each case starts with a fresh subscription; an observer
        // kept across turns would hold on to its first handler, as a second one for the same name
        // is ignored.
        NotificationObserver observer;
        // An optional, so that a handler that was not called is told apart from one called with a
        // null ticket.
        std::optional<std::string> got;
        Center().AddObserver(observer, key, [&](const std::shared_ptr<Ticket>& t) {
            got = t ? t->name + "/" + t->appid : "<null>";
        });
        Center().Post(key, c.payload);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(CoreLines().size(), c.errorLine ? 1u : 0u) << c.expected;
    }
}

TEST_F(NotificationCenterTest, TheDecodeErrorLineCarriesNoPieceOfThePayload) {
    const NotificationKey<platform::Json> key("quorvel.sdk.request.ticket.message");
    NotificationObserver observer;
    std::optional<platform::Json> got;
    Center().AddObserver(observer, key, [&](const platform::Json& v) { got = v; });
    // The string is left unclosed, so parsing fails after the ticket text has been read. The log
    // line has to name the syntax error without quoting what was read, since tickets are
    // credentials.
    Center().Post(key, std::string(R"({"ticket":"tk-secret-1)"));
    // The handler is still called, with a null JSON value; had it been skipped, `got` would be
    // empty and the comparison would fail.
    EXPECT_EQ(got, platform::Json());
    const auto lines = CoreLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("syntax error"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("tk-secret"), std::string::npos) << lines[0];
}

TEST_F(NotificationCenterTest, TypedKeysOfPlainValuesAndTexts) {
    NotificationObserver observer;
    const NotificationKey<int> seconds("SDK.Compliance.TimeLeft.int");
    const NotificationKey<std::string> text("SDK.Compliance.OnOk");
    const NotificationKey<platform::Json> json("quorvel.sdk.request.ticket.message");
    std::vector<std::string> seen;
    Center().AddObserver(observer, seconds,
                         [&](const int& v) { seen.push_back(std::to_string(v)); });
    Center().AddObserver(observer, text, [&](const std::string& v) { seen.push_back(v); });
    Center().AddObserver(observer, json,
                         [&](const platform::Json& v) { seen.push_back(v.dump()); });

    Center().Post(seconds, std::string("30"));
    Center().Post(seconds,
                  std::string("null"));  // null into an int fails: empty value and an error line
    Center().Post(text, std::string("{\"k\":1}"));  // a text stays the text
    Center().Post(json, std::string(R"({"name":"wechat"})"));
    // The "0" is the empty int delivered for the text null, and that is the one error line counted
    // below. The text key passes its braces through unparsed, while the JSON key parses the text
    // and dump() writes it back without spaces.
    EXPECT_EQ(seen, (std::vector<std::string>{"30", "0", "{\"k\":1}", R"({"name":"wechat"})"}));
    EXPECT_EQ(CoreLines().size(), 1u);
}

// A typed key reads an integer only when it fits exactly: the empty value
// and an Error line otherwise (cut down, 4294967297 would be 1).
TEST_F(NotificationCenterTest, TypedKeysReadIntegersThatFitExactly) {
    NotificationObserver observer;
    const NotificationKey<int> seconds("SDK.Compliance.TimeLeft.int");
    std::vector<int> seen;
    Center().AddObserver(observer, seconds, [&](const int& v) { seen.push_back(v); });
    // "30" and "30.0" are both exactly 30. 4294967297 is 2^32 + 1 and does not fit an int, 30.5
    // has a fraction, and true is not a number; these three give 0 and one error line each.
    for (const char* text : {"30", "30.0", "4294967297", "30.5", "true"})
        Center().Post(seconds, std::string(text));
    EXPECT_EQ(seen, (std::vector<int>{30, 30, 0, 0, 0}));
    EXPECT_EQ(CoreLines().size(), 3u);
}

TEST_F(NotificationCenterTest, AnEmptyTypedHandlerIsKeptAndDoesNothing) {
    NotificationObserver observer;
    const NotificationKey<int> key("k");
    // The empty function takes the place for this observer and key, so the handler on the next
    // line is a duplicate and is dropped. The post must check before calling, because invoking an
    // empty std::function throws std::bad_function_call.
    Center().AddObserver(observer, key, std::function<void(const int&)>());
    Center().AddObserver(observer, key, [&](const int&) { calls_.push_back("second"); });
    Center().Post(key, 1);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(NotificationCenterTest, APostOfTheLinuxAndroidSideReachesTheSdkOnTheMainThread) {
    NativePlatformKit::Service();  // creates the kit and registers its listener
    NotificationObserver observer;
    std::vector<std::string> seen;
    bool onMain = false;
    Center().AddObserver(observer, "SDK.Compliance.TimeUp", [&](const NotificationPayload& p) {
        seen.push_back(p.has_value() ? "payload" : "none");
        onMain = P().MainThread().IsMainThread();
    });
    Center().AddObserver(observer, NotificationKey<int>("SDK.Compliance.TimeLeft"),
                         [&](const int& left) { seen.push_back(std::to_string(left)); });

    // Joining before `seen` is read proves that both posts have been handed over. The handlers
    // have not run yet, so the vector is touched by the test's thread alone.
    std::thread([] {
        host::android::CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeUp");
        host::android::CoreWrapper::Instance().PostNotification("SDK.Compliance.TimeLeft", "42");
    }).join();
    EXPECT_TRUE(seen.empty());
    // One frame delivers both queued posts in the order they were made. The post without an
    // argument arrives with no payload, and the text "42" is decoded by the int key.
    P().RunFrame(16);
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "42"}));
    EXPECT_TRUE(onMain);
}

// The strings are pinned because matching is by text alone: a sender that posts the plain string
// reaches a typed subscriber only while both spell it the same.
TEST(NotificationSdkKeysTest, Names) {
    EXPECT_EQ(NotificationSdkKeys::Initialize.Identifier, "quorvel.sdk.initialize");
    EXPECT_EQ(NotificationSdkKeys::ServerConfigUpdated.Identifier,
              "quorvel.sdk.server.config.updated");
    EXPECT_EQ(NotificationSdkKeys::AgreementAccepted.Identifier, "quorvel.sdk.agreement.accepted");
}

// Run under ThreadSanitizer by scripts/tsan.sh (suites ending in "Threads").
TEST(NotificationCenterThreads, AnObserverDestroyedWhileAnotherThreadPostsIsNeverCalledAfterwards) {
    struct Page {
        std::vector<int> received;      // written by the posting thread's handler
        NotificationObserver observer;  // last: removed before `received` goes
    };
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread poster([&] {
        int i = 0;
        while (!stop.load()) NotificationCenter::Default().Post("threads.n", ++i);
    });
    // `delivered` is a running total: round 5 waits for at least 5 deliveries in all, not for 5 of
    // its own. A busy round therefore lets later ones destroy their page at once, which varies the
    // moment of destruction. The last round waits for 299, hence the lower bound at the end.
    for (int round = 0; round < 300; ++round) {
        auto page = std::make_unique<Page>();
        // The handler needs a plain pointer, since owning the page would keep it alive and the
        // race under test would not occur.
        Page* raw = page.get();
        NotificationCenter::Default().AddObserver(
            page->observer, "threads.n", [raw, &delivered](const NotificationPayload& p) {
                raw->received.push_back(std::any_cast<int>(p));
                delivered.fetch_add(1);
            });
        while (delivered.load() < round) std::this_thread::yield();
        // The observer's destructor has to wait for a handler running on the posting thread.
        // Without that wait the handler could append to a vector that is already freed.
        page.reset();
    }
    stop.store(true);
    poster.join();
    EXPECT_GE(delivered.load(), 299);
}

TEST(NotificationCenterThreads, SubscribingPostingAndRemovingFromManyThreads) {
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                NotificationObserver observer;
                // Four threads share three names, so they keep adding to and emptying the same
                // entries in the centre.
                const std::string name = "threads." + std::to_string(i % 3);
                NotificationCenter::Default().AddObserver(observer, name,
                                                          [&] { calls.fetch_add(1); });
                NotificationCenter::Default().Post(name);
                // Odd threads remove the handler themselves and then destroy the observer, so
                // removal happens twice; even threads rely on the destructor alone.
                if (t % 2)
                    NotificationCenter::Default().RemoveObserver(observer, name);
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 200 rounds give 800 posts, and each reaches at least the poster's own
    // handler. Posts also reach handlers of other threads under the same name, so the total can be
    // higher.
    EXPECT_GE(calls.load(), 800);
    // Looks at the whole centre, so an observer leaked by an earlier test in the same process
    // would fail here as well.
    EXPECT_TRUE(NotificationCenter::Default().Names().empty());
}

TEST(EventThreads, ASubscriptionResetWhileAnotherThreadRaisesWaitsForTheRunningHandler) {
    Event<int> event;
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread raiser([&] {
        while (!stop.load()) event.Raise(1);
    });
    for (int round = 0; round < 300; ++round) {
        auto sum = std::make_unique<std::vector<int>>();
        // The handler writes through this pointer on the raising thread, so the vector may be
        // freed only after Reset() has returned.
        auto* raw = sum.get();
        Subscription subscription = event.Add([raw, &delivered](int v) {
            raw->push_back(v);
            delivered.fetch_add(1);
        });
        while (delivered.load() < round) std::this_thread::yield();
        subscription.Reset();  // before the state its handler writes goes
        sum.reset();
    }
    stop.store(true);
    raiser.join();
    EXPECT_FALSE(event.HasHandlers());
}

// An earlier handler of the same raise or post destroys the owner of a later one.
TEST(EventTest, AnOwnerDestroyedDuringARaiseIsNotCalledLaterInIt) {
    struct Owner {
        std::vector<int> seen;
        Subscription subscription;  // last
    };
    Event<int> event;
    int calls = 0;
    auto owner = std::make_unique<Owner>();
    // Captures `owner` by reference, because the second subscription is stored into the owner
    // after this handler is added. Being added first, it also runs first.
    auto first = event.Add([&](int) { owner.reset(); });
    Owner* raw = owner.get();
    // Captures `raw` because `owner` is already null by the time this handler would run. The
    // counter lives in the test's frame, so a wrong call can be counted even with the owner gone.
    owner->subscription = event.Add([raw, &calls](int v) {
        ++calls;
        raw->seen.push_back(v);
    });
    event.Raise(1);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(event.HasHandlers(), true);  // only the first
}

// The counterpart of removing an observer during a post: here the page and its `seen` vector are
// freed, so running the handler in the same post would write to freed memory.
TEST_F(NotificationCenterTest, AnObserverDestroyedByAnEarlierHandlerIsNotCalledInThatPost) {
    struct Page {
        std::vector<std::string> seen;
        NotificationObserver observer;  // last
    };
    NotificationObserver first;
    auto page = std::make_unique<Page>();
    Page* raw = page.get();
    Center().AddObserver(first, "n", [&] { page.reset(); });
    Center().AddObserver(page->observer, "n", [this, raw] {
        calls_.push_back("page");
        raw->seen.push_back("page");
    });
    Center().Post("n");
    EXPECT_EQ(page, nullptr);
    EXPECT_TRUE(calls_.empty());
    // The first observer is still subscribed, so the name has to stay even though the page's
    // handler is gone.
    EXPECT_EQ(Center().Names(), (std::vector<std::string>{"n"}));
}

TEST(EventTest, HandlersRunInOrderAndLeaveWithTheirSubscription) {
    Event<std::string> event;
    std::vector<std::string> seen;
    auto first = event.Add([&](const std::string& v) { seen.push_back("1:" + v); });
    {
        // Leaves with the inner scope, so "b" reaches the first handler alone; after first.Reset()
        // nobody receives "c".
        auto second = event.Add([&](const std::string& v) { seen.push_back("2:" + v); });
        event.Raise("a");
    }
    event.Raise("b");
    first.Reset();
    event.Raise("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:a", "2:a", "1:b"}));
    EXPECT_FALSE(event.HasHandlers());
}

// A handler that holds the last reference to an owner whose destructor
// unsubscribes: removing the handler frees the owner, and its own removal
// must not find the centre's lock still held (it hung there).
enum class RemovedBy { RemoveObserver, RemoveObserverAll, ObserverDestroyed };

// Builds on the fixture above and takes the way of removal as its parameter, so one test body
// covers each path on which the centre drops a handler.
class NotificationCenterRemovalTest : public NotificationCenterTest,
                                      public ::testing::WithParamInterface<RemovedBy> {};

TEST_P(NotificationCenterRemovalTest, AFreedHandlerMayFreeAnOwnerThatUnsubscribes) {
    // Unsubscribes twice over: the destructor removes "owner", and the observer's own destruction
    // then removes "owner-too". Both calls enter the centre again while it is dropping the outer
    // handler.
    struct Owner {
        explicit Owner(bool& gone) : gone(gone) {}
        ~Owner() {
            NotificationCenter::Default().RemoveObserver(observer, "owner");
            gone = true;
        }  // then `observer` goes: RemoveObserverAll
        bool& gone;
        NotificationObserver observer;  // last
    };
    // Declared before the holder because the owner's destructor writes through this reference,
    // even when the test returns early at the assertion below.
    bool ownerGone = false;
    auto holder = std::make_unique<NotificationObserver>();
    {
        auto owner = std::make_shared<Owner>(ownerGone);
        Center().AddObserver(owner->observer, "owner", [] {});
        Center().AddObserver(owner->observer, "owner-too", [] {});
        // The closure's copy becomes the last reference once the scope closes. From then on,
        // freeing this handler is what destroys the owner.
        Center().AddObserver(*holder, "n", [owner] { (void)owner; });
    }
    ASSERT_FALSE(ownerGone);
    switch (GetParam()) {
        case RemovedBy::RemoveObserver:
            Center().RemoveObserver(*holder, "n");
            break;
        case RemovedBy::RemoveObserverAll:
            Center().RemoveObserverAll(*holder);
            break;
        case RemovedBy::ObserverDestroyed:
            holder.reset();
            break;
    }
    EXPECT_TRUE(ownerGone);
    // Also proves that the nested removals did their work: "owner" and "owner-too" must be gone
    // along with "n".
    EXPECT_TRUE(Center().Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NotificationCenterRemovalTest,
                         ::testing::Values(RemovedBy::RemoveObserver, RemovedBy::RemoveObserverAll,
                                           RemovedBy::ObserverDestroyed),
                         [](const auto& info) {
                             // These names become part of the test names, where letters, digits
                             // and underscores are allowed. The default branch stands for
                             // ObserverDestroyed, so a new enumerator needs its own case, as the
                             // framework rejects duplicate names.
                             switch (info.param) {
                                 case RemovedBy::RemoveObserver:
                                     return "RemoveObserver";
                                 case RemovedBy::RemoveObserverAll:
                                     return "RemoveObserverAll";
                                 default:
                                     return "ObserverDestroyed";
                             }
                         });

}  // namespace
