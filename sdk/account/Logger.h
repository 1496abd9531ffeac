#pragma once
// The account module's log facade: its LogManager ("[ ZeltoAccount ]") and
// the static Logger that forwards to it (Info and Warning only while
// enabled, Error always). Lines never carry tokens, passwords, codes or
// guest ids.
#include <string>
#include <string_view>

#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Account {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoAccount ]"; }
};

class Logger {
public:
    static LogManager& Manager();  // created on first use

    static bool Enable() { return Manager().Enable(); }
    static void SetEnable(bool enable) { Manager().SetEnable(enable); }

    static void Info(std::string_view message) { Manager().Info(message); }
    static void Warning(std::string_view message) { Manager().Warning(message); }
    static void Error(std::string_view message) { Manager().Error(message); }
};

}  // namespace Quorvel::Sdk::Account
