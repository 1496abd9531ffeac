#include "host/android/Logger4Engine.h"

#include <atomic>

#include "host/android/ClassNames.h"
#include "platform/engine/Player.h"

namespace host::android {
namespace {

std::atomic<bool>& Enabled() {
    static std::atomic<bool> enabled{true};  // any thread
    return enabled;
}

void Write(platform::LogLevel level, const std::string& tag, const std::string& message) {
    if (level != platform::LogLevel::Error && !Enabled().load())
        return;
    const std::string line = Logger4Engine::Line(tag, message);
    if (platform::Player::HasCurrent()) {
        platform::Player::Current().Log().Write(level, line);
    } else {
        platform::StderrLog().Write(level, line);
    }
}

}  // namespace

Logger4Engine::Logger4Engine() : AndroidInstance(kLogger4Engine) {
    On("EnableLog", [](bool enable) { Enabled().store(enable); });
    On("LogInfo", [](const std::string& tag, const std::string& message) {
        Write(platform::LogLevel::Info, tag, message);
    });
    On("LogWarning", [](const std::string& tag, const std::string& message) {
        Write(platform::LogLevel::Warning, tag, message);
    });
    On("LogError", [](const std::string& tag, const std::string& message) {
        Write(platform::LogLevel::Error, tag, message);
    });
}

bool Logger4Engine::LogEnabled() {
    return Enabled().load();
}

std::string Logger4Engine::Line(const std::string& tag, const std::string& message) {
    return tag.empty() ? message : tag + " " + message;
}

}  // namespace host::android
