/*
 * Covers reading instance fields, counting thread attaches, and the recording fakes for static and
 * instance members. A fake is scripted first, then used through the ordinary AndroidClass,
 * CallStatic or AndroidObject route, and its log is compared at the end. The attach counters and
 * the class registry belong to the whole process: counts are therefore compared with values taken
 * at the start, and tests that register classes clear the registry when they finish. The gate test
 * adds a second thread, whose progress is followed by waiting on the fake.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/android/AndroidBridge.h"
#include "tests/support/RecordingAndroidClass.h"

namespace {

using namespace platform::android;

// An instance with fields but no methods. Each field is a function run on reading, which lets
// "broken" fail at the moment of the read.
class Record : public AndroidInstance {
public:
    Record() : AndroidInstance("com.example.Record") {
        Field("versionCode", [] { return AndroidValue(17); });
        Field("label", [] { return AndroidValue("seventeen"); });
        Field("broken", []() -> AndroidValue { throw std::runtime_error("no value"); });
    }
};

TEST(AndroidFieldsTest, InstanceFieldsReadByNameAndType) {
    // Wraps a ready instance directly, so this test needs no registration and no cleanup.
    AndroidObject record(std::make_shared<Record>());
    EXPECT_EQ(record.Get<int>("versionCode"), 17);
    EXPECT_EQ(record.Get<long long>("versionCode"), 17);  // widened
    EXPECT_EQ(record.Get<std::string>("label"), "seventeen");
    struct Case {
        const char* field;
        const char* javaType;
    };
    // An unknown field gives the no-such-field type, while a std::runtime_error thrown by a known
    // field's function becomes the runtime type.
    for (const auto& c : {Case{"missing", java::kNoSuchField}, Case{"broken", java::kRuntime}}) {
        try {
            record.Get<int>(c.field);
            ADD_FAILURE() << c.field;
        } catch (const AndroidException& e) {
            EXPECT_EQ(e.JavaType(), c.javaType) << c.field;
        }
    }
    EXPECT_THROW(record.Get<int>("label"), AndroidException);  // a String is no int
}

TEST(AndroidFieldsTest, AttachAndDetachAreCountedPerCall) {
    // Other tests in this process may have attached threads already, so only the differences from
    // these values are checked.
    const auto attaches = AttachCount();
    const auto detaches = DetachCount();
    // The guard attaches in its constructor and detaches in its destructor. Joining makes sure
    // both have happened before the counts are read.
    std::thread([] { ScopedThreadAttach attach; }).join();
    AttachCurrentThread();
    // The finished thread and this thread give two attaches, but so far only the finished thread
    // has detached.
    EXPECT_EQ(AttachCount(), attaches + 2);
    EXPECT_EQ(DetachCount(), detaches + 1);
    DetachCurrentThread();
    EXPECT_EQ(DetachCount(), detaches + 2);
}

class RecordingStaticsTest : public ::testing::Test {
protected:
    void TearDown() override { AndroidClassRegistry::Instance().Clear(); }
};

TEST_F(RecordingStaticsTest, StaticCallsAndFieldsAreScriptedRecordedAndCounted) {
    // The list names the static fields the class offers, here just "current".
    auto fake = testsupport::RecordingAndroidStatics::Register("com.example.Statics", {"current"});
    fake->Answer("size", 3L);
    fake->AnswerField("current", "now");
    fake->Fail("broken", "nope");
    AndroidClass cls("com.example.Statics");
    EXPECT_EQ(cls.CallStatic<long long>("size"), 3);
    EXPECT_EQ(cls.CallStatic<long long>("size"), 3);
    EXPECT_EQ(cls.GetStatic<std::string>("current"), "now");
    // A method without a script answers null instead of throwing, and it is still recorded.
    EXPECT_TRUE(cls.CallStaticWith("unscripted", {1}).IsNull());
    EXPECT_THROW(cls.CallStatic("broken"), AndroidException);
    EXPECT_THROW(cls.New(), AndroidException);  // statics only
    EXPECT_EQ(fake->Count("size"), 2);
    // Two size calls, one field read, unscripted and broken make 5. The refused New() adds
    // nothing.
    EXPECT_EQ(fake->TotalCount(), 5);
    EXPECT_EQ(fake->Methods(),
              (std::vector<std::string>{"size", "size", "get:current", "unscripted", "broken"}));
    EXPECT_EQ(fake->Calls()[3].args, (AndroidArgs{1}));
    EXPECT_EQ(fake->Calls()[0].thread, std::this_thread::get_id());
    // Removes the scripted failure, so the same call now returns normally.
    fake->Heal("broken");
    EXPECT_NO_THROW(cls.CallStatic("broken"));
}

class RecordingFakeThreads : public RecordingStaticsTest {};

// A call held at a gate waits until let through; calls are released one by one.
TEST_F(RecordingFakeThreads, GatedCallsWaitUntilReleased) {
    auto fake = testsupport::RecordingAndroidStatics::Register("com.example.Gated");
    fake->Answer("read", 9);
    fake->Block("read");
    std::atomic<int> done{0};
    // The thread makes two calls in a row and raises done only after a call has returned, so done
    // counts the calls let through.
    std::thread caller([&] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(CallStatic<int>("com.example.Gated", "read"), 9);
            done.fetch_add(1);
        }
    });
    // Without this wait, done could be 0 merely because the thread had not started yet.
    ASSERT_TRUE(fake->WaitBlocked("read"));
    EXPECT_EQ(done.load(), 0);
    fake->Release("read");
    ASSERT_TRUE(fake->WaitCount("read", 2));
    // The second call starts only after the first has returned and raised done. Once it is held at
    // the gate, done is certain to be 1 and can be compared without a race.
    ASSERT_TRUE(fake->WaitBlocked("read"));
    EXPECT_EQ(done.load(), 1);
    // Opens the gate for good; otherwise the second call would stay held and join() would not
    // return.
    fake->Unblock("read");
    caller.join();
    EXPECT_EQ(done.load(), 2);
}

TEST_F(RecordingStaticsTest, InstanceFakesAnswerScriptedFieldsOnly) {
    // Built directly and not through the registry, so the log below has no "<init>" entry.
    auto fake = std::make_shared<testsupport::RecordingAndroidClass>("com.example.Info");
    fake->AnswerField("versionCode", 12);
    AndroidObject object(fake);
    EXPECT_EQ(object.Get<int>("versionCode"), 12);
    // Unlike an unscripted method, an unscripted field throws, yet the attempt is logged.
    EXPECT_THROW(object.Get<int>("versionName"), AndroidException);
    EXPECT_EQ(fake->Methods(), (std::vector<std::string>{"get:versionCode", "get:versionName"}));
}

}  // namespace
