/*
 * Prefixes each privacy message with the module's tag and hands it to the current Player's log,
 * dropping Info while the flag is off.
 */
#include "sdk/player_services/privacy/PrivacyLogger.h"

#include <string>

#include "platform/engine/Player.h"

namespace Quorvel::Sdk::Privacy {

namespace {
void Write(platform::LogLevel level, std::string_view message) {
    // With no current Player there is no log to write to, so the message is dropped.
    if (!platform::Player::HasCurrent())
        return;
    platform::Player::Current().Log().Write(level, std::string(Logger::kTag) + " " + std::string(message));
}
}  // namespace

void Logger::Info(std::string_view message) {
    if (Enable())
        Write(platform::LogLevel::Info, message);
}
void Logger::Warning(std::string_view message) { Write(platform::LogLevel::Warning, message); }
void Logger::Error(std::string_view message) { Write(platform::LogLevel::Error, message); }

}  // namespace Quorvel::Sdk::Privacy
