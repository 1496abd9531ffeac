#pragma once
// Fetches one package file through the remote services: try 1 uses the
// main URL, try 2 the fallback URL, and so on alternating. A try fails on a
// request error, on a response over the cap, or when the check rejects the
// bytes. The check runs on a worker thread of its own, so a large file
// (parsing a manifest, hashing a bundle) never holds up a frame. Main
// thread; poll once per frame.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/net/WebRequest.h"

namespace platform::assets {
class IRemoteServices;
}

namespace platform::assets::detail {

class RemoteFileFetch {
public:
    // Returns an error text for bytes that must be refused, else empty. Runs
    // on a worker thread: it may touch only what it captured and the bytes.
    using Check = std::function<std::string(const std::string& bytes)>;

    // `maxBytes` 0 keeps the web request's own cap.
    RemoteFileFetch(const IRemoteServices& remote, std::string fileName, int tries,
                    int timeoutSeconds, std::string query = {}, Check check = {},
                    std::size_t maxBytes = 0);
    ~RemoteFileFetch();  // waits for a running check

    // Advances; true once done.
    bool Poll();
    bool Succeeded() const { return done_ && error_.empty(); }
    const std::string& Bytes() const { return bytes_; }
    const std::string& Error() const { return error_; }  // of the last try
    const std::string& FileName() const { return fileName_; }

private:
    void StartTry();
    // Ends the current try with error_ (empty: success).
    bool EndTry();

    const IRemoteServices& remote_;
    std::string fileName_;
    int tries_;
    int timeoutSeconds_;
    std::string query_;
    Check check_;
    std::size_t maxBytes_;
    int tried_ = 0;
    std::unique_ptr<WebRequest> request_;
    std::future<std::string> checking_;  // reads bytes_ until ready
    bool done_ = false;
    std::string bytes_;
    std::string error_;
};

}  // namespace platform::assets::detail
