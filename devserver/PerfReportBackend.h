#pragma once
// The development backend's report upload: POST /1.0/report/upload2 takes
// one report file as the body ("Content-Type: application/octet-stream" and
// a non-empty "Authorization", else 400) and keeps it as
// "<folder>/report-NNN.json" (0600), answering 200 {"code":0}. The
// "perf_upload" failure kind answers 500; the first `hangFirst` uploads get
// no answer until `hangFor` passed or Release() is called (a stuck server).
// The token is printed and recorded by its length only. Any thread.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"

namespace devserver {

struct PerfReportOptions {
    std::filesystem::path folder;  // created when missing
    int hangFirst = 0;
    std::chrono::milliseconds hangFor{40000};
};

class PerfReportBackend {
public:
    explicit PerfReportBackend(PerfReportOptions options);
    ~PerfReportBackend();  // releases hung requests
    // Adds the route (before Start).
    void Install(DevServer& server);
    // Answers every hung request now (call before stopping the server).
    void Release();

    // The files kept so far, in arrival order.
    std::vector<std::filesystem::path> Received() const;
    int Uploads() const;  // requests seen, refused and failed ones included

private:
    void Upload(DevServer& server, const httplib::Request& req, httplib::Response& res);

    PerfReportOptions options_;
    mutable std::mutex mutex_;  // guards the fields below; server threads
    std::condition_variable released_;
    bool releasing_ = false;
    int uploads_ = 0;
    std::vector<std::filesystem::path> received_;
};

}  // namespace devserver
