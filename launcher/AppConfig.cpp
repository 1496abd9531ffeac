/*
 * Keeps the replaceable launcher settings in one locked object and builds the launcher's URLs and
 * retry delays from them and the constants. Getters and setters go through Read and Write, which
 * take a pointer to the wanted field, so the locking sits in one place. The URL helpers work on
 * copies and hold no lock while they build their text.
 */
#include "launcher/AppConfig.h"

#include <mutex>
#include <utility>

#include "launcher/AppRemoteServices.h"

// Build defaults; a build may pass its own with -D.
#ifndef QUORVEL_LAUNCH_TRACE_REPORT_BASE_URL
#define QUORVEL_LAUNCH_TRACE_REPORT_BASE_URL "https://launch-report.quorvel.example"
#endif
#ifndef QUORVEL_CONTENT_SERVER_BASE_URL
#define QUORVEL_CONTENT_SERVER_BASE_URL "https://cdn.quorvel.example"
#endif
#ifndef QUORVEL_HOT_UPDATE_DLL_NAME
#define QUORVEL_HOT_UPDATE_DLL_NAME "HotUpdate.dll"
#endif

namespace Quorvel::Launcher {

namespace {

struct Settings {
    std::mutex mutex;  // guards the fields below (any thread)
    std::string reportBaseUrl = QUORVEL_LAUNCH_TRACE_REPORT_BASE_URL;
    std::string contentBaseUrl = QUORVEL_CONTENT_SERVER_BASE_URL;
    std::string hotUpdateDllName = QUORVEL_HOT_UPDATE_DLL_NAME;
};

// Built on first use, which the language makes thread-safe, so a setting can be read at any point
// of start-up.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// Returns a copy made under the lock; a reference would let the caller read the string while
// another thread replaces it.
std::string Read(std::string Settings::*field) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.*field;
}

void Write(std::string Settings::*field, std::string value) {
    Settings& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.*field = std::move(value);
}

// Index where the host of `url` starts: after the first "://", else 0.
std::size_t HostStart(const std::string& url) {
    const std::size_t scheme = url.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}

}  // namespace

std::string AppConfig::LaunchTraceReportBaseUrl() {
    return Read(&Settings::reportBaseUrl);
}
void AppConfig::SetLaunchTraceReportBaseUrl(std::string url) {
    Write(&Settings::reportBaseUrl, std::move(url));
}

std::string AppConfig::ContentServerBaseUrl() {
    return Read(&Settings::contentBaseUrl);
}
void AppConfig::SetContentServerBaseUrl(std::string url) {
    Write(&Settings::contentBaseUrl, std::move(url));
}

std::string AppConfig::HotUpdateDllName() {
    return Read(&Settings::hotUpdateDllName);
}
void AppConfig::SetHotUpdateDllName(std::string name) {
    Write(&Settings::hotUpdateDllName, std::move(name));
}

std::string AppConfig::GetContentServerUrl() {
    // The package path brings its own slash at both ends, which is why the base URL must not end
    // in one.
    return ContentServerBaseUrl() + ContentPackagePath + ReadOnlyAssetsFolderName + "/" +
           AssetSystemFolderName + "/";
}

int AppConfig::GetRetryDelayMs(int attempt) {
    if (attempt <= 1) {
        return RetryBaseDelayMs;
    }
    // Doubles per attempt up to the cap; attempt 4 already reaches it.
    if (attempt >= 4) {
        return RetryMaxDelayMs;
    }
    // Only attempts 2 and 3 get here: 1000 << 1 = 2000 and 1000 << 2 = 4000. Larger counts have
    // returned above, so the shift cannot overflow.
    return RetryBaseDelayMs << (attempt - 1);
}

std::string AppConfig::GetLaunchTraceReportUrl(std::string_view env) {
    std::string url = LaunchTraceReportBaseUrl();
    url.append("/").append(env).append("/v1/report");
    return url;
}

std::string AppConfig::GetLaunchTraceBatchUrl(std::string_view env) {
    std::string url = LaunchTraceReportBaseUrl();
    url.append("/").append(env).append("/v1/report/batch");
    return url;
}

std::string AppConfig::GetLaunchTraceResourceHost() {
    const std::string url = AppRemoteServices().GetRemoteMainURL("");
    const std::size_t start = HostStart(url);
    const std::size_t end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string AppConfig::GetLaunchTraceResourcePath() {
    const std::string url = AppRemoteServices().GetRemoteMainURL("");
    // The search starts at the host so that the slashes of the scheme are not taken for the path.
    const std::size_t slash = url.find('/', HostStart(url));
    if (slash == std::string::npos) {
        return "";
    }
    std::string path = url.substr(slash);
    // Removes one trailing slash: "/a/b/" becomes "/a/b", and a lone "/" becomes empty, the same
    // result as a URL without a path.
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace Quorvel::Launcher
