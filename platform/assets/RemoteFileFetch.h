#pragma once
// Fetches one package file through the remote services: try 1 uses the
// main URL, try 2 the fallback URL, and so on alternating. A try fails on a
// request error or when the check rejects the bytes. Main thread; poll once
// per frame.
#include <functional>
#include <memory>
#include <string>

#include "platform/net/WebRequest.h"

namespace platform::assets {
class IRemoteServices;
}

namespace platform::assets::detail {

class RemoteFileFetch {
public:
    // Returns an error text for bytes that must be refused, else empty.
    using Check = std::function<std::string(const std::string& bytes)>;

    RemoteFileFetch(const IRemoteServices& remote, std::string fileName, int tries,
                    int timeoutSeconds, std::string query = {}, Check check = {});
    ~RemoteFileFetch();

    // Advances; true once done.
    bool Poll();
    bool Succeeded() const { return done_ && error_.empty(); }
    const std::string& Bytes() const { return bytes_; }
    const std::string& Error() const { return error_; }  // of the last try
    const std::string& FileName() const { return fileName_; }

private:
    void StartTry();

    const IRemoteServices& remote_;
    std::string fileName_;
    int tries_;
    int timeoutSeconds_;
    std::string query_;
    Check check_;
    int tried_ = 0;
    std::unique_ptr<WebRequest> request_;
    bool done_ = false;
    std::string bytes_;
    std::string error_;
};

}  // namespace platform::assets::detail
