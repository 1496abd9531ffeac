/*
 * Checks the log class as callers reach it, by class and method name through the bridge. The
 * fixture registers the classes, creates one object and turns logging on before each test. The
 * tests then read back what the fixture's log capture holds: one line of text and its level per
 * call, the effect of the switch across objects and threads, and the exceptions raised for bad
 * arguments.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::LogLevel;
using platform::android::AndroidObject;

class Logger4EngineTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        host::android::RegisterCoreClasses();
        logger_.emplace(host::android::kLogger4Engine);
        logger_->Call("EnableLog", true);  // the switch is process-wide
    }
    // Filled in SetUp once the class is registered, not when the fixture is constructed.
    std::optional<AndroidObject> logger_;
};

struct LineCase {
    const char* method;
    LogLevel level;
    const char* tag;
    const char* message;
    const char* line;
};

// Tag and message are joined by one space; the last row shows that an empty tag adds no leading
// space.
constexpr LineCase kLines[] = {
    {"LogInfo", LogLevel::Info, "[ ZeltoCore ]", "存储模块初始化成功",
     "[ ZeltoCore ] 存储模块初始化成功"},
    {"LogWarning", LogLevel::Warning, "[ ZeltoAccount ]", "slow", "[ ZeltoAccount ] slow"},
    {"LogError", LogLevel::Error, "[ ZeltoCore ]", "存储失败 - x", "[ ZeltoCore ] 存储失败 - x"},
    {"LogInfo", LogLevel::Info, "", "untagged", "untagged"},
};

TEST_F(Logger4EngineTest, WritesOneTaggedLinePerCallAtItsLevel) {
    for (const auto& c : kLines) {
        Logs().Clear();
        logger_->Call(c.method, c.tag, c.message);
        const auto lines = Logs().Lines();
        // An assert, since the lines below index the first element.
        ASSERT_EQ(lines.size(), 1u) << c.method;
        EXPECT_EQ(lines[0].level, c.level) << c.method;
        EXPECT_EQ(lines[0].text, c.line);
    }
}

TEST_F(Logger4EngineTest, EnableLogSwitchesInfoAndWarningButNeverError) {
    logger_->Call("EnableLog", false);
    // Another object sees the same switch, from another thread too.
    std::thread([] {
        AndroidObject other(host::android::kLogger4Engine);
        other.Call("LogInfo", "[T]", "info");
        other.Call("LogWarning", "[T]", "warning");
        other.Call("LogError", "[T]", "error");
    }).join();
    EXPECT_EQ(Logs().Texts(), (std::vector<std::string>{"[T] error"}));

    logger_->Call("EnableLog", true);
    logger_->Call("LogInfo", "[T]", "again");
    EXPECT_TRUE(Logs().Contains("[T] again"));
}

TEST_F(Logger4EngineTest, WrongArgumentsReachTheCaller) {
    EXPECT_THROW(logger_->Call("LogInfo", "only-tag"), platform::android::AndroidException);
    // An int is not taken for a bool: the argument types have to match, not just their count.
    EXPECT_THROW(logger_->Call("EnableLog", 1), platform::android::AndroidException);
}

}  // namespace
