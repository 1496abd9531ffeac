#pragma once
// Launcher constants, server settings and the URL helpers built on them.
//
// The three settings (launch-report base URL, content-server base URL and the
// game-logic module's file name) start with a default from the build and can
// be replaced by the app or a test. Settings are read and written under a
// lock (any thread).
#include <string>
#include <string_view>

#include "launcher/AOTAssemblyList.h"

namespace Quorvel::Launcher {

class AppConfig {
public:
    static constexpr int MaxRetryCount = 5;
    static constexpr int RetryBaseDelayMs = 1000;
    static constexpr int RetryMaxDelayMs = 8000;
    static constexpr int WebRequestTimeoutSeconds = 30;
    static constexpr int InitPackageTimeoutMs = 30000;
    static constexpr int HotUpdateDownloadTimeoutSeconds = 30;
    static constexpr int HotUpdateDownloadFailedTryAgain = 2;
    static constexpr int HotUpdateDownloadMaxNumber = 1;
    static constexpr int LaunchTraceRequestTimeoutSeconds = 1;
    static constexpr int LaunchTraceStageTimeoutMs = 30000;
    static constexpr const char* PackageName = "DefaultPackage";
    static constexpr const char* GameEntryTypeName = "GameEntry";
    // Modules whose supplementary metadata the boot registers.
    static constexpr const auto& AOTMetaAssemblies = AOTAssemblyList::All;

    // Package path on the content server, up to the platform folder.
    static constexpr const char* ContentPackagePath = "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/";
    // The player's folder of read-only assets and the asset system's folder in it.
    static constexpr const char* ReadOnlyAssetsFolderName = "StreamingAssets";
    static constexpr const char* AssetSystemFolderName = "yoo";

    // Launch-report server: scheme and host, no trailing slash. Empty turns
    // sending off (reports are queued).
    static std::string LaunchTraceReportBaseUrl();
    static void SetLaunchTraceReportBaseUrl(std::string url);

    // Content server: scheme and host, no trailing slash.
    static std::string ContentServerBaseUrl();
    static void SetContentServerBaseUrl(std::string url);

    // File name of the game-logic module as the package knows it (".dll").
    static std::string HotUpdateDllName();
    static void SetHotUpdateDllName(std::string name);

    // Content-server URL of the package folder, ending in "/".
    static std::string GetContentServerUrl();

    // Delay before the attempt after `attempt` failed ones: 1000, 2000,
    // 4000, then 8000 ms; 1000 for attempt <= 0.
    static int GetRetryDelayMs(int attempt);

    static std::string GetLaunchTraceReportUrl(std::string_view env);
    static std::string GetLaunchTraceBatchUrl(std::string_view env);
    // Host and path of the content-server URL, as launch reports carry them.
    static std::string GetLaunchTraceResourceHost();
    static std::string GetLaunchTraceResourcePath();
};

}  // namespace Quorvel::Launcher
