/*
 * Sends tagged log lines to the platform kit, checking the switch per line for Info and Warning,
 * and gives threads short numbers for the network lines. The manager and the event are allocated
 * once and not deleted, so code that still logs while the process exits finds them intact.
 */
#include "sdk/core/Logging.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/Format.h"
#include "sdk/core/PlatformKit.h"
#include "sdk/core/ZeltoInitializer.h"

namespace Quorvel::Sdk::Core {

ZeltoLogAbstract::ZeltoLogAbstract() : enable_(ZeltoInitializer::DebugLogAll()) {}

void ZeltoLogAbstract::Info(std::string_view message) {
    if (Enable())
        NativePlatformKit::Service().LogInfo(TagName(), std::string(message));
}

void ZeltoLogAbstract::Warning(std::string_view message) {
    if (Enable())
        NativePlatformKit::Service().LogWarning(TagName(), std::string(message));
}

void ZeltoLogAbstract::Error(std::string_view message) {
    NativePlatformKit::Service().LogError(TagName(), std::string(message));
}

LogManager& Logger::Manager() {
    static auto* manager = new LogManager();  // lives until the process ends
    return *manager;
}

Event<bool>& Logger::OnLogEnableChanged() {
    static auto* event = new Event<bool>();
    return *event;
}

void Logger::SetEnable(bool enable) {
    Manager().SetEnable(enable);
    OnLogEnableChanged().Raise(Manager().Enable());
}

void Logger::Network(std::string_view message) {
    Manager().Info(platform::Format("<Network>-<thread={0}> {1}", SmallThreadId(), message));
}

int SmallThreadId() {
    static std::atomic<int> next{2};
    // On Linux the main thread's id equals the process id, so it gets 1 without touching the
    // counter; the first other thread to ask takes 2, the next 3.
    thread_local const int id = static_cast<pid_t>(syscall(SYS_gettid)) == getpid() ? 1 : next++;
    return id;
}

}  // namespace Quorvel::Sdk::Core
