/*
 * Downloads one file over several tries, driven by repeated Poll calls that do not block. A Poll
 * starts a request when none is held, later collects its result, and on success hands the bytes to
 * the check on another thread, if there is one. Request failures and check results meet in EndTry,
 * where an empty error_ means success. While tries remain, a failure leaves request_ and checking_
 * empty, so the next Poll starts afresh.
 */
#include "platform/assets/RemoteFileFetch.h"

#include <chrono>

#include "platform/assets/AssetSystem.h"
#include "platform/assets/RemoteServices.h"

namespace platform::assets::detail {

RemoteFileFetch::RemoteFileFetch(const IRemoteServices& remote, std::string fileName, int tries,
                                 int timeoutSeconds, std::string query, Check check,
                                 std::size_t maxBytes)
    : remote_(remote),
      fileName_(std::move(fileName)),
      tries_(tries < 1 ? 1 : tries),
      timeoutSeconds_(timeoutSeconds),
      query_(std::move(query)),
      check_(std::move(check)),
      maxBytes_(maxBytes) {}

RemoteFileFetch::~RemoteFileFetch() {
    // bytes_ is declared after checking_ and is therefore destroyed before it, so the wait has to
    // happen here.
    if (checking_.valid())
        checking_.wait();  // the check reads bytes_
}

void RemoteFileFetch::StartTry() {
    // tried_ still counts only the earlier tries here: 0 gives main, 1 fallback, 2 main again.
    std::string url = tried_ % 2 == 0 ? remote_.GetRemoteMainURL(fileName_)
                                      : remote_.GetRemoteFallbackURL(fileName_);
    if (!query_.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + query_;
    ++tried_;
    request_ = AssetSystem::CreateWebRequest(url);
    if (timeoutSeconds_ > 0)
        request_->SetTimeoutSeconds(timeoutSeconds_);
    if (maxBytes_ > 0)
        request_->SetMaxResponseBytes(maxBytes_);
    request_->SendWebRequest();
}

bool RemoteFileFetch::Poll() {
    if (done_)
        return true;
    if (checking_.valid()) {
        if (checking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        error_ = checking_.get();
        if (!error_.empty())
            bytes_.clear();
        return EndTry();
    }
    if (!request_)
        StartTry();
    if (!request_->IsDone())
        return false;

    if (request_->Result() == WebRequestResult::Success) {
        bytes_ = request_->DownloadedBytes();
        request_.reset();
        error_.clear();
        if (!check_)
            return EndTry();
        checking_ = std::async(std::launch::async,
                               [check = check_, &bytes = bytes_] { return check(bytes); });
        return false;
    }
    std::string what = request_->Error();
    if (what.empty())
        what = ToString(request_->Result());
    if (request_->ResponseCode() != 0)
        what += " (HTTP " + std::to_string(request_->ResponseCode()) + ")";
    // The URL is read from the request, so this must precede the reset.
    error_ = what + ": " + request_->Url();
    request_.reset();
    return EndTry();
}

bool RemoteFileFetch::EndTry() {
    // With tries_ 3, the third failure finds tried_ at 3 and ends with error_ kept.
    if (error_.empty() || tried_ >= tries_) {
        done_ = true;
        return true;
    }
    AssetSystem::Log(LogLevel::Warning, "[AssetSystem] Retry " + fileName_ + " after: " + error_);
    return false;
}

}  // namespace platform::assets::detail
