/*
 * Covers how an answer reaches the caller's success, failure and finally actions, directly or as
 * JSON text from the Android side. Plain result callables let an action's exception out to whoever
 * invoked them, while the bridge callable and the answer helpers log it and keep it in. The bridge
 * tests write each action to a journal and read the fixture's log, so the order and number of
 * calls are checked along with the logged text. Tests that answer in a loop clear the journal
 * before each round.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using platform::android::AndroidValue;

// One combination of throwing actions and the exception text that must come out of the invoke
// call; nullptr means that the call returns normally.
struct ResultCase {
    const char* name;
    bool actionThrows;
    bool finallyThrows;
    const char* escapes;  // the error that reaches the caller, or nullptr
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResultCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultCallableTest : public ::testing::TestWithParam<ResultCase> {
protected:
    // Runs one invoke call and compares its outcome with the current row. The callable under test
    // must be wired to Action and Finally, because the journal is checked here too.
    template <class Invoke>
    void Check(Invoke invoke) {
        const auto& c = GetParam();
        try {
            invoke();
            // Reached only when nothing was thrown, so a swallowed exception fails the rows that
            // expect one.
            EXPECT_EQ(c.escapes, nullptr);
        } catch (const std::runtime_error& e) {
            // Must stop here on nullptr, since the next line compares a std::string with that
            // pointer.
            ASSERT_NE(c.escapes, nullptr);
            EXPECT_EQ(std::string(e.what()), c.escapes);
        }
        // The same two entries hold for all four rows: finally runs after the action even when the
        // action threw.
        EXPECT_EQ(journal_, (std::vector<std::string>{"action", "finally"}));
    }
    void Action() {
        // Noted before the throw, so that a throwing action still leaves its mark.
        journal_.push_back("action");
        if (GetParam().actionThrows)
            throw std::runtime_error("action");
    }
    void Finally() {
        journal_.push_back("finally");
        if (GetParam().finallyThrows)
            throw std::runtime_error("finally");
    }
    std::vector<std::string> journal_;
};

TEST_P(ResultCallableTest, TypedSuccess) {
    ResultCallable<int> callable([&](const int&) { Action(); }, {}, [&] { Finally(); });
    Check([&] { callable.InvokeSuccess(1); });
}

TEST_P(ResultCallableTest, TypedFailure) {
    ResultCallable<int> callable(
        {}, [&](const ServiceError&) { Action(); }, [&] { Finally(); });
    Check([&] { callable.InvokeFailure(ServiceError(1, "m")); });
}

TEST_P(ResultCallableTest, ResultlessSuccess) {
    ResultCallable<> callable([&] { Action(); }, {}, [&] { Finally(); });
    Check([&] { callable.InvokeSuccess(); });
}

// In the last row both actions throw and only the exception from finally comes out, as the later
// one replaces the earlier.
INSTANTIATE_TEST_SUITE_P(Cases, ResultCallableTest,
                         ::testing::Values(ResultCase{"NothingThrows", false, false, nullptr},
                                           ResultCase{"ActionThrows", true, false, "action"},
                                           ResultCase{"FinallyThrows", false, true, "finally"},
                                           ResultCase{"FinallyWins", true, true, "finally"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every action is optional, so an invoke has to skip those that are not set.
TEST(ResultCallableEmptyTest, NoActionsDoNothing) {
    EXPECT_NO_THROW(ResultCallable<std::string>().InvokeSuccess("x"));
    EXPECT_NO_THROW(ResultCallable<std::string>().InvokeFailure(ServiceError(1, "m")));
    EXPECT_NO_THROW(ResultCallable<>().InvokeSuccess());
}

TEST(ServiceErrorTest, JsonHasOnlyCodeAndMessage) {
    auto e = DecodeJson<ServiceError>(R"({"code":1001,"message":"busy","extra":1})");
    EXPECT_EQ(e.Code(), 1001);
    EXPECT_EQ(e.Message(), "busy");
    EXPECT_STREQ(e.what(), "busy");
    // The trace ID is not part of the JSON: it is empty after decoding, and setting it does not
    // change what is encoded below.
    EXPECT_EQ(e.TraceID(), "");
    e.SetTraceID("trace-1");
    EXPECT_EQ(EncodeJson(e), R"({"code":1001,"message":"busy"})");
    // Missing members are no error; they leave code 0 and an empty message.
    auto empty = DecodeJson<ServiceError>("{}");
    EXPECT_EQ(empty.Code(), 0);
    EXPECT_EQ(empty.Message(), "");
}

// A code outside 32 bits is a decode error, never a code cut to 32 bits
// (4294967296 would read as 0, which is success).
TEST(ServiceErrorTest, CodeMustBeA32BitInteger) {
    struct Case {
        const char* json;
        bool ok;
        int code;
    };
    // Whether a number is accepted depends on its value, not its spelling: 401.0 is whole and
    // passes. The range must be checked before narrowing, as 18446744073709551615 cut to 32 bits
    // would read as -1, and converting 1e300 to int is undefined in C++.
    const Case cases[] = {
        {R"({"code":-2147483648})", true, -2147483648},
        {R"({"code":2147483647})", true, 2147483647},
        {R"({"code":401.0})", true, 401},
        {R"({"code":1001.7})", false, 0},  // a fraction is no code either
        {R"({"code":4294967296})", false, 0},
        {R"({"code":2147483648})", false, 0},
        {R"({"code":-2147483649})", false, 0},
        {R"({"code":18446744073709551615})", false, 0},
        {R"({"code":1e300})", false, 0},
        {R"({"code":true})", false, 0},
        {R"({"code":"401"})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.ok) {
            EXPECT_EQ(DecodeJson<ServiceError>(c.json).Code(), c.code);
        } else {
            // Any standard exception will do; the exact type is left open.
            EXPECT_THROW(DecodeJson<ServiceError>(c.json), std::exception);
        }
    }
}

struct Record {
    std::string value;
};
// Looked up through the namespace of Record, so the two must stay together. An object without
// "value" still decodes, which the tests that answer with "{}" rely on.
void from_json(const platform::Json& j, Record& r) {
    ReadMember(j, "value", r.value);
}

// The bridge callable as the Android side calls it, by method name.
class AndroidBridgeCallableTest : public testsupport::SdkFixture {
protected:
    using Callable = AndroidBridgeCallable<std::shared_ptr<Record>>;

    // Builds a callable whose actions note themselves in the journal first and then throw if asked
    // to. They capture the fixture, so the callable must not outlive the test.
    std::shared_ptr<Callable> Make(bool successThrows = false, bool failureThrows = false,
                                   bool finallyThrows = false) {
        auto callable = std::make_shared<Callable>();
        callable->OnSuccessCallable = [this, successThrows](const std::shared_ptr<Record>& r) {
            // The pointer may be null on success, hence the check before reading the value.
            journal_.push_back("success:" + (r ? r->value : std::string("<null>")));
            if (successThrows)
                throw std::runtime_error("success broke");
        };
        callable->OnFailureCallable = [this, failureThrows](const ServiceError& e) {
            journal_.push_back("failure:" + std::to_string(e.Code()));
            message_ = e.Message();
            if (failureThrows)
                throw std::runtime_error("failure broke");
        };
        callable->OnFinallyCallable = [this, finallyThrows] {
            journal_.push_back("finally");
            if (finallyThrows)
                throw std::runtime_error("finally broke");
        };
        return callable;
    }
    // Goes through the proxy by method name, as the Android side does, and requires that no
    // exception leaves the handler, whatever the actions throw.
    void Success(platform::android::AndroidProxy& callable, AndroidValue json) {
        EXPECT_NO_THROW(
            platform::android::InvokeChecked(callable, "InvokeSuccessHandler", {std::move(json)}));
    }
    void Failure(platform::android::AndroidProxy& callable, int code, const std::string& message) {
        EXPECT_NO_THROW(
            platform::android::InvokeChecked(callable, "InvokeFailureHandler", {code, message}));
    }
    // Gives the error lines without their prefix. The cut is at the first "] ", so brackets later
    // in the message, as in "[code = 5, ...]", stay whole.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : logs_->Lines()) {
            if (l.level == platform::LogLevel::Error)
                out.push_back(l.text.substr(l.text.find("] ") + 2));
        }
        return out;
    }
    std::vector<std::string> journal_;
    std::string message_;
};

TEST_F(AndroidBridgeCallableTest, ImplementsTheCallbackInterface) {
    EXPECT_EQ(Make()->InterfaceName(),
              "com.quorvel.sdk.base.engine.callback.ZeltoSdkEngineCallBack");
}

TEST_F(AndroidBridgeCallableTest, SuccessDecodesTheJsonText) {
    struct Case {
        AndroidValue json;
        const char* result;
    };
    // JSON null, an empty text and a default AndroidValue all count as success with a null
    // pointer, not as failure, so a success action has to be ready for null.
    for (const auto& c : {Case{R"({"value":"v"})", "success:v"}, Case{"null", "success:<null>"},
                          Case{"", "success:<null>"}, Case{AndroidValue(), "success:<null>"}}) {
        journal_.clear();
        Success(*Make(), c.json);
        EXPECT_EQ(journal_, (std::vector<std::string>{c.result, "finally"})) << c.json.ToString();
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AndroidBridgeCallableTest, ADecodeErrorBecomesFailureMinusOneWithFinallyOnce) {
    // One text with broken syntax and two that are valid JSON of the wrong shape: both kinds of
    // error take the same way out.
    for (const char* text : {"{oops", R"("a text")", "[1]"}) {
        journal_.clear();
        logs_->Clear();
        Success(*Make(), text);
        // The switch from success to failure happens inside one answer, so finally must not run
        // once for each.
        EXPECT_EQ(journal_, (std::vector<std::string>{"failure:-1", "finally"})) << text;
        EXPECT_FALSE(message_.empty());
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 tests for a prefix; the rest of the line depends on the JSON
        // reader's wording.
        EXPECT_EQ(errors[0].rfind("AndroidBridgeCallable 回调数据解析出错 - ", 0), 0u) << errors[0];
    }
}

TEST_F(AndroidBridgeCallableTest, ADecodeErrorCarriesNoPieceOfTheText) {
    // Debug logging is switched on so that the token is also looked for in the debug lines.
    ZeltoInitializer::SetDebugLog(true);
    // The JSON reader quotes the text it stopped at: here a piece of the token.
    for (const char* text : {R"({"access_token":"tok-secret-1)", R"({"password":tok-secret-2})"}) {
        journal_.clear();
        logs_->Clear();
        Success(*Make(), text);
        EXPECT_EQ(journal_, (std::vector<std::string>{"failure:-1", "finally"})) << text;
        // The kind of error must survive; only the quoted piece of the input is taken out.
        EXPECT_NE(message_.find("syntax error"), std::string::npos) << message_;
        EXPECT_EQ(message_.find("tok-secret"), std::string::npos) << message_;
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("AndroidBridgeCallable 回调数据解析出错 - ", 0), 0u) << errors[0];
        EXPECT_TRUE(logs_->Matching("tok-secret").empty()) << logs_->Matching("tok-secret")[0];
    }
}

TEST_F(AndroidBridgeCallableTest, AThrowingSuccessActionIsLoggedAndAnsweredOnce) {
    // The text decodes well and the success action itself throws. This must not lead to the
    // failure action, or the caller would get two answers for one call; the journal therefore has
    // no "failure" entry.
    Success(*Make(true), R"({"value":"v"})");
    EXPECT_EQ(journal_, (std::vector<std::string>{"success:v", "finally"}));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "AndroidBridgeCallable 回调数据解析出错 - std::runtime_error: success broke"}));
}

TEST_F(AndroidBridgeCallableTest, AThrowingFailureActionAfterADecodeErrorStaysOnOurSide) {
    Success(*Make(false, true), "{oops");
    EXPECT_EQ(journal_, (std::vector<std::string>{"failure:-1", "finally"}));
    const auto errors = Errors();
    // The first line reports the decode error, the second the exception of the failure action that
    // was called because of it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1],
              "AndroidBridgeCallable - Action error - std::runtime_error: failure broke");
}

TEST_F(AndroidBridgeCallableTest, FailureHandlerPassesCodeAndMessage) {
    Failure(*Make(), 5, "no network");
    EXPECT_EQ(journal_, (std::vector<std::string>{"failure:5", "finally"}));
    EXPECT_EQ(message_, "no network");
    // The failure itself is logged as an error, even when the action handles it without throwing.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "AndroidBridgeCallable - Failure - [code = 5, message = no network]"}));
}

TEST_F(AndroidBridgeCallableTest, AThrowingFailureActionOrFinallyIsLoggedAndFinallyRunsOnce) {
    Failure(*Make(false, true, true), -2, "m");
    EXPECT_EQ(journal_, (std::vector<std::string>{"failure:-2", "finally"}));
    // The lines follow the order of events: the answer, the failure action's exception, then that
    // of finally. Neither exception stops the step after it.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "AndroidBridgeCallable - Failure - [code = -2, message = m]",
                  "AndroidBridgeCallable - Action error - std::runtime_error: failure broke",
                  "AndroidBridgeCallable - Action error - std::runtime_error: finally broke"}));
    journal_.clear();
    Success(*Make(false, false, true), R"({"value":"v"})");
    EXPECT_EQ(journal_, (std::vector<std::string>{"success:v", "finally"}));
}

TEST_F(AndroidBridgeCallableTest, FailureWithoutAFailureActionStillLogsAndRunsFinally) {
    auto callable = std::make_shared<Callable>();
    callable->OnFinallyCallable = [this] { journal_.push_back("finally"); };
    Failure(*callable, -1000, "any");
    EXPECT_EQ(journal_, (std::vector<std::string>{"finally"}));
    // The one line is the failure report, which does not depend on a failure action being set.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(AndroidBridgeCallableTest, CopiesTheActionsOfTheResultCallableWhenMade) {
    ResultCallable<std::shared_ptr<Record>> result(
        [this](const auto&) { journal_.push_back("old"); });
    // The actions are taken over at construction, so replacing one on the original afterwards has
    // no effect on the bridge.
    auto callable = std::make_shared<Callable>(result);
    result.OnSuccessCallable = [this](const auto&) { journal_.push_back("new"); };
    Success(*callable, "{}");
    EXPECT_EQ(journal_, (std::vector<std::string>{"old"}));
}

// The one-click page answers one callback many times: every answer is
// decoded and runs the actions and finally anew (no one-shot guard here;
// answering once is the HTTP service's rule).
TEST_F(AndroidBridgeCallableTest, EveryRepeatedAnswerRunsTheActionsAnew) {
    // A single object takes all four answers, and the broken last one still becomes failure -1
    // after two successes and a failure.
    auto callable = Make();
    Success(*callable, R"({"value":"page up"})");
    Failure(*callable, 700002, "a click");
    Success(*callable, R"({"value":"token"})");
    Success(*callable, "{oops");
    EXPECT_EQ(journal_, (std::vector<std::string>{"success:page up", "finally", "failure:700002",
                                                  "finally", "success:token", "finally",
                                                  "failure:-1", "finally"}));
}

TEST_F(AndroidBridgeCallableTest, ResultlessForm) {
    ResultCallable<> result([this] { journal_.push_back("done"); }, {},
                            [this] { journal_.push_back("finally"); });
    auto callable = std::make_shared<AndroidBridgeCallable<void>>(result);
    // The action takes no argument, so an object and JSON null both simply count as success.
    Success(*callable, "{}");
    Success(*callable, "null");
    EXPECT_EQ(journal_, (std::vector<std::string>{"done", "finally", "done", "finally"}));
}

TEST_F(AndroidBridgeCallableTest, TheSuccessLineCarriesNoToken) {
    ZeltoInitializer::SetDebugLog(true);
    Success(*Make(), R"({"value":"v","access_token":"tok-123"})");
    // Only the token's value is masked in the logged text; the other members stay readable.
    EXPECT_TRUE(
        logs_->Contains(R"(AndroidBridgeCallable - Success - {"value":"v","access_token":"***"})"));
    EXPECT_FALSE(logs_->Contains("tok-123"));
}

TEST_F(AndroidBridgeCallableTest, AnswerHelpersKeepCallerErrorsOnTheProducersSide) {
    ResultCallable<int> callable([this](const int&) { throw std::runtime_error("caller broke"); },
                                 {}, [this] { journal_.push_back("finally"); });
    EXPECT_NO_THROW(AnswerSuccess(callable, 1));
    // An int is thrown because it is no std::exception: it has no text to log and must still be
    // caught, which gives the "unknown error" line below.
    EXPECT_NO_THROW(AnswerFailure(ResultCallable<int>({}, [](const ServiceError&) { throw 7; }),
                                  ServiceError(1, "m")));
    // Only the first callable has a finally action, and it runs although its success action threw.
    EXPECT_EQ(journal_, (std::vector<std::string>{"finally"}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "ResultCallable - Action error - std::runtime_error: caller broke",
                            "ResultCallable - Action error - unknown error"}));
}

TEST_F(AndroidBridgeCallableTest, ErasedCallableDecodesOrFailsWithoutAnswering) {
    // Hides the result type behind one class and splits success in two: DecodeSuccess parses at
    // once and returns a function, and the actions run when that function is called. A decode
    // error therefore throws before any action has run, and the caller can still decide how to
    // answer.
    ErasedResultCallable erased(ResultCallable<std::shared_ptr<Record>>(
        [this](const std::shared_ptr<Record>& r) {
            journal_.push_back("success:" + (r ? r->value : "<null>"));
        },
        [this](const ServiceError& e) {
            journal_.push_back("failure:" + std::to_string(e.Code()));
        }));
    EXPECT_THROW(erased.DecodeSuccess("{oops"), std::exception);
    EXPECT_TRUE(journal_.empty());
    // The second pair of parentheses runs the returned function; without it the journal would stay
    // empty.
    erased.DecodeSuccess(R"({"value":"v"})")();
    // An empty text decodes to a null pointer, just as it does in the bridge callable.
    erased.DecodeSuccess("")();
    erased.Fail(ServiceError(401, "Unauthorized"));
    EXPECT_EQ(journal_, (std::vector<std::string>{"success:v", "success:<null>", "failure:401"}));
}

}  // namespace
