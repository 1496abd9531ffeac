#pragma once
// The report server's endpoints, the live-session address and the local
// folder. The base URL and the live-session host and port are settings (any thread,
// under a lock): the base ends in "/" and follows the project's server
// address rule (https, or plain http to loopback).
#include <string>
#include <string_view>

namespace Quorvel::Perf {

class PerfAnalyzerURI {
public:
    // Build defaults; replaced by the setters.
    static constexpr const char* kDefaultReportUrl = "https://perf-report.quorvel.example/";
    static constexpr const char* kDefaultPerfDogHost = "perf-live.quorvel.example";
    static constexpr int kPerfDogPort = 6089;

    // Throws std::invalid_argument for an address the rule refuses or one
    // that does not end in "/".
    static void SetReportBaseUrl(std::string_view url);
    static std::string ReportBaseUrl();  // PERF_REPORT_URL
    // A host name or address (no scheme, port or path); throws
    // std::invalid_argument otherwise.
    static void SetPerfDogHost(std::string_view host);
    // 1-65535 (build default 6089); throws std::invalid_argument otherwise.
    static void SetPerfDogPort(int port);

    static std::string GetUploadUrl();                       // base + "1.0/report/upload2"
    static std::string GetFeatureOpenUrl();                  // base + "1.0/report/get_config"
    static std::string GeUploadImageUrl();                   // base + "1.0/report/upload_image"
    static std::string GetUrlForUploadType(int uploadType);  // base
    static std::string GetUrlForProjectKey(std::string_view url);  // base + url
    static std::string GetLocalUrl();    // the persistent data folder (main thread)
    static std::string GetPerfDogUrl();  // "ws://<host>:<port>/client"
};

}  // namespace Quorvel::Perf
