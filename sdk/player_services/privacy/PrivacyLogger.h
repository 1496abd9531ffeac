#pragma once
// The privacy module's logger: Info only while enabled (ZeltoPrivacy::DebugLog,
// off by default), Warning and Error always; each line goes to the engine's
// log with the tag "[ ZeltoPrivacy ]". Main thread (the engine's log of the
// current Player).
#include <atomic>
#include <string_view>

namespace Quorvel::Sdk::Privacy {

class Logger {
public:
    static constexpr const char* kTag = "[ ZeltoPrivacy ]";
    static bool Enable() { return enable_.load(); }
    static void SetEnable(bool enable) { enable_.store(enable); }
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);

private:
    static inline std::atomic<bool> enable_{false};  // any thread
};

}  // namespace Quorvel::Sdk::Privacy
