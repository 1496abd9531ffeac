/*
 * Builds the analyzer's addresses from three mutex-guarded settings that start at the build
 * defaults. Each setter checks its argument before it takes the lock, so a throw leaves the old
 * setting in place. The report endpoints append a relative path to a copy of the base, so a
 * changed base affects only addresses built afterwards.
 */
#include "perf/PerfAnalyzerURI.h"

#include <mutex>
#include <stdexcept>

#include "platform/base/ServerUrl.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

std::mutex gMutex;  // guards the settings below; any thread
std::string gReportUrl = PerfAnalyzerURI::kDefaultReportUrl;
std::string gPerfDogHost = PerfAnalyzerURI::kDefaultPerfDogHost;
int gPerfDogPort = PerfAnalyzerURI::kPerfDogPort;

// Takes the lock itself, so a caller must not already hold gMutex: std::mutex is not recursive.
std::string Base() {
    std::lock_guard lock(gMutex);
    return gReportUrl;
}

}  // namespace

void PerfAnalyzerURI::SetReportBaseUrl(std::string_view url) {
    // Without the final slash, a base ending in "host" would join to "host1.0/report/upload2",
    // which changes the host name.
    if (!platform::IsAllowedServerUrl(url) || !platform::EndsWith(url, "/"))
        throw std::invalid_argument(
            "report base URL refused (https, or http to loopback, ending in \"/\")");
    std::lock_guard lock(gMutex);
    gReportUrl = std::string(url);
}

std::string PerfAnalyzerURI::ReportBaseUrl() {
    return Base();
}

void PerfAnalyzerURI::SetPerfDogHost(std::string_view host) {
    // These characters would end or split the host part of the address that GetPerfDogUrl builds.
    if (host.empty() || host.find_first_of("/:@?# \t\r\n") != std::string_view::npos)
        throw std::invalid_argument("live-session host refused (a host name or address)");
    std::lock_guard lock(gMutex);
    gPerfDogHost = std::string(host);
}

void PerfAnalyzerURI::SetPerfDogPort(int port) {
    if (port < 1 || port > 65535)
        throw std::invalid_argument("live-session port refused (1-65535)");
    std::lock_guard lock(gMutex);
    gPerfDogPort = port;
}

std::string PerfAnalyzerURI::GetUploadUrl() {
    return Base() + "1.0/report/upload2";
}

std::string PerfAnalyzerURI::GetFeatureOpenUrl() {
    return Base() + "1.0/report/get_config";
}

std::string PerfAnalyzerURI::GeUploadImageUrl() {
    return Base() + "1.0/report/upload_image";
}

std::string PerfAnalyzerURI::GetUrlForUploadType(int) {
    return Base();
}

std::string PerfAnalyzerURI::GetUrlForProjectKey(std::string_view url) {
    // Joined as given, with no escaping.
    return Base() + std::string(url);
}

std::string PerfAnalyzerURI::GetLocalUrl() {
    return platform::Player::Current().DataFolder().string();
}

std::string PerfAnalyzerURI::GetPerfDogUrl() {
    std::lock_guard lock(gMutex);
    return "ws://" + gPerfDogHost + ":" + std::to_string(gPerfDogPort) + "/client";
}

}  // namespace Quorvel::Perf
