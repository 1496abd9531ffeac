/*
 * Puts a prefix before each message and writes the line to the current player's log at the level
 * the call stands for. The calls meet in Write, which drops the line when there is no player, so
 * callers need no check of their own.
 */
#include "analytics/Logger.h"

#include <string>

#include "platform/engine/Player.h"

namespace Quorvel::Analytics {

namespace {

void Write(platform::LogLevel level, std::string_view prefix, std::string_view message) {
    if (!platform::Player::HasCurrent())
        return;
    // The prefix brings its own trailing space: Log("ready") writes "[ ZeltoDB ] ready".
    std::string line(prefix);
    line += message;
    platform::Player::Current().Log().Write(level, line);
}

constexpr std::string_view kABPrefix = "[ ZeltoDB ] - <ABTest> ";
#if defined(ENABLE_ZELTODB_DEBUG) || defined(ENABLE_ZELTODB_DEBUG_LOTS_LOGS)
// Either option brings this in, since LogVerbose can be built without Log.
constexpr std::string_view kPrefix = "[ ZeltoDB ] ";
#endif

}  // namespace

void Logger::ABWarning(std::string_view message) {
    Write(platform::LogLevel::Warning, kABPrefix, message);
}

void Logger::ABError(std::string_view message) {
    Write(platform::LogLevel::Error, kABPrefix, message);
}

#ifdef ENABLE_ZELTODB_DEBUG
// The colour style does not alter the line.
void Logger::Log(std::string_view message, ColorStyle) {
    Write(platform::LogLevel::Info, kPrefix, message);
}
void Logger::LogWarning(std::string_view message) {
    Write(platform::LogLevel::Warning, kPrefix, message);
}
void Logger::LogError(std::string_view message) {
    Write(platform::LogLevel::Error, kPrefix, message);
}
void Logger::LogException(const std::exception& e) {
    Write(platform::LogLevel::Error, kPrefix, e.what());
}
#endif
#ifdef ENABLE_ZELTODB_DEBUG_LOTS_LOGS
// Written at Info like Log, so the level alone does not tell the two apart.
void Logger::LogVerbose(std::string_view message) {
    Write(platform::LogLevel::Info, kPrefix, message);
}
#endif

}  // namespace Quorvel::Analytics
