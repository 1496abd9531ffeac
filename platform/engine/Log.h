#pragma once
// The engine log: Log, Warning and Error lines to a sink (stderr by
// default) and to any listeners. Thread-safe: the sink and the listeners are
// called under a lock, one line at a time. A line written from inside a
// sink or listener goes to the sink only. Every record is one line: its
// control characters are escaped before the sink and the listeners see it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };
const char* ToString(LogLevel level);  // "Info", "Warning", "Error"

class EngineLog {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    using Listener = Sink;

    EngineLog();
    void Log(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }
    void Write(LogLevel level, std::string_view line);
    // Replaces the sink; an empty sink restores the stderr sink.
    void SetSink(Sink sink);

    // Log callbacks: every line, on the thread that wrote it. Once
    // RemoveListener returns the listener is not called again. Sinks and
    // listeners must not call SetSink, AddListener or RemoveListener.
    std::uint64_t AddListener(Listener listener);
    void RemoveListener(std::uint64_t id);

private:
    std::mutex mutex_;
    Sink sink_;
    std::map<std::uint64_t, Listener> listeners_;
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

}  // namespace platform
