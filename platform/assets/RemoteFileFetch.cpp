#include "platform/assets/RemoteFileFetch.h"

#include "platform/assets/AssetSystem.h"
#include "platform/assets/RemoteServices.h"

namespace platform::assets::detail {

RemoteFileFetch::RemoteFileFetch(const IRemoteServices& remote, std::string fileName, int tries,
                                 int timeoutSeconds, std::string query, Check check)
    : remote_(remote),
      fileName_(std::move(fileName)),
      tries_(tries < 1 ? 1 : tries),
      timeoutSeconds_(timeoutSeconds),
      query_(std::move(query)),
      check_(std::move(check)) {}

RemoteFileFetch::~RemoteFileFetch() = default;

void RemoteFileFetch::StartTry() {
    std::string url = tried_ % 2 == 0 ? remote_.GetRemoteMainURL(fileName_)
                                      : remote_.GetRemoteFallbackURL(fileName_);
    if (!query_.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + query_;
    ++tried_;
    request_ = AssetSystem::CreateWebRequest(url);
    if (timeoutSeconds_ > 0)
        request_->SetTimeoutSeconds(timeoutSeconds_);
    request_->SendWebRequest();
}

bool RemoteFileFetch::Poll() {
    if (done_)
        return true;
    if (!request_)
        StartTry();
    if (!request_->IsDone())
        return false;

    if (request_->Result() == WebRequestResult::Success) {
        error_ = check_ ? check_(request_->DownloadedBytes()) : std::string();
        if (error_.empty())
            bytes_ = request_->DownloadedBytes();
    } else {
        std::string what = request_->Error();
        if (what.empty())
            what = ToString(request_->Result());
        if (request_->ResponseCode() != 0)
            what += " (HTTP " + std::to_string(request_->ResponseCode()) + ")";
        error_ = what + ": " + request_->Url();
    }
    request_.reset();
    if (error_.empty() || tried_ >= tries_) {
        done_ = true;
        return true;
    }
    AssetSystem::Log(LogLevel::Warning, "[AssetSystem] Retry " + fileName_ + " after: " + error_);
    return false;
}

}  // namespace platform::assets::detail
