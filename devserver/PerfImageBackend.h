#pragma once
// The development backend's screenshot upload: POST
// /1.0/report/upload_image takes a multipart form whose part "image" is a
// gzip-compressed JPG (a non-empty "Authorization" header, else 400), keeps
// the inflated picture as "<folder>/shot-NNN-<file name>.jpg" (0600; the
// file name with every character outside [A-Za-z0-9._-] as "_") and
// answers the JSON string "ok". The token is printed and recorded by its
// length only; the body is not recorded. Any thread.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"

namespace devserver {

class PerfImageBackend {
public:
    explicit PerfImageBackend(std::filesystem::path folder);  // created when missing
    // Adds the route (before Start).
    void Install(DevServer& server);
    // The pictures kept so far, in arrival order.
    std::vector<std::filesystem::path> Received() const;

private:
    void Upload(DevServer& server, const httplib::Request& req, httplib::Response& res);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;  // guards received_; server threads
    std::vector<std::filesystem::path> received_;
};

}  // namespace devserver
