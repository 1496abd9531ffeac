#pragma once
// The engine log: Log, Warning and Error lines to a sink (stderr by
// default). Thread-safe: the sink is called under a lock, one line at a time.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };
const char* ToString(LogLevel level);  // "Info", "Warning", "Error"

class EngineLog {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    EngineLog();
    void Log(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }
    void Write(LogLevel level, std::string_view line);
    // Replaces the sink; an empty sink restores the stderr sink.
    void SetSink(Sink sink);

private:
    std::mutex mutex_;
    Sink sink_;
};

}  // namespace platform
