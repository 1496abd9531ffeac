/*
 * Sends the signed experiments request and hands the answer's text to one callback. SetupPrefab
 * creates the runner and registers it with ABTestService; FetchExperiments then starts SendRequest
 * as a routine on it. SendRequest takes address, ids, keys and timeout from the service, signs the
 * body, waits for the web request and reports the outcome through OnceAnswer. The observer and the
 * nonce source are shared by all requests, so a change to them affects those that reach that step
 * later.
 */
#include "analytics/abtest/ABTestNetworkComponent.h"

#include <memory>
#include <utility>

#include "analytics/Logger.h"
#include "analytics/abtest/ABTestService.h"
#include "analytics/variant/PresetProperty.h"
#include "analytics/variant/RequestSigning.h"
#include "platform/base/ServerUrl.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "platform/engine/Routine.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Analytics {

std::mutex ABTestNetworkComponent::_lock;

namespace {

// Main thread.
std::function<void(const platform::WebRequest&)> gRequestObserver;
// When unset, SendRequest draws the nonce with DrawRequestNonce.
std::function<std::string()> gNonceSource;

// The host part of a URL: no scheme, user, port or path.
std::string HostOf(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user part. An authority of "u@host:8443" becomes "host:8443" here, and
    // cutting at the colon below leaves "host".
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is cut after its bracket and not at the
    // first colon: "[::1]:80" gives "[::1]".
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        return authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

// Answers the callback once; destroyed unanswered (the runner died with the
// request in flight) it answers ("", false).
class OnceAnswer {
public:
    // Lives in the coroutine frame of SendRequest, so destroying the frame early runs the
    // destructor and the caller still hears of the failure.
    explicit OnceAnswer(ABTestNetworkComponent::Callback callback) : callback_(std::move(callback)) {}
    ~OnceAnswer() {
        try {
            Answer("", false);
        } catch (...) {
            // The answers contain the game's errors; nothing may leave a destructor.
        }
    }
    // A copy would hold the callback as well and answer it a second time.
    OnceAnswer(const OnceAnswer&) = delete;
    OnceAnswer& operator=(const OnceAnswer&) = delete;
    void Answer(const std::string& text, bool success) {
        // The member is emptied before the call, so a callback that throws or leads back here is
        // not called again, and the destructor then finds nothing to do.
        auto callback = std::exchange(callback_, nullptr);
        if (callback)
            callback(text, success);
    }

private:
    ABTestNetworkComponent::Callback callback_;
};

}  // namespace

void ABTestNetworkComponent::SetupPrefab() {
    std::lock_guard lock(_lock);
    auto& service = ABTestService::Instance();
    // Tested under the lock, so a second caller sees the runner made by the first and does not
    // create another. The reference reads null again once the runner is gone, which lets a new one
    // be made.
    if (service.NetworkComponent())
        return;
    auto& player = platform::Player::Current();
    auto object = player.CreateObject(kObjectName);
    auto& component = object->AddComponent<ABTestNetworkComponent>();
    player.DontDestroyOnLoad(*object);
    service.SetComponent(&component);
}

bool ABTestNetworkComponent::IsPrefabSetup() {
    return ABTestService::Instance().NetworkComponent() != nullptr;
}

void ABTestNetworkComponent::SetRequestObserver(
    std::function<void(const platform::WebRequest&)> observer) {
    gRequestObserver = std::move(observer);
}

void ABTestNetworkComponent::SetNonceSource(std::function<std::string()> source) {
    gNonceSource = std::move(source);
}

std::string ABTestNetworkComponent::GenSignature(const std::vector<std::string>& signArray,
                                                 const std::string& secret,
                                                 const std::string* data) {
    return SignRequest(signArray, secret, data);
}

void ABTestNetworkComponent::FetchExperiments(Callback callbackAction) {
    // The routine belongs to this component. SendRequest takes the callback by value, so its
    // coroutine frame owns a copy that does not depend on the lambda.
    platform::Routine::Start(*this, [this, callbackAction](platform::CancellationToken) {
        return SendRequest(callbackAction);
    });
}

platform::Task<void> ABTestNetworkComponent::SendRequest(Callback callbackAction) {
    // Must come before anything that can return or throw, so that each way out of the coroutine
    // answers the callback.
    OnceAnswer answer(std::move(callbackAction));
    auto& service = ABTestService::Instance();
    const std::string url = service.ABTestAPIPath();
    const std::string host = HostOf(url);
    // The host is checked as well because it labels the log lines below. A refused address ends
    // here, before anything is signed or sent.
    if (!platform::IsAllowedServerUrl(url) || host.empty()) {
        Logger::ABError("Invalid URL: " + url);
        answer.Answer("", false);
        co_return;
    }
    platform::OrderedJson body = platform::OrderedJson::object();
    body["device_id"] = service.GetDeviceId();
    body["user_id"] = service.GetUserId();
    body["account_id"] = service.GetAccountId();
    // Serialised once: the signature covers these exact bytes and the same string is uploaded.
    // Dumping again after a change to body would break the match.
    const std::string bodyText = body.dump();
    const std::string keyId = service.KeyID();
    const std::string timestamp = std::to_string(PresetProperty::CurrentTimeIntervalSince1970());
    const std::string nonce = gNonceSource ? gNonceSource() : DrawRequestNonce();
    // The strings are joined in this order, so the order is part of the signature. Key id, nonce
    // and timestamp must be the same values as in the headers below; the secret goes into the
    // signing call and into no header.
    const std::string signature = GenSignature(
        {"POST", ABTestService::APIPath, keyId, nonce, timestamp}, service.KeySecret(), &bodyText);

    auto request = std::make_unique<platform::WebRequest>(url, "POST");
    request->SetTimeoutSeconds(service.FetchTimeOut());
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetRequestHeader("X-Timestamp", timestamp);
    request->SetRequestHeader("X-Nonce", nonce);
    request->SetRequestHeader("X-AccessKeyID", keyId);
    request->SetRequestHeader("X-Signature", signature);
    request->SetUploadBody(bodyText);
    // Called after the headers and body are set and before sending, so the observer sees the
    // complete request.
    if (gRequestObserver)
        gRequestObserver(*request);
    request->SendWebRequest();
    const platform::WebRequest* pending = request.get();
    // The raw pointer stays valid during the wait because the unique_ptr lives in this coroutine's
    // frame. DestroyToken ties the wait to the life of the component.
    co_await platform::WaitForOperation([pending] { return pending->IsDone(); }, DestroyToken());

    switch (request->Result()) {
        case platform::WebRequestResult::Success:
            answer.Answer(request->DownloadedBytes(), true);
            break;
        case platform::WebRequestResult::ConnectionError:
        case platform::WebRequestResult::ProtocolError:
        case platform::WebRequestResult::DataProcessingError:
            // The log names the host, not the whole address. The server's error text is logged
            // here, while the callback gets only "" and false.
            Logger::ABWarning(host + " - Request error: " + request->Error());
            Logger::ABWarning(host + " - Request failure: respCode = " +
                              std::to_string(request->ResponseCode()) + " - " +
                              request->DownloadedBytes());
            answer.Answer("", false);
            break;
        case platform::WebRequestResult::InProgress:
            Logger::ABWarning(host + " - Request is still in progress.");
            answer.Answer("", false);
            break;
    }
}

}  // namespace Quorvel::Analytics
