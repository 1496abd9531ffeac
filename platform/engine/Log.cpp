/*
 * Every record takes one path: it is escaped to a single line, then handed to the sink, the line
 * listeners and the message listeners, in that order. Write, Message and Exception only choose the
 * arguments for Emit, which delivers under mutex_. tWriting marks the thread that is inside a
 * delivery, so a line logged from a callback does not lock the mutex again. The helpers at the end
 * build their text from the exception being handled.
 */
#include "platform/engine/Log.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace platform {

namespace {

void WriteToStderr(LogLevel level, const std::string& line) {
    std::fprintf(stderr, "[%s] %s\n", ToString(level), line.c_str());
}

// The log whose sink or listeners this thread is running, if any.
thread_local const EngineLog* tWriting = nullptr;

// No level maps to Assert or Exception, so those types reach the listeners only through Message
// and Exception.
LogType TypeOf(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return LogType::Log;
        case LogLevel::Warning:
            return LogType::Warning;
        case LogLevel::Error:
            return LogType::Error;
    }
    return LogType::Log;
}

// What of the exception being handled.
std::string CurrentWhat() {
    try {
        // A bare throw rethrows the exception in flight to find its type. With none in flight it
        // ends the process, hence the catch block the callers need.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// "<type name>: <what>" of the exception being handled.
std::string CurrentCondition() {
    // Reads the type without a rethrow, so it also names types outside std::exception: a thrown
    // int gives "int: unknown error".
    const std::type_info* type = abi::__cxa_current_exception_type();
    const std::string name = type ? DemangledName(type->name()) : "unknown";
    return name + ": " + CurrentWhat();
}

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

LogLevel LevelOf(LogType type) {
    switch (type) {
        case LogType::Log:
            return LogLevel::Info;
        case LogType::Warning:
            return LogLevel::Warning;
        default:
            return LogLevel::Error;
    }
}

EngineLog::EngineLog() : mainThread_(std::this_thread::get_id()), sink_(WriteToStderr) {}

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a signed char makes bytes from 0x80 up negative; they would test below
        // 0x20 and UTF-8 text would be escaped.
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
            // High half first: byte 0x1b gives 1 and b, written as \x1b.
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

EngineLog& StderrLog() {
    // Built on the first call, so the thread that makes that call becomes this log's main thread.
    static EngineLog log;  // any thread (EngineLog locks)
    return log;
}

void EngineLog::Write(LogLevel level, std::string_view line) {
    // The same view serves as line and condition, which lets Emit reuse the escaped text.
    Emit(level, line, TypeOf(level), line, {});
}

void EngineLog::Message(LogType type, std::string_view condition, std::string_view stackTrace) {
    Emit(LevelOf(type), condition, type, condition, stackTrace);
}

void EngineLog::Exception(std::string_view line, std::string_view condition,
                          std::string_view stackTrace) {
    Emit(LogLevel::Error, line, LogType::Exception, condition, stackTrace);
}

void EngineLog::Emit(LogLevel level, std::string_view sinkLine, LogType type,
                     std::string_view condition, std::string_view stackTrace) {
    const std::string text = EscapeControlCharacters(sinkLine);
    // std::mutex is not recursive, so locking again here could hang. The listeners are skipped, as
    // one that logs would otherwise trigger itself without end.
    if (tWriting == this) {  // nested write: the lock is already ours
        try {
            sink_(level, text);
        } catch (...) {
        }
        return;
    }
    std::lock_guard lock(mutex_);
    tWriting = this;
    // Declared after the lock and so destroyed before it: the mark is cleared while the mutex is
    // still held, even when an exception leaves Emit.
    struct Reset {
        ~Reset() { tWriting = nullptr; }
    } reset;
    // Writing a line never throws into the caller.
    try {
        sink_(level, text);
    } catch (...) {
    }
    // Ids only grow and the map is sorted by id, so listeners run in the order they were added.
    // Each has its own try, so one that throws does not keep the line from the next.
    for (auto& [id, listener] : listeners_) {
        try {
            listener(level, text);
        } catch (...) {
        }
    }
    if (messageListeners_.empty())
        return;
    std::string escapedCondition;
    std::string_view shown = text;
    // Compares address and length, not contents: the same view was already escaped into text. The
    // view passed on points into a local string, so a listener that keeps the condition must copy
    // it.
    if (condition.data() != sinkLine.data() || condition.size() != sinkLine.size()) {
        escapedCondition = EscapeControlCharacters(condition);
        shown = escapedCondition;
    }
    const bool onMain = OnMainThread();
    for (auto& [id, entry] : messageListeners_) {
        if (entry.mainThreadOnly && !onMain)
            continue;
        try {
            entry.call(shown, stackTrace, type);
        } catch (...) {
        }
    }
}

void EngineLog::SetSink(Sink sink) {
    std::lock_guard lock(mutex_);
    // Calling an empty function would throw, and Emit would swallow that and lose the line.
    sink_ = sink ? std::move(sink) : Sink(WriteToStderr);
}

std::uint64_t EngineLog::AddListener(Listener listener) {
    std::lock_guard lock(mutex_);
    // Both maps draw from one counter, so an id is in at most one of them and RemoveListener needs
    // no kind.
    const auto id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

std::uint64_t EngineLog::AddMessageListener(MessageListener listener, MessageThreads threads) {
    std::lock_guard lock(mutex_);
    const auto id = nextListenerId_++;
    messageListeners_.emplace(
        id, MessageEntry{std::move(listener), threads == MessageThreads::MainThreadOnly});
    return id;
}

void EngineLog::RemoveListener(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
    messageListeners_.erase(id);
}

void LogCurrentException(EngineLog& log, std::string_view context) {
    log.Error(std::string(context) + ": " + CurrentWhat());
}

void LogCurrentExceptionAsException(EngineLog& log, std::string_view context,
                                    std::string_view stackTrace) {
    log.Exception(std::string(context) + ": " + CurrentWhat(), CurrentCondition(), stackTrace);
}

std::string ExceptionCondition(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        // Rethrowing makes the stored exception the current one, which CurrentCondition reads.
        std::rethrow_exception(error);
    } catch (...) {
        return CurrentCondition();
    }
}

std::string DemangledName(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free. If it fails,
    // the mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace platform
