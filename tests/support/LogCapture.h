#pragma once
// Captures the lines written to an EngineLog while it lives. Thread-safe.
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Log.h"

namespace testsupport {

struct LogLine {
    platform::LogLevel level;
    std::string text;
};

class LogCapture {
public:
    // `echo` also writes each line to stderr.
    explicit LogCapture(platform::EngineLog& log, bool echo = false);
    ~LogCapture();  // restores the default sink
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Captures `log` from now on, keeping the lines so far. The earlier log
    // is left alone (it may be gone already, e.g. across a Player restart).
    void Rebind(platform::EngineLog& log);
    // Forgets the log without touching it (it is gone or going).
    void Release();

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    // Lines that contain `part`.
    std::vector<std::string> Matching(const std::string& part) const;
    bool Contains(const std::string& part) const;
    void Clear();

private:
    void Attach();

    platform::EngineLog* log_;
    bool echo_;
    mutable std::mutex mutex_;  // the sink runs on any thread
    std::vector<LogLine> lines_;
};

}  // namespace testsupport
