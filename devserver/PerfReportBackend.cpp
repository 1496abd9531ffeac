/*
 * Receives analyzer reports and keeps each accepted body as a numbered file, with the first
 * uploads optionally held back to imitate a server that hangs. An upload passes the hold, then the
 * injected failure, then the header checks, and only then is written. Release ends the holds and
 * should come before the server is stopped, so that its threads are not left waiting.
 */
#include "devserver/PerfReportBackend.h"

#include <cstdio>

#include "platform/base/AtomicFile.h"
#include "platform/base/Text.h"

namespace devserver {

PerfReportBackend::PerfReportBackend(PerfReportOptions options) : options_(std::move(options)) {}

// Wakes held uploads, but does not wait for them to finish.
PerfReportBackend::~PerfReportBackend() {
    Release();
}

void PerfReportBackend::Install(DevServer& server) {
    server.AddRouteWithoutBody("POST", "/1\\.0/report/upload2",
                               [this, &server](const httplib::Request& req, httplib::Response& res) {
                                   Upload(server, req, res);
                               });
}

// The flag is set under the mutex so that a handler about to wait cannot miss it. It is never
// reset, so later holds end at once.
void PerfReportBackend::Release() {
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    released_.notify_all();
}

std::vector<std::filesystem::path> PerfReportBackend::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int PerfReportBackend::Uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

void PerfReportBackend::Upload(DevServer& server, const httplib::Request& req,
                               httplib::Response& res) {
    int number = 0;
    {
        std::unique_lock lock(mutex_);
        // Counts every upload, also held and refused ones: with hangFirst at 2, the first file can
        // be report-003.json.
        number = ++uploads_;
        if (number <= options_.hangFirst) {
            // The wait gives up the mutex, so other uploads and Release can proceed. Release or
            // the timeout ends it, and both lead to the 503.
            released_.wait_for(lock, options_.hangFor, [this] { return releasing_; });
            res.status = 503;
            res.set_content(R"({"code":503,"message":"held"})", "application/json");
            return;
        }
    }
    if (server.AnswerInjectedFailure(RequestKind::PerfUpload, res))
        return;
    // The whole header is compared, so a content type with added parameters is refused.
    const bool typed = platform::EqualsIgnoreCaseAscii(req.get_header_value("Content-Type"),
                                                        "application/octet-stream");
    if (!typed || req.get_header_value("Authorization").empty() || req.body.empty()) {
        res.status = 400;
        res.set_content(R"({"code":400,"message":"octet-stream body and Authorization expected"})",
                        "application/json");
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "report-%03d.json", number);
    const auto file = options_.folder / name;
    try {
        std::filesystem::create_directories(options_.folder);
        platform::WriteFileAtomically(file, req.body);
    } catch (const std::exception& e) {
        res.status = 500;
        res.set_content(R"({"code":500,"message":"cannot keep the report"})", "application/json");
        server.Note(std::string("perf report not kept: ") + e.what());
        return;
    }
    {
        // The write needs no lock because the number is already unique. Parallel uploads may
        // therefore be listed in order of completion rather than by number.
        std::lock_guard lock(mutex_);
        received_.push_back(file);
    }
    server.Note("perf report received: " + file.string() + " (" + std::to_string(req.body.size()) +
                " bytes)");
    res.set_content(R"({"code":0})", "application/json");
}

}  // namespace devserver
