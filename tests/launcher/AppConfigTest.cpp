/*
 * Checks the retry delay computed from an attempt number and the addresses derived from two base
 * URLs, one for reports and one for content. The setters change static state for the whole
 * process, and the getters and AppRemoteServices build their result from it when called, so a test
 * sets its base first and then compares exact strings. Nothing here puts the old base back. The
 * test of the production defaults reads the bases without setting them and therefore needs to run
 * before a setter has been called in the same process.
 */
#include "launcher/AppConfig.h"

#include <gtest/gtest.h>

#include <climits>

#include "launcher/AppRemoteServices.h"
#include "platform/base/Text.h"

namespace {

using Quorvel::Launcher::AppConfig;
using Quorvel::Launcher::AppRemoteServices;

TEST(AppConfigTest, RetryDelayDoublesUpToTheCapWithoutOverflow) {
    // The delay is 1000 doubled per further attempt: 3 gives 4000, 4 gives 8000, and 5 would give
    // 16000 but is capped. The outer rows guard the arithmetic: INT_MIN - 1 would overflow, and
    // attempt 33 would shift an int by 32 bits.
    const std::pair<int, int> cases[] = {{INT_MIN, 1000}, {-1, 1000},     {0, 1000}, {1, 1000},
                                         {2, 2000},       {3, 4000},      {4, 8000}, {5, 8000},
                                         {33, 8000},      {INT_MAX, 8000}};
    for (const auto& [attempt, delay] : cases) {
        EXPECT_EQ(AppConfig::GetRetryDelayMs(attempt), delay) << "attempt " << attempt;
    }
}

TEST(AppConfigTest, ProductionDefaultsAreHttps) {
    EXPECT_TRUE(platform::StartsWith(AppConfig::LaunchTraceReportBaseUrl(), "https://"));
    EXPECT_TRUE(platform::StartsWith(AppConfig::ContentServerBaseUrl(), "https://"));
    EXPECT_TRUE(platform::EndsWith(AppConfig::HotUpdateDllName(), ".dll"));
}

TEST(AppConfigTest, ReportUrlsFollowTheConfiguredBase) {
    AppConfig::SetLaunchTraceReportBaseUrl("http://127.0.0.1:8080");
    EXPECT_EQ(AppConfig::GetLaunchTraceReportUrl("review"),
              "http://127.0.0.1:8080/review/v1/report");
    EXPECT_EQ(AppConfig::GetLaunchTraceBatchUrl("dev"),
              "http://127.0.0.1:8080/dev/v1/report/batch");
}

TEST(AppConfigTest, RemoteServicesServeTheContentPackageFolder) {
    AppConfig::SetContentServerBaseUrl("https://cdn.quorvel.example");
    const std::string folder =
        "https://cdn.quorvel.example/Thornlark_App/CHANNEL_OFFICIAL/9/Android/StreamingAssets/yoo/";
    const AppRemoteServices services;
    EXPECT_EQ(AppConfig::GetContentServerUrl(), folder);
    // An empty file name yields the folder with its trailing slash, so file names are appended
    // without a separator.
    EXPECT_EQ(services.GetRemoteMainURL(""), folder);
    EXPECT_EQ(services.GetRemoteMainURL("DefaultPackage.version"),
              folder + "DefaultPackage.version");
    EXPECT_EQ(services.GetRemoteFallbackURL("a.bundle"), services.GetRemoteMainURL("a.bundle"));
}

// A file name is one path segment of the URL, whatever the server named it.
TEST(AppConfigTest, RemoteServicesEscapeTheFileNameAsOnePathSegment) {
    AppConfig::SetContentServerBaseUrl("https://cdn.quorvel.example");
    const std::string folder = AppConfig::GetContentServerUrl();
    // Letters, digits and . _ ~ - stay as they are. A percent sign is escaped like other
    // characters, so a%20b becomes a%2520b and is not taken for an escaped space; non-ASCII text
    // is escaped byte by byte in UTF-8.
    const std::pair<const char*, const char*> rows[] = {
        {"GameLogic_dll_0123abcd.bundle", "GameLogic_dll_0123abcd.bundle"},
        {"DefaultPackage_1.0~rc-2.json", "DefaultPackage_1.0~rc-2.json"},
        {"DefaultPackage_1.0 #beta?x=1.json", "DefaultPackage_1.0%20%23beta%3Fx%3D1.json"},
        {"a%20b&c+d.bundle", "a%2520b%26c%2Bd.bundle"},
        {"版本.bundle", "%E7%89%88%E6%9C%AC.bundle"},
    };
    const AppRemoteServices services;
    for (const auto& [name, escaped] : rows) {
        EXPECT_EQ(services.GetRemoteMainURL(name), folder + escaped) << name;
        EXPECT_EQ(services.GetRemoteFallbackURL(name), folder + escaped) << name;
    }
}

TEST(AppConfigTest, ResourceHostAndPathComeFromTheContentUrl) {
    struct Case {
        const char* base;
        const char* host;
    };
    // The host keeps its port and loses the scheme. The path does not depend on the base and,
    // unlike the content URL, has no trailing slash.
    const Case cases[] = {
        {"https://cdn.quorvel.example", "cdn.quorvel.example"},
        {"http://127.0.0.1:8081", "127.0.0.1:8081"},
        {"cdn.quorvel.example", "cdn.quorvel.example"},  // no scheme: host from index 0
        {"", ""},
    };
    for (const Case& c : cases) {
        AppConfig::SetContentServerBaseUrl(c.base);
        EXPECT_EQ(AppConfig::GetLaunchTraceResourceHost(), c.host) << c.base;
        EXPECT_EQ(AppConfig::GetLaunchTraceResourcePath(),
                  "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/StreamingAssets/yoo")
            << c.base;
    }
}

}  // namespace
