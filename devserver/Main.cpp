// quorvel_devserver: the local development backend.
//
//   quorvel_devserver --content <folder> [--port N] [--port-file <file>]
//       [--package-path /Thornlark_App/CHANNEL_OFFICIAL/9/Android/]
//       [--assets-folder StreamingAssets] [--asset-system-folder yoo]
//       [--fail-version N] [--fail-manifest N] [--fail-bundle N] [--fail-report N]
//       [--fail-init-info N] [--fail-pay-config N] [--fail-pay-order N] [--fail-pay-verify N]
//       [--pay-simulate on|off] [--pay-status N] [--pay-limit on|off]
//       [--fail-init-info-code CODE] [--pay-state-file F]
//       [--fail-collect N] [--analytics-key-file F] [--abtest-experiments F]
//       [--app-server-config <JSON file>] [--report-delay-ms N]
//       [--perf-switches LIST] [--live-port-file <file>] [--live-records N]
//       [--limit-code N] [--verification-code C] [--expire-first-tokens N]
//       [--state-file F] [--minor-remain-time S] [--identity-pending N]
//   --minor-remain-time S: a minor's play time after a real-name fill (70);
//   --identity-pending N: fills stay pending (2) for the next N queries
//   --state-file F: the account model is read from F at start (when it
//   exists) and written to F at the stop, so sessions outlive one run
//   --analytics-key-file F: "<key id>\n<secret>\n" (0600) for POST /v1/collect;
//   --pay-limit on: POST /v1/pay/create_order answers 400 {"code": 40021}
//       (the spending limit)
//   --pay-state-file F: the orders of POST /v1/pay/create_order are read
//       from F at start and written to F at the stop (missed receipts of a
//       later run are confirmed)
//   --fail-init-info-code CODE: the --fail-init-info failures answer 400
//       {"code": CODE} (e.g. 31000) instead of 500
//   --fail-collect N: the first N collects answer 503
//   --abtest-answer json|non-json, --abtest-delay-ms N: the A/B service's
//     answer to a signed request (default json) and its delay
//   --abtest-experiments F: with the key file, the A/B service answers the
//       experiments of this JSON array
//   --perf-received DIR: POST /1.0/report/upload2 keeps each analyzer report
//       in DIR; --fail-perf-upload N answers the first N with 500,
//       --hang-perf-upload N leaves the first N unanswered for 40 s
//   --perf-images DIR: POST /1.0/report/upload_image keeps each inflated
//       screenshot in DIR as a .jpg and answers "ok"
//
// Binds 127.0.0.1 only (port 0 = any free port), prints the port, serves
// until SIGINT or SIGTERM. Beside the HTTP server it runs the live
// profiling server (websocket, another free port; "up_report" after
// --live-records binary records, 6 by default).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "devserver/ABTestBackend.h"
#include "devserver/DevServer.h"
#include "devserver/IngestBackend.h"
#include "devserver/LiveSessionServer.h"
#include "devserver/PerfImageBackend.h"
#include "devserver/PerfReportBackend.h"
#include "platform/base/AtomicFile.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel_devserver --content <folder> [--port N] [--port-file <file>] "
    "[--package-path P] [--assets-folder NAME] [--asset-system-folder NAME] "
    "[--fail-version N] [--fail-manifest N] [--fail-bundle N] [--fail-report N] "
    "[--fail-init-info N] [--fail-pay-config N] [--fail-pay-order N] [--fail-pay-verify N] "
    "[--pay-simulate on|off] [--pay-status N] [--pay-limit on|off] [--fail-init-info-code CODE] [--pay-state-file F] "
    "[--fail-collect N] [--analytics-key-file F] [--abtest-experiments F] "
    "[--abtest-answer json|non-json] [--abtest-delay-ms N] "
    "[--app-server-config <JSON file>] [--report-delay-ms N] "
    "[--agreement-version N] [--agreement-mode ok|fail|hang] "
    "[--announcements list|no-list|broken-list] [--maintenance notice|empty|empty-id] "
    "[--perf-switches LIST] [--live-port-file <file>] [--live-records N] "
    "[--limit-code N] [--verification-code C] [--expire-first-tokens N] [--state-file F] "
    "[--minor-remain-time S] [--identity-pending N] "
    "[--perf-received DIR] [--fail-perf-upload N] [--hang-perf-upload N] [--perf-images DIR] "
    "[--help]\n";

int Usage(const std::string& error) {
    std::cerr << "quorvel_devserver: " << error << "\n" << kUsage;
    return 2;
}

