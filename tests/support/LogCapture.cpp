/*
 * Collects a log's lines through a sink that points back to this object, so the log must get
 * another sink or be gone before the object goes. The searches work on a copy from Lines() and
 * hold the lock only while copying.
 */
#include "tests/support/LogCapture.h"

#include <cstdio>

namespace testsupport {

LogCapture::LogCapture(platform::EngineLog& log, bool echo) : log_(&log), echo_(echo) {
    Attach();
}

// After Release() there is no log to restore, and the pointer to one that may be gone is not used.
LogCapture::~LogCapture() {
    if (log_)
        log_->SetSink({});
}

void LogCapture::Rebind(platform::EngineLog& log) {
    log_ = &log;
    Attach();
}

void LogCapture::Release() {
    log_ = nullptr;
}

void LogCapture::Attach() {
    log_->SetSink([this](platform::LogLevel level, const std::string& text) {
        if (echo_)
            std::fprintf(stderr, "[%s] %s\n", platform::ToString(level), text.c_str());
        std::lock_guard lock(mutex_);
        lines_.push_back({level, text});
    });
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> texts;
    for (auto& line : Lines()) texts.push_back(line.text);
    return texts;
}

std::vector<std::string> LogCapture::Matching(const std::string& part) const {
    std::vector<std::string> texts;
    for (auto& line : Lines()) {
        if (line.text.find(part) != std::string::npos)
            texts.push_back(line.text);
    }
    return texts;
}

// An empty part matches every line, so this then tells whether anything was captured.
bool LogCapture::Contains(const std::string& part) const {
    return !Matching(part).empty();
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace testsupport
