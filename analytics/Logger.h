#pragma once
// The analytics module's logger. ABWarning and ABError are always active
// (the A/B client's lines). The other calls exist only in builds with the
// CMake option ENABLE_ZELTODB_DEBUG (LogVerbose: ENABLE_ZELTODB_DEBUG_LOTS_LOGS);
// the product build has neither, so nothing calls them there.
#include <exception>
#include <string_view>

namespace Quorvel::Analytics {

class Logger {
public:
    static constexpr const char* k_Tag = "[ ZeltoDB ]";
    static constexpr const char* k_GlobalVerboseLoggingDefine = "ENABLE_ZELTODB_DEBUG";
    static constexpr const char* k_GlobalLotsLogsVerboseDefine = "ENABLE_ZELTODB_DEBUG_LOTS_LOGS";

    enum class ColorStyle { Normal = 0, Green = 1, Red = 2, Blue = 3 };

    // "[ ZeltoDB ] - <ABTest> " + message: an engine warning / error.
    static void ABWarning(std::string_view message);
    static void ABError(std::string_view message);

#ifdef ENABLE_ZELTODB_DEBUG
    static void Log(std::string_view message, ColorStyle style = ColorStyle::Normal);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(const std::exception& e);
#endif
#ifdef ENABLE_ZELTODB_DEBUG_LOTS_LOGS
    static void LogVerbose(std::string_view message);
#endif

    static void WechatLogError(std::string_view) {}
    static void WechatLogInfo(std::string_view) {}
};

}  // namespace Quorvel::Analytics
