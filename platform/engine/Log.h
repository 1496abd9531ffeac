#pragma once
// The engine log: every line of the process (engine, SDK loggers, game) to a
// sink (stderr by default) and to any listeners. Thread-safe: the sink and
// the listeners are called under a lock on the writing thread, one message
// at a time. A line written from inside a sink or listener goes to the sink
// only. Every record is one line: its control characters are escaped before
// the sink and the listeners see it.
//
// A message has a type (the engine's numbering), a condition (the text) and
// a stack trace (what the writer knows; empty for plain lines). Line
// listeners hear (level, line); message listeners hear (condition, stack
// trace, type): the threaded ones for every message on the writing thread,
// the main-thread ones only for messages written on the main thread (the
// thread that made the log).
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

enum class LogLevel { Info, Warning, Error };
const char* ToString(LogLevel level);  // "Info", "Warning", "Error"

// The engine's message types.
enum class LogType : std::int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
// The sink level of a type: Error, Assert and Exception are errors.
LogLevel LevelOf(LogType type);

class EngineLog {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    using Listener = Sink;
    using MessageListener =
        std::function<void(std::string_view condition, std::string_view stackTrace, LogType type)>;
    enum class MessageThreads { MainThreadOnly, Any };

    EngineLog();  // its thread is the main thread
    void Log(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }
    // Info is a Log message, Warning a Warning, Error an Error.
    void Write(LogLevel level, std::string_view line);
    // One message of any type: the sink gets the condition at the type's level.
    void Message(LogType type, std::string_view condition, std::string_view stackTrace = {});
    // An exception that escaped: the sink gets `line` (Error), the message
    // listeners an Exception with `condition` and `stackTrace`.
    void Exception(std::string_view line, std::string_view condition, std::string_view stackTrace);
    // Replaces the sink; an empty sink restores the stderr sink.
    void SetSink(Sink sink);

    // Log callbacks. Once RemoveListener returns the listener is not called
    // again (it waits for a call running on another thread). Sinks and
    // listeners must not call SetSink, AddListener or RemoveListener.
    std::uint64_t AddListener(Listener listener);
    std::uint64_t AddMessageListener(MessageListener listener, MessageThreads threads);
    void RemoveListener(std::uint64_t id);  // either kind

    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

private:
    void Emit(LogLevel level, std::string_view sinkLine, LogType type, std::string_view condition,
              std::string_view stackTrace);

    struct MessageEntry {
        MessageListener call;
        bool mainThreadOnly = false;
    };

    const std::thread::id mainThread_;
    std::mutex mutex_;  // guards the members below; any thread
    Sink sink_;
    std::map<std::uint64_t, Listener> listeners_;
    std::map<std::uint64_t, MessageEntry> messageListeners_;
    std::uint64_t nextListenerId_ = 1;
};

// The record as one line: CR, LF and the other C0 control characters but
// tab are written as the two characters \r, \n or the four \xNN (lower-case
// hex); every other byte stays as it is.
std::string EscapeControlCharacters(std::string_view text);

// The log for lines written when no player runs (stderr).
EngineLog& StderrLog();

// Writes the Error line "<context>: <what>" for the exception being handled
// (call from a catch block).
void LogCurrentException(EngineLog& log, std::string_view context);

// The exception being handled (call from a catch block) as an Exception
// message: the sink line "<context>: <what>", the condition
// "<type name>: <what>" and the given stack trace.
void LogCurrentExceptionAsException(EngineLog& log, std::string_view context,
                                    std::string_view stackTrace);

// "<type name>: <what>" of an exception ("unknown error" as its what when it
// is no std::exception).
std::string ExceptionCondition(const std::exception_ptr& error);
// The readable name of a type ("std::runtime_error").
std::string DemangledName(const char* mangled);

}  // namespace platform
