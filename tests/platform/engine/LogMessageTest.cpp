// The engine log's messages: types, conditions and stack traces, the
// main-thread and threaded listeners, escaped exceptions as Exception.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Log.h"
#include "platform/engine/Task.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::EngineLog;
using platform::LogType;

// Records what listeners receive from the engine log and compares it with the lines that reach the
// sink. Each test registers a listener through the fixture, logs directly or lets a component or
// task throw, and then checks type, condition and trace as one value. The sink and the listeners
// can differ: an escaped exception has its own wording in each, and a line logged from within a
// listener reaches the sink alone.
struct Heard {
    std::string condition;
    std::string stackTrace;
    LogType type;
    bool operator==(const Heard&) const = default;
};

class LogMessageTest : public testsupport::PlayerFixture {
protected:
    // Returns the id that RemoveListener takes. The vector is captured by reference and is filled
    // on whichever thread logs.
    std::uint64_t Listen(EngineLog::MessageThreads threads, std::vector<Heard>& into) {
        return P().Log().AddMessageListener(
            [&into](std::string_view c, std::string_view s, LogType t) {
                // Copies the text, since a view is only good while the characters behind it exist.
                into.push_back({std::string(c), std::string(s), t});
            },
            threads);
    }
};

TEST_F(LogMessageTest, EveryTypeReachesListenersAndTheSinkAtItsLevel) {
    struct Row {
        LogType type;
        platform::LogLevel level;
    };
    const std::vector<Row> rows = {{LogType::Error, platform::LogLevel::Error},
                                   {LogType::Assert, platform::LogLevel::Error},
                                   {LogType::Warning, platform::LogLevel::Warning},
                                   {LogType::Log, platform::LogLevel::Info},
                                   {LogType::Exception, platform::LogLevel::Error}};
    std::vector<Heard> heard;
    Listen(EngineLog::MessageThreads::Any, heard);
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.type));
        // Both records are emptied for each row, so the checks below see exactly one message.
        heard.clear();
        Logs().Clear();
        P().Log().Message(row.type, "line\nbreak", "at A\nat B");
        // The condition is escaped as the sink's line is; the trace stays whole.
        EXPECT_EQ(heard, (std::vector<Heard>{{R"(line\nbreak)", "at A\nat B", row.type}}));
        ASSERT_EQ(Logs().Lines().size(), 1u);
        EXPECT_EQ(Logs().Lines()[0].level, row.level);
        EXPECT_EQ(Logs().Lines()[0].text, R"(line\nbreak)");
    }
    // Plain lines are messages of their level's type, without a trace.
    heard.clear();
    P().Log().Log("l");
    P().Log().Warning("w");
    P().Log().Error("e");
    // The three plain calls map to Log, Warning and Error; Assert and Exception come only through
    // other routes.
    EXPECT_EQ(heard, (std::vector<Heard>{
                         {"l", "", LogType::Log}, {"w", "", LogType::Warning}, {"e", "", LogType::Error}}));
}

TEST_F(LogMessageTest, MainThreadListenersHearOnlyMainThreadMessages) {
    std::vector<Heard> main;
    std::vector<Heard> any;
    Listen(EngineLog::MessageThreads::MainThreadOnly, main);
    Listen(EngineLog::MessageThreads::Any, any);
    std::thread worker([&] { P().Log().Error("from worker"); });
    // Joining first fixes the order of the two messages and keeps two threads from writing to the
    // vector at once.
    worker.join();
    P().Log().Error("from main");
    EXPECT_EQ(main, (std::vector<Heard>{{"from main", "", LogType::Error}}));
    EXPECT_EQ(any, (std::vector<Heard>{{"from worker", "", LogType::Error},
                                       {"from main", "", LogType::Error}}));
}

TEST_F(LogMessageTest, ALineLoggedInsideAListenerReachesTheSinkOnly) {
    std::vector<Heard> heard;
    Listen(EngineLog::MessageThreads::Any, heard);
    // This listener logs again for each message it hears. Were that line delivered to listeners,
    // it would call itself without end.
    const auto id = P().Log().AddMessageListener(
        [this](std::string_view, std::string_view, LogType) { P().Log().Error("Error handling log: x"); },
        EngineLog::MessageThreads::Any);
    P().Log().Error("first");
    // With the listener gone, "after" shows that normal delivery resumes once the nested line is
    // done.
    P().Log().RemoveListener(id);
    P().Log().Log("after");
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", "", LogType::Error}, {"after", "", LogType::Log}}));
    EXPECT_TRUE(Logs().Contains("Error handling log: x"));
}

class Thrower : public platform::Component {
public:
    void Update() override { throw std::invalid_argument("update broke"); }
};

TEST_F(LogMessageTest, AnExceptionOfAComponentIsAnExceptionMessageAndTheFrameGoesOn) {
    std::vector<Heard> heard;
    Listen(EngineLog::MessageThreads::MainThreadOnly, heard);
    P().CreateObject("bad")->AddComponent<Thrower>();
    P().RunFrame(16);
    P().RunFrame(16);
    // One message per frame: a component that throws is called again in the next frame.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].type, LogType::Exception);
    // The condition carries the exception's type and text, while the trace names the component,
    // callback and object. The sink's line combines object and text in another form.
    EXPECT_EQ(heard[0].condition, "std::invalid_argument: update broke");
    EXPECT_NE(heard[0].stackTrace.find("Thrower.Update"), std::string::npos) << heard[0].stackTrace;
    EXPECT_NE(heard[0].stackTrace.find("\"bad\""), std::string::npos) << heard[0].stackTrace;
    // The sink's line stays as it was.
    EXPECT_TRUE(Logs().Contains("Update failed on \"bad\": update broke"));
}

// Throws only after it has been suspended, so the error arises in a later frame, when Spawn has
// already returned and its caller cannot catch it.
platform::Task<> FailLater() {
    co_await platform::NextFrame();
    throw std::runtime_error("lost");
}

TEST_F(LogMessageTest, AnErrorEscapingASpawnedTaskIsAnExceptionMessage) {
    std::vector<Heard> heard;
    Listen(EngineLog::MessageThreads::Any, heard);
    platform::Spawn(FailLater());
    // One frame is enough to resume the task and let it throw.
    P().RunFrame(16);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, LogType::Exception);
    EXPECT_EQ(heard[0].condition, "std::runtime_error: lost");
    EXPECT_FALSE(heard[0].stackTrace.empty());
    EXPECT_TRUE(Logs().Contains("Unobserved task error: lost"));
}

}  // namespace
