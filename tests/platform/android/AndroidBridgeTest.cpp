/*
 * Checks how C++ code calls Android-side classes by name through the bridge. Most tests register
 * SampleInstance under one class name, reach it through AndroidObject or AndroidClass, and call
 * its handlers by string. Arguments and results travel as AndroidValue, and a failure surfaces as
 * an AndroidException that carries a Java type name. The class registry is a singleton shared by
 * the whole process, so the fixture fills it before a test and clears it afterwards. The last two
 * suites work without that fixture: one checks the text form of values, the other registers and
 * uses classes from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/android/AndroidBridge.h"
#include "tests/support/RecordingAndroidClass.h"

namespace {

using namespace platform::android;

// This string is both the registry key and the class name SampleInstance reports, so ClassOf and
// ClassName() can be compared with it directly.
constexpr const char* kClass = "com.example.bridge.Sample";

// An Android-side class with typed methods of every kind.
class SampleInstance : public AndroidInstance {
public:
    // The registered factory passes no label, so objects made by name answer "" to Label; tests
    // pass a label when they must tell one instance from another.
    explicit SampleInstance(std::string label = "")
        : AndroidInstance(kClass), label_(std::move(label)) {
        On("Echo", [](const std::string& s, bool b, int i, long long l, float f, double d,
                      std::optional<std::string> maybe, std::shared_ptr<AndroidProxy> proxy,
                      std::vector<std::int32_t> ints) {
            return std::string(s + "|" + (b ? "T" : "F") + "|" + std::to_string(i) + "|" +
                               std::to_string(l) + "|" + std::to_string(f) + "|" +
                               std::to_string(d) + "|" + maybe.value_or("<null>") + "|" +
                               (proxy ? proxy->InterfaceName() : "<none>") + "|" +
                               std::to_string(ints.size()));
        });
        On("Text", [] { return std::string("hello"); });
        // Returning an optional lets the handler answer a real null, which an empty std::string
        // could not express.
        On("NullText", []() -> std::optional<std::string> { return std::nullopt; });
        On("Flag", [] { return true; });
        On("Count", [] { return 42; });
        // 2^40 does not fit a 32-bit int, so reading this result as int has to be refused.
        On("Big", [] { return std::int64_t{1} << 40; });
        On("Ratio", [] { return 0.25f; });
        On("Precise", [] { return 0.1; });
        On("Rates", [] { return std::vector<std::int32_t>{60, 90, 120}; });
        On("Nothing", [] {});
        // Captures a raw this, so the handler is valid only while this instance lives.
        On("Label", [this] { return label_; });
        On("Widen", [](long long l, double d) { return static_cast<double>(l) + d; });
        On("ClassOf", [](std::shared_ptr<AndroidInstance> o) { return o ? o->ClassName() : ""; });
        // The int return type is spelled out because a body that only throws would otherwise be
        // deduced as void.
        On("Fails", []() -> int { throw std::runtime_error("disk full"); });
        // Two handlers under one name: the call picks by argument count, and the answer 1 or 2
        // tells which one ran.
        On("Over", [](const std::string&) { return 1; });
        On("Over", [](const std::string&, const std::string&) { return 2; });
    }

private:
    std::string label_;
};

// A proxy whose Post exists with one and with two arguments. Both forms append to seen, the second
// as "id=raw", so the order and the chosen overload can be read from one list.
class Listener : public AndroidProxy {
public:
    Listener() : AndroidProxy(kEngineListenerInterface) {
        On("Post", [this](const std::string& id) { seen.push_back(id); });
        On("Post", [this](const std::string& id, std::optional<std::string> raw) {
            seen.push_back(id + "=" + raw.value_or("<null>"));
        });
    }
    std::vector<std::string> seen;
};

// Gives each test a registry holding kClass. The factory builds a new SampleInstance whenever it
// runs, so two AndroidObjects made by name do not share state.
class AndroidBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AndroidClassRegistry::Instance().RegisterFactory(
            kClass, [] { return std::make_shared<SampleInstance>(); });
    }
    void TearDown() override { AndroidClassRegistry::Instance().Clear(); }
};

// Asserts that `fn` throws AndroidException of `javaType` whose text has `part`.
template <class F>
void ExpectAndroidError(F&& fn, const std::string& javaType, const std::string& part) {
    // If fn returns normally, ADD_FAILURE marks the test and execution goes on to the next check.
    // An exception of another type is not caught here and fails the test through GoogleTest.
    // Printing what() beside each comparison shows the real error when the type or text differs.
    try {
        fn();
        ADD_FAILURE() << "no AndroidException";
    } catch (const AndroidException& e) {
        EXPECT_EQ(e.JavaType(), javaType) << e.what();
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        EXPECT_EQ(e.FullText(), std::string("AndroidJavaException: ") + e.what());
    }
}

TEST_F(AndroidBridgeTest, CreatesByNameAndPassesEveryArgumentType) {
    AndroidObject object(kClass);
    EXPECT_EQ(object.ClassName(), kClass);
    auto listener = std::make_shared<Listener>();
    // 1LL << 35 is 34359738368, which would be lost if the long passed through an int. The nullptr
    // lands in the optional and prints as <null>, the listener prints its interface name, and the
    // two-element list prints as 2.
    const auto text = object.Call<std::string>("Echo", "abc", true, 7, 1LL << 35, 1.5f, 2.25,
                                               nullptr, listener, std::vector<std::int32_t>{1, 2});
    EXPECT_EQ(text, "abc|T|7|34359738368|1.500000|2.250000|<null>|" +
                        std::string(kEngineListenerInterface) + "|2");
    // The same call with the empty and filled cases swapped: the optional now has a value, the
    // proxy pointer is empty, and nullptr given for the int list arrives as a list of size 0.
    const auto withText = object.Call<std::string>("Echo", std::string("x"), false, -1, 0LL, 0.0f,
                                                   0.0, std::optional<std::string>("set"),
                                                   std::shared_ptr<AndroidProxy>(), nullptr);
    EXPECT_EQ(withText, "x|F|-1|0|0.000000|0.000000|set|<none>|0");
}

TEST_F(AndroidBridgeTest, TypedResults) {
    AndroidObject object(kClass);
    EXPECT_EQ(object.Call<std::string>("Text"), "hello");
    EXPECT_TRUE(object.Call<bool>("Flag"));
    EXPECT_EQ(object.Call<int>("Count"), 42);
    EXPECT_EQ(object.Call<long long>("Count"), 42);  // int widens to long
    EXPECT_EQ(object.Call<long long>("Big"), 1LL << 40);
    EXPECT_EQ(object.Call<std::int64_t>("Big"), 1LL << 40);
    // 0.25 is exact in binary, so the float result and its widening to double can both be compared
    // without rounding error.
    EXPECT_FLOAT_EQ(object.Call<float>("Ratio"), 0.25f);
    EXPECT_DOUBLE_EQ(object.Call<double>("Ratio"), 0.25);
    EXPECT_DOUBLE_EQ(object.Call<double>("Precise"), 0.1);
    EXPECT_EQ(object.Call<std::vector<std::int32_t>>("Rates"),
              (std::vector<std::int32_t>{60, 90, 120}));
    // A handler that returns nothing still yields a value, the null one, so untyped callers need
    // no special case.
    EXPECT_TRUE(object.CallWith("Nothing", {}).IsNull());
    object.Call("Nothing");
    object.Call<void>("Text");  // a result may be ignored
}

TEST_F(AndroidBridgeTest, NullStringIsDistinctFromEmpty) {
    AndroidObject object(kClass);
    // The requested type decides what null becomes: an optional keeps it as nullopt, while a plain
    // std::string turns it into "". A caller that must tell null from empty has to ask for the
    // optional or test IsNull().
    EXPECT_EQ(object.Call<std::optional<std::string>>("NullText"), std::nullopt);
    EXPECT_EQ(object.Call<std::string>("NullText"), "");
    EXPECT_EQ(object.Call<std::optional<std::string>>("Text"), std::optional<std::string>("hello"));
    EXPECT_TRUE(object.CallWith("NullText", {}).IsNull());
}

TEST_F(AndroidBridgeTest, ErrorsReachTheCaller) {
    AndroidObject object(kClass);
    // Creating the object is already enough to fail: the name is looked up in the constructor and
    // not at the first call.
    ExpectAndroidError([] { AndroidObject("com.example.Missing"); }, java::kClassNotFound,
                       "com.example.Missing");
    ExpectAndroidError([&] { object.Call("NoSuchThing"); }, java::kNoSuchMethod, "NoSuchThing");
    // Two different errors for bad arguments. Text has no form with one argument, so the method
    // counts as missing; Over has a one-argument form but an int is no String, so the argument is
    // illegal. Positions in the message count from 1.
    ExpectAndroidError([&] { object.Call("Text", 1); }, java::kNoSuchMethod, "1 arguments");
    ExpectAndroidError([&] { object.Call<int>("Over", 1); }, java::kIllegalArgument,
                       "argument 1 of Over");
    ExpectAndroidError([&] { object.Call<int>("Text"); }, java::kClassCast, "String");
    // Null converts to an empty string but has no bool form, so this is a cast error.
    ExpectAndroidError([&] { object.Call<bool>("NullText"); }, java::kClassCast, "null");
    // Results widen but do not narrow: a long is refused as int and a double as float, whatever
    // the value.
    ExpectAndroidError([&] { object.Call<int>("Big"); }, java::kClassCast, "long");
    ExpectAndroidError([&] { object.Call<float>("Precise"); }, java::kClassCast, "double");
    // The handler throws a plain std::runtime_error; the caller receives the Java runtime type
    // with the original message kept.
    ExpectAndroidError([&] { object.Call<int>("Fails"); }, java::kRuntime, "disk full");
    // kClass was registered with a factory that takes no arguments, so there is no constructor to
    // receive the 1.
    ExpectAndroidError([] { AndroidObject(kClass, {1}); }, java::kNoSuchMethod, "constructor");
    ExpectAndroidError([] { AndroidObject(std::shared_ptr<AndroidInstance>()); },
                       java::kNullPointer, "null");
}

TEST_F(AndroidBridgeTest, OverloadsByArgumentCountAndJavaWidening) {
    AndroidObject object(kClass);
    // Only the number of arguments separates the two overloads: one string gives 1, two strings
    // give 2.
    EXPECT_EQ(object.Call<int>("Over", "a"), 1);
    EXPECT_EQ(object.Call<int>("Over", "a", "b"), 2);
    EXPECT_DOUBLE_EQ(object.Call<double>("Widen", 2, 0.5f), 2.5);  // int->long, float->double
    // With doubles the second argument fits but 2.0 does not narrow to long, so the error names
    // argument 1.
    ExpectAndroidError([&] { object.Call<double>("Widen", 2.0, 0.5); }, java::kIllegalArgument,
                       "argument 1 of Widen");
}

TEST_F(AndroidBridgeTest, ObjectsPassAsArgumentsAndComeBackAsHandles) {
    // A definition with statics and a static field but no construct function, which is why
    // bridge.New() fails further down while the static calls work.
    AndroidClassDefinition definition;
    auto statics = std::make_shared<AndroidStatics>("com.example.Bridge");
    auto single = std::make_shared<SampleInstance>("single");
    // The handler returns the same shared pointer at each call, so the later comparison of
    // Instance() with single checks identity and not just equal content.
    statics->On("getInstance", [single] { return single; });
    statics->On("Sum", [](int a, int b) { return a + b; });
    definition.statics = statics;
    // A static field is a function that supplies the value, not a stored value.
    definition.staticFields["currentActivity"] = [single] { return AndroidValue(single); };
    AndroidClassRegistry::Instance().Register("com.example.Bridge", std::move(definition));

    AndroidClass bridge("com.example.Bridge");
    auto instance = bridge.CallStatic<AndroidObject>("getInstance");
    EXPECT_EQ(instance.Call<std::string>("Label"), "single");
    EXPECT_EQ(instance.Instance(), single);
    EXPECT_EQ(CallStatic<int>("com.example.Bridge", "Sum", 2, 3), 5);
    EXPECT_EQ(bridge.GetStatic<AndroidObject>("currentActivity").Instance(), single);

    AndroidObject object(kClass);
    // An AndroidObject passed as an argument reaches the handler as the instance behind it. A
    // nullptr reaches it as an empty pointer, for which ClassOf answers "".
    EXPECT_EQ(object.Call<std::string>("ClassOf", instance), kClass);
    EXPECT_EQ(object.Call<std::string>("ClassOf", nullptr), "");

    ExpectAndroidError([&] { bridge.GetStatic<int>("missing"); }, java::kNoSuchField, "missing");
    ExpectAndroidError([&] { bridge.CallStatic("missing"); }, java::kNoSuchMethod, "missing");
    // Statics belong to the class they were registered for: kClass has none, so Sum is unknown
    // there although com.example.Bridge offers it.
    ExpectAndroidError([&] { object.CallStatic("Sum", 1, 2); }, java::kNoSuchMethod, "Sum");
    ExpectAndroidError([&] { bridge.New(); }, java::kNoSuchMethod, "constructor");
    // Null cannot become an object handle, and the error is the null pointer type rather than the
    // class cast type a bool request gets.
    ExpectAndroidError([&] { object.Call<AndroidObject>("NullText"); }, java::kNullPointer, "null");
}

TEST_F(AndroidBridgeTest, ProxyDispatchesByNameAndArity) {
    auto listener = std::make_shared<Listener>();
    EXPECT_EQ(listener->InterfaceName(), kEngineListenerInterface);
    AndroidInvocable& target = *listener;
    // The three valid calls cover one argument, two arguments, and two with a null, which arrives
    // as an empty optional and is written as "c=<null>". A failed call must leave no partial
    // effect to explain, since seen is compared before the bad calls follow.
    target.Invoke("Post", {"a"});
    target.Invoke("Post", {"b", "raw"});
    target.Invoke("Post", {"c", nullptr});
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"a", "b=raw", "c=<null>"}));
    ExpectAndroidError([&] { target.Invoke("Post", {}); }, java::kNoSuchMethod, "Post");
    // Names are matched with their case, so "post" does not find Post.
    ExpectAndroidError([&] { target.Invoke("post", {"a"}); }, java::kNoSuchMethod, "post");
    ExpectAndroidError([&] { target.Invoke("Post", {1}); }, java::kIllegalArgument, "argument 1");
}

TEST_F(AndroidBridgeTest, InvokeCheckedTurnsForeignExceptionsIntoAndroidErrors) {
    // One handler throws a standard exception, the other an AndroidException. InvokeChecked must
    // turn the first into the Java runtime type with its text "boom" kept, and let the second
    // through with its own type instead of wrapping it again.
    class Throwing : public AndroidProxy {
    public:
        Throwing() : AndroidProxy(kEngineCallBackInterface) {
            On("InvokeSuccessHandler", [](const std::string&) { throw std::logic_error("boom"); });
            On("InvokeFailureHandler", [](int, const std::string&) {
                throw AndroidException(java::kIllegalArgument, "own");
            });
        }
    } proxy;
    ExpectAndroidError([&] { InvokeChecked(proxy, "InvokeSuccessHandler", {"{}"}); },
                       java::kRuntime, "boom");
    ExpectAndroidError(
        [&] {
            InvokeChecked(proxy, "InvokeFailureHandler", {-1, "m"});
        },
        java::kIllegalArgument, "own");
}

TEST_F(AndroidBridgeTest, ReRegisteringReplacesForNewObjectsOnly) {
    // Both handles are made before the second registration and hold what they found then. The
    // object keeps its instance, and the class handle keeps the old factory, so its New() still
    // gives an empty label; only a fresh lookup by name sees "second".
    AndroidObject before(kClass);
    AndroidClass classBefore(kClass);
    AndroidClassRegistry::Instance().RegisterFactory(
        kClass, [] { return std::make_shared<SampleInstance>("second"); });
    EXPECT_EQ(AndroidObject(kClass).Call<std::string>("Label"), "second");
    EXPECT_EQ(before.Call<std::string>("Label"), "");
    EXPECT_EQ(classBefore.New().Call<std::string>("Label"), "");

    // The result tells whether something was removed, so a second call for the same name gives
    // false.
    EXPECT_TRUE(AndroidClassRegistry::Instance().Unregister(kClass));
    EXPECT_FALSE(AndroidClassRegistry::Instance().Unregister(kClass));
    EXPECT_FALSE(AndroidClassRegistry::Instance().Contains(kClass));
    // The braces matter: AndroidClass(kClass); would be parsed as the declaration of a local
    // variable named kClass and would look up nothing.
    ExpectAndroidError([] { AndroidClass{kClass}; }, java::kClassNotFound, kClass);
    EXPECT_EQ(before.Call<std::string>("Text"), "hello");  // made objects live on
}

TEST_F(AndroidBridgeTest, RecordingFakeRecordsCallsAndScriptsAnswers) {
    auto fake = testsupport::RecordingAndroidClass::Register("com.example.Fake");
    // The null has to be wrapped in an AndroidValue by hand, while true converts by itself.
    fake->Answer("StorageGet", AndroidValue(nullptr));
    fake->Answer("StorageHasKey", true);
    fake->Fail("DeviceInfos", "not today");
    AndroidObject object("com.example.Fake");
    object.Call("StorageSet", "k", "\"v\"");
    EXPECT_EQ(object.Call<std::optional<std::string>>("StorageGet", "k"), std::nullopt);
    EXPECT_TRUE(object.Call<bool>("StorageHasKey", "k"));
    ExpectAndroidError([&] { object.Call<std::string>("DeviceInfos"); }, java::kRuntime,
                       "not today");
    // Making the object is logged as "<init>", and the call that throws is logged as well, so the
    // log shows attempts and not just successes.
    EXPECT_EQ(fake->Methods(), (std::vector<std::string>{"<init>", "StorageSet", "StorageGet",
                                                         "StorageHasKey", "DeviceInfos"}));
    // Index 1 is StorageSet, because index 0 is the construction.
    EXPECT_EQ(fake->Calls()[1].args, (AndroidArgs{"k", "\"v\""}));
}

TEST(AndroidValueTest, ReadableForms) {
    struct Case {
        AndroidValue value;
        const char* type;
        const char* text;
    };
    // Pairs a value with its type name and text. Null written as no value, a null char pointer or
    // an empty optional gives the same result, whereas an empty std::string stays a String. The
    // suffixes keep numbers apart in text: 5 is an int, 5L a long, 1.5f a float. A quote inside a
    // string is escaped.
    const Case cases[] = {
        {AndroidValue(), "null", "null"},
        {AndroidValue(static_cast<const char*>(nullptr)), "null", "null"},
        {AndroidValue(std::optional<std::string>()), "null", "null"},
        {true, "boolean", "true"},
        {5, "int", "5"},
        {5LL, "long", "5L"},
        {1.5f, "float", "1.5f"},
        {1.5, "double", "1.5"},
        {"a\"b", "String", "\"a\\\"b\""},
        {std::string(), "String", "\"\""},
        {std::vector<std::int32_t>{1, 2}, "int[]", "[1, 2]"},
        {std::make_shared<Listener>(), "proxy",
         "proxy(com.quorvel.sdk.base.engine.listener.ZeltoSdkEngineListener)"},
        {std::make_shared<SampleInstance>(), "object", "object(com.example.bridge.Sample)"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.value.TypeName(), c.type) << c.text;
        EXPECT_EQ(c.value.ToString(), c.text);
    }
    // Equality compares the type too, so int 5 differs from long 5, and an empty string differs
    // from null.
    EXPECT_NE(AndroidValue(5), AndroidValue(5LL));
    EXPECT_NE(AndroidValue(std::string()), AndroidValue());
}

TEST(AndroidClassRegistryTest, ConcurrentRegistrationAndUse) {
    auto& registry = AndroidClassRegistry::Instance();
    // Atomic because the four threads add to it at the same time.
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // t % 2 makes threads 0 and 2 share one name and 1 and 3 the other. A name is
            // therefore replaced by one thread while another creates objects from it.
            const std::string name = "com.example.T" + std::to_string(t % 2);
            for (int i = 0; i < 200; ++i) {
                registry.RegisterFactory(name, [] { return std::make_shared<SampleInstance>(); });
                calls += AndroidObject(name).Call<int>("Count") == 42 ? 1 : 0;
            }
        });
    }
    for (auto& th : threads) th.join();
    // 4 threads times 200 rounds gives 800, so each created object must have answered 42.
    EXPECT_EQ(calls.load(), 800);
    // The exact list requires the registry to hold no other class when this test runs, and
    // repeated registration of a name must leave a single entry.
    EXPECT_EQ(registry.ClassNames(),
              (std::vector<std::string>{"com.example.T0", "com.example.T1"}));
}

}  // namespace
