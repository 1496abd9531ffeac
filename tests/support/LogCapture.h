#pragma once
// Captures the lines written to an EngineLog while it lives.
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
    explicit LogCapture(platform::EngineLog& log, bool echo = false);
    ~LogCapture();  // restores the default sink

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    // Lines that contain `part`.
    std::vector<std::string> Matching(const std::string& part) const;
    bool Contains(const std::string& part) const;
    void Clear();

private:
    platform::EngineLog& log_;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace testsupport
