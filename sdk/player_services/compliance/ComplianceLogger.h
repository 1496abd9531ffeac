/*
 * Forwards each static log call to the LogManager that Manager() returns, whose TagName override
 * supplies the tag, so code in this module can log without holding a logger of its own.
 */
#pragma once
// The compliance module's logger, tag "[ ZeltoCompliance ]". Any thread.
#include <string_view>

#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Compliance {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoCompliance ]"; }
};

class Logger {
public:
    static LogManager& Manager();
    static void Info(std::string_view m) { Manager().Info(m); }
    static void Warning(std::string_view m) { Manager().Warning(m); }
    static void Error(std::string_view m) { Manager().Error(m); }
};

}  // namespace Quorvel::Sdk::Compliance
