#include "platform/engine/Log.h"

#include <cstdio>
#include <exception>

namespace platform {

namespace {

void WriteToStderr(LogLevel level, const std::string& line) {
    std::fprintf(stderr, "[%s] %s\n", ToString(level), line.c_str());
}

// The log whose sink or listeners this thread is running, if any.
thread_local const EngineLog* tWriting = nullptr;

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    return "Info";
}

EngineLog::EngineLog() : sink_(WriteToStderr) {}

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || c == '\t') {
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

EngineLog& StderrLog() {
    static EngineLog log;  // any thread (EngineLog locks)
    return log;
}

void EngineLog::Write(LogLevel level, std::string_view line) {
    const std::string text = EscapeControlCharacters(line);
    if (tWriting == this) {  // nested write: the lock is already ours
        try {
            sink_(level, text);
        } catch (...) {
        }
        return;
    }
    std::lock_guard lock(mutex_);
    tWriting = this;
    struct Reset {
        ~Reset() { tWriting = nullptr; }
    } reset;
    // Writing a line never throws into the caller.
    try {
        sink_(level, text);
    } catch (...) {
    }
    for (auto& [id, listener] : listeners_) {
        try {
            listener(level, text);
        } catch (...) {
        }
    }
}

void EngineLog::SetSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = sink ? std::move(sink) : Sink(WriteToStderr);
}

std::uint64_t EngineLog::AddListener(Listener listener) {
    std::lock_guard lock(mutex_);
    const auto id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void EngineLog::RemoveListener(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

void LogCurrentException(EngineLog& log, std::string_view context) {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    log.Error(std::string(context) + ": " + what);
}

}  // namespace platform