bool ParseCount(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < 0)
            return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    devserver::DevServerOptions options;
    std::string portFile;
    std::string livePortFile;
    devserver::LiveSessionOptions liveOptions;
    const std::map<std::string, devserver::RequestKind> failFlags = {
        {"--fail-version", devserver::RequestKind::Version},
        {"--fail-manifest", devserver::RequestKind::Manifest},
        {"--fail-bundle", devserver::RequestKind::Bundle},
        {"--fail-report", devserver::RequestKind::Report},
        {"--fail-init-info", devserver::RequestKind::InitInfo},
        {"--fail-pay-config", devserver::RequestKind::PayConfig},
        {"--fail-pay-order", devserver::RequestKind::PayOrder},
        {"--fail-pay-verify", devserver::RequestKind::PayVerify},
        {"--fail-collect", devserver::RequestKind::Collect},
        {"--fail-abtest", devserver::RequestKind::ABTest},
        {"--fail-perf-upload", devserver::RequestKind::PerfUpload},
    };
    std::string analyticsKeyFile;
    std::string abTestExperimentsFile;
    auto abTestAnswer = devserver::ABTestBackend::AnswerMode::Json;
    std::chrono::milliseconds abTestDelay{0};
    bool paySimulate = true;
    std::string stateFile;
    int payStatus = 2;
    bool payLimit = false;
    int initInfoFailCode = 0;
    std::string payStateFile;
    devserver::PerfReportOptions perfReports;
    std::string perfImagesFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc)
            return Usage("missing value for " + flag);
        const std::string value = argv[++i];
        int count = 0;
        if (flag == "--content") {
            options.contentFolder = value;
        } else if (flag == "--port") {
            if (!ParseCount(value, count) || count > 65535)
                return Usage("bad port " + value);
            options.port = count;
        } else if (flag == "--report-delay-ms") {
            if (!ParseCount(value, count))
                return Usage("bad delay " + value);
            options.reportDelay = std::chrono::milliseconds(count);
        } else if (flag == "--analytics-key-file") {
            analyticsKeyFile = value;
        } else if (flag == "--abtest-experiments") {
            abTestExperimentsFile = value;
        } else if (flag == "--abtest-answer") {
            if (!devserver::ABTestBackend::ParseAnswerMode(value, abTestAnswer))
                return Usage("bad A/B answer " + value);
        } else if (flag == "--abtest-delay-ms") {
            if (!ParseCount(value, count))
                return Usage("bad delay " + value);
            abTestDelay = std::chrono::milliseconds(count);
        } else if (flag == "--perf-switches") {
            options.perfSwitches = value;
        } else if (flag == "--port-file") {
            portFile = value;
        } else if (flag == "--live-port-file") {
            livePortFile = value;
        } else if (flag == "--live-records") {
            if (!ParseCount(value, count) || count == 0)
                return Usage("bad record count " + value);
            liveOptions.recordsBeforeReport = count;
        } else if (flag == "--package-path") {
            options.packagePath = value;
        } else if (flag == "--assets-folder") {
            options.assetsFolderName = value;
        } else if (flag == "--asset-system-folder") {
            options.assetSystemFolderName = value;
        } else if (flag == "--app-server-config") {
            std::ifstream in(value);
            std::stringstream text;
            text << in.rdbuf();
            if (!in)
                return Usage("cannot read " + value);
            options.appServerConfig = text.str();
        } else if (flag == "--agreement-version") {
            if (!ParseCount(value, count))
                return Usage("bad version " + value);
            options.agreementVersion = count;
        } else if (flag == "--agreement-mode" && (value == "ok" || value == "fail" || value == "hang")) {
            options.agreementMode = value;
        } else if (flag == "--announcements" &&
                   (value == "list" || value == "no-list" || value == "broken-list")) {
            options.announcementsMode = value;
        } else if (flag == "--maintenance" && (value == "notice" || value == "empty" || value == "empty-id")) {
            options.maintenanceMode = value;
        } else if (flag == "--state-file") {
            stateFile = value;
        } else if (flag == "--limit-code") {
            if (!ParseCount(value, count))
                return Usage("bad limit code " + value);
            options.limitCode = count;
        } else if (flag == "--verification-code" && !value.empty()) {
            options.verificationCode = value;
        } else if (flag == "--minor-remain-time") {
            if (!ParseCount(value, count))
                return Usage("bad seconds " + value);
            options.minorRemainTime = count;
        } else if (flag == "--identity-pending") {
            if (!ParseCount(value, count))
                return Usage("bad count " + value);
            options.identityPendingQueries = count;
        } else if (flag == "--expire-first-tokens") {
            if (!ParseCount(value, count))
                return Usage("bad count " + value);
            options.expireFirstTokens = count;
        } else if (flag == "--pay-simulate") {
            if (value != "on" && value != "off")
                return Usage("bad --pay-simulate " + value + " (on|off)");
            paySimulate = value == "on";
        } else if (flag == "--pay-limit") {
            if (value != "on" && value != "off")
                return Usage("bad --pay-limit " + value + " (on|off)");
            payLimit = value == "on";
        } else if (flag == "--pay-state-file") {
            payStateFile = value;
        } else if (flag == "--fail-init-info-code") {
            if (!ParseCount(value, count) || count == 0)
                return Usage("bad init_info failure code " + value);
            initInfoFailCode = count;
        } else if (flag == "--perf-received" && !value.empty()) {
            perfReports.folder = value;
        } else if (flag == "--perf-images" && !value.empty()) {
            perfImagesFolder = value;
        } else if (flag == "--hang-perf-upload") {
            if (!ParseCount(value, count))
                return Usage("bad count " + value);
            perfReports.hangFirst = count;
        } else if (flag == "--pay-status") {
            if (!ParseCount(value, count))
                return Usage("bad pay status " + value);
            payStatus = count;
        } else if (auto it = failFlags.find(flag); it != failFlags.end()) {
            if (!ParseCount(value, count))
                return Usage("bad count " + value);
            options.failFirst[it->second] = count;
        } else {
            return Usage("unknown flag " + flag);
        }
    }
    if (options.contentFolder.empty())
        return Usage("--content is required");

    // Signals are taken by sigwait below; block them before threads start.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devserver::DevServer server(options);
    if (!stateFile.empty())
        server.Accounts().LoadFrom(stateFile);
    std::unique_ptr<devserver::IngestBackend> ingest;
    std::unique_ptr<devserver::ABTestBackend> abTest;
    server.SetPaySimulate(paySimulate);
    server.SetPayStatus(payStatus);
    server.SetPayLimit(payLimit);
    server.SetInitInfoFailCode(initInfoFailCode);
    if (!payStateFile.empty())
        server.LoadPayState(payStateFile);
    devserver::LiveSessionServer live(liveOptions);
    std::unique_ptr<devserver::PerfReportBackend> perfReportBackend;
    std::unique_ptr<devserver::PerfImageBackend> perfImageBackend;
    try {
        if (!perfImagesFolder.empty()) {
            perfImageBackend = std::make_unique<devserver::PerfImageBackend>(perfImagesFolder);
            perfImageBackend->Install(server);
        }
        if (!perfReports.folder.empty()) {
            perfReportBackend = std::make_unique<devserver::PerfReportBackend>(perfReports);
            perfReportBackend->Install(server);
        }
        if (!analyticsKeyFile.empty()) {
            const auto [keyId, secret] = devserver::ReadKeyPairFile(analyticsKeyFile);
            ingest = std::make_unique<devserver::IngestBackend>(keyId, secret);
            ingest->Install(server);
            if (!abTestExperimentsFile.empty()) {
                std::ifstream in(abTestExperimentsFile);
                std::stringstream text;
                text << in.rdbuf();
                if (!in)
                    throw std::runtime_error("cannot read " + abTestExperimentsFile);
                abTest = std::make_unique<devserver::ABTestBackend>(keyId, secret, text.str());
                abTest->SetAnswerMode(abTestAnswer);
                abTest->SetDelay(abTestDelay);
                abTest->Install(server);
            }
        }
        server.Start();
        live.Start();
    } catch (const std::exception& e) {
        std::cerr << "quorvel_devserver: " << e.what() << "\n";
        return 1;
    }
    std::cout << "[devserver] listening on " << server.BaseUrl() << "\n"
              << "[devserver] content at " << server.ContentUrl() << "\n"
              << "[devserver] port " << server.Port() << "\n"
              << "[devserver] live session on " << live.Url() << std::endl;
    const std::pair<std::string, int> portFiles[] = {{portFile, server.Port()}, {livePortFile, live.Port()}};
    for (const auto& [file, port] : portFiles) {
        if (file.empty())
            continue;
        try {
            platform::WriteFileAtomically(file, std::to_string(port) + "\n");
        } catch (const std::exception& e) {
            std::cerr << "quorvel_devserver: " << e.what() << "\n";
            live.Stop();
            server.Stop();
            return 1;
        }
    }

    int received = 0;
    sigwait(&signals, &received);
    if (perfReportBackend)
        perfReportBackend->Release();
    live.Stop();
    server.Stop();
    if (!stateFile.empty()) {
        try {
            server.Accounts().SaveTo(stateFile);
        } catch (const std::exception& e) {
            std::cerr << "quorvel_devserver: " << e.what() << "\n";
        }
    }
    if (!payStateFile.empty()) {
        try {
            server.SavePayState(payStateFile);
        } catch (const std::exception& e) {
            std::cerr << "quorvel_devserver: " << e.what() << "\n";
        }
    }
    std::cout << "[devserver] stopped; " << server.Reports().size() << " report(s) received"
              << std::endl;
    if (ingest)
        std::cout << "[devserver] " << ingest->SummaryLine() << std::endl;
    if (abTest)
        std::cout << "[devserver] " << abTest->SummaryLine() << std::endl;
    return 0;
}
