#pragma once
// The payment module's log facade: its LogManager ("[ ZeltoIAP ]") and the
// static Logger (Log and Info to Info, LogWarning to Warning, the error forms
// to Error) with a stopwatch for timing laps. Lines never carry receipts,
// tokens or payment parameters (answers pass SecretMasking first).
#include <string>
#include <string_view>

#include "sdk/core/Logging.h"

namespace Quorvel::Sdk::Payments {

class LogManager final : public Core::ZeltoLogAbstract {
public:
    std::string TagName() const override { return "[ ZeltoIAP ]"; }
};

class Logger {
public:
    static LogManager& Manager();  // created on first use
    static void Log(std::string_view message) { Manager().Info(message); }
    static void Info(std::string_view message) { Manager().Info(message); }
    static void LogWarning(std::string_view message) { Manager().Warning(message); }
    static void LogError(std::string_view message) { Manager().Error(message); }
    static void LogCoreError(std::string_view message) { Manager().Error(message); }
    static void LogException(std::string_view message) { Manager().Error(message); }

    // Stopwatch (any thread, one lock): LogTimer writes "{0} - {1}ms" with
    // this lap and restarts; LogTimerEnd writes the total and resets.
    static void LogTimerStart();
    static void LogTimer(std::string_view message);
    static void LogTimerEnd(std::string_view message);
};

// The JSON text (or any text) with its secrets masked, for log lines.
std::string MaskedForLog(std::string_view text);

}  // namespace Quorvel::Sdk::Payments
