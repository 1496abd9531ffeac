/*
 * Holds one process-wide argument list behind a mutex, replaced as a whole and handed out as
 * copies.
 */
#include "platform/engine/LaunchArguments.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& ArgumentsMutex() {
    static std::mutex mutex;
    return mutex;
}

LaunchArgumentList& Arguments() {  // guarded by ArgumentsMutex()
    static LaunchArgumentList arguments;
    return arguments;
}

}  // namespace

std::optional<std::string> LaunchArgumentList::Get(std::string_view key) const {
    // Searched from the back so that a repeated key yields its last value: with a=1 then a=2,
    // Get("a") returns "2".
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return std::nullopt;
}

std::string LaunchArgumentList::GetOr(std::string_view key, std::string_view fallback) const {
    auto value = Get(key);
    return value ? std::move(*value) : std::string(fallback);
}

LaunchArgumentList LaunchArguments() {
    std::lock_guard lock(ArgumentsMutex());
    // The copy is made before the lock is released, so a later set doesn't change it.
    return Arguments();
}

void SetLaunchArguments(LaunchArgumentList arguments) {
    std::lock_guard lock(ArgumentsMutex());
    Arguments() = std::move(arguments);
}

}  // namespace platform
