#pragma once
// Tagged logging of the SDK modules. Every module has a log manager derived
// from ZeltoLogAbstract and a static Logger that forwards to it. Info and
// Warning lines are written only while the manager is enabled, Error lines
// always; lines go to the platform kit (tag and text as two strings).
//
// A manager's switch starts as ZeltoInitializer::DebugLogAll() was when the
// manager was created, and changes only through that module's own switch.
// Callers never put secrets into a line: see SecretMasking.h.
#include <atomic>
#include <string>
#include <string_view>

#include "sdk/core/Event.h"

namespace Quorvel::Sdk::Core {

class ZeltoLogAbstract {
public:
    ZeltoLogAbstract();
    virtual ~ZeltoLogAbstract() = default;
    ZeltoLogAbstract(const ZeltoLogAbstract&) = delete;
    ZeltoLogAbstract& operator=(const ZeltoLogAbstract&) = delete;

    virtual std::string TagName() const = 0;
    virtual bool Enable() const { return enable_.load(); }
    virtual void SetEnable(bool enable) { enable_.store(enable); }
    virtual void Info(std::string_view message);
    virtual void Warning(std::string_view message);
    virtual void Error(std::string_view message);

private:
    std::atomic<bool> enable_;  // any thread reads and writes
};

// The core module's manager.
class LogManager final : public ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoCore ]"; }
};

// The core logger (static).
class Logger {
public:
    static LogManager& Manager();  // created on first use
    // Raised with the new value at every write of Enable, changed or not.
    static Event<bool>& OnLogEnableChanged();

    static bool Enable() { return Manager().Enable(); }
    static void SetEnable(bool enable);

    static void Info(std::string_view message) { Manager().Info(message); }
    static void Warning(std::string_view message) { Manager().Warning(message); }
    static void Error(std::string_view message) { Manager().Error(message); }
    // Info line "<Network>-<thread={0}> {1}": {0} the calling thread's small
    // id (see SmallThreadId), {1} the message.
    static void Network(std::string_view message);
};

// A small id of the calling thread, fixed for its life: 1 for the process's
// main thread (where the Player runs), 2, 3, ... for other threads in the
// order in which they first ask.
int SmallThreadId();

}  // namespace Quorvel::Sdk::Core
