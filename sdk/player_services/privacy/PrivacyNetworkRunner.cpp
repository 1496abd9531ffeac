/*
 * Fetches the agreement version over HTTP and reports the outcome through callbacks. InnerNetwork
 * wraps the caller's success action in a JSON check and hands it to the runner, which spawns Run;
 * Run builds the request, waits for it and passes on the raw body or a failure code. The app id
 * and channel come from InnerDataStorage, so they have to be stored before a fetch. Base URL and
 * time-out are read afresh for each request, so a changed setting applies from the next one.
 */
#include "sdk/player_services/privacy/PrivacyNetworkRunner.h"

#include "platform/base/SecretMasking.h"
#include "platform/base/Text.h"
#include "platform/engine/Awaitables.h"
#include "platform/engine/Player.h"
#include "sdk/core/Results.h"
#include "sdk/player_services/privacy/InnerDataStorage.h"
#include "sdk/player_services/privacy/PrivacyLogger.h"
#include "sdk/player_services/privacy/PrivacySettings.h"

namespace Quorvel::Sdk::Privacy {

namespace {

// Gives failure callbacks numbers that do not depend on the enum's own values; a result without a
// case passes through as its raw enum value.
int OutcomeCode(platform::WebRequestResult result) {
    switch (result) {
        case platform::WebRequestResult::ConnectionError: return 2;
        case platform::WebRequestResult::ProtocolError: return 3;
        case platform::WebRequestResult::DataProcessingError: return 4;
        default: return static_cast<int>(result);
    }
}

// "/v1/app/new_agreement?app_id=..." of an absolute URL: path and query, or
// the path alone.
std::string PathOf(const std::string& url, bool withQuery) {
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos)
        return "/";
    std::string path = url.substr(slash);
    if (!withQuery) {
        // Cuts at the query or fragment, whichever comes first, which leaves the app id and
        // channel parameters out of the path.
        const auto q = path.find_first_of("?#");
        if (q != std::string::npos)
            path.resize(q);
    }
    return path;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> GetAgreementVersionRequest::GetParameters() const {
    // An unset app id is still sent, as an empty "app_id" parameter.
    const auto& storage = InnerDataStorage::Instance();
    return {{"app_id", storage.AppId.value_or("")}, {"channel", storage.Channel}};
}

std::unique_ptr<platform::WebRequest> PrivacyNetworkRunner::MakeRequest(
    const GetAgreementVersionRequest& request) {
    std::string url = PrivacySettings::BaseURL() + request.Version + request.Path;
    bool first = true;
    for (const auto& [key, value] : request.GetParameters()) {
        url += first ? "?" : "&";
        // Escaping keeps a "&" or "=" inside a channel from being read as a query separator.
        url += platform::EscapeDataString(key) + "=" + platform::EscapeDataString(value);
        first = false;
    }
    auto web = std::make_unique<platform::WebRequest>(url, platform::ToUpperAscii(request.Method));
    web->SetRequestHeader("Content-Type", "application/json");
    web->SetRequestHeader("app_id", InnerDataStorage::Instance().AppId.value_or(""));
    web->SetRequestHeader("device_category", InnerDataStorage::Platform);
    // A hang would hold the connection for good.
    web->SetTimeoutSeconds(PrivacySettings::RequestTimeoutSeconds());
    return web;
}

void PrivacyNetworkRunner::FetchAggreementRequest(std::function<void(const std::string&)> onSuccess,
                                                  FetchFailure onFailure) {
    platform::Spawn(Run(std::move(onSuccess), std::move(onFailure)));
}

// Both actions are taken by value so that they live in the coroutine's frame across the wait,
// after the caller has returned.
platform::Task<void> PrivacyNetworkRunner::Run(std::function<void(const std::string&)> onSuccess,
                                               FetchFailure onFailure) {
    Logger::Info("开始请求用户协议版本信息");
    std::unique_ptr<platform::WebRequest> web;
    try {
        web = MakeRequest(GetAgreementVersionRequest{});
        Logger::Info("发起请求：" + web->Url());
        web->SendWebRequest();
    } catch (const std::exception& e) {
        // An app id or channel that cannot go into a header or address.
        const std::string url = web ? web->Url() : PrivacySettings::BaseURL();
        // If building the request threw, web is still null and the path logged is that of the base
        // URL.
        Logger::Error(PathOf(url, false) + " 请求失败 -> " + e.what());
        // Status 0 marks a failure before there was any response; code 4 is the same number
        // OutcomeCode gives a data-processing error.
        if (onFailure)
            onFailure(4, 0, e.what());
        co_return;
    }
    // The predicate borrows a raw pointer; web stays in this coroutine's frame and owns the
    // request during the wait.
    platform::WebRequest* const pending = web.get();
    co_await platform::WaitForOperation([pending] { return pending->IsDone(); }, DestroyToken());

    platform::OrderedJson headers = platform::OrderedJson::object();
    for (const auto& [name, value] : web->ResponseHeaders()) {
        auto& slot = headers[platform::SanitizeUtf8(name)];
        const std::string text = platform::SanitizeUtf8(value);
        // The first value of a name finds no string in its slot and is stored as it is; a repeated
        // name is joined, so "a" then "b" becomes "a, b".
        slot = slot.is_string() ? slot.get<std::string>() + ", " + text : text;
    }
    Logger::Info(PathOf(web->Url(), true) + " 响应头 -> " + headers.dump(2));
    if (web->Result() == platform::WebRequestResult::Success) {
        // Masking applies to the logged copy only; onSuccess gets the downloaded bytes unchanged.
        Logger::Info(PathOf(web->Url(), false) + " 响应体 -> " +
                     platform::SecretMasking::MaskText(platform::SanitizeUtf8(web->DownloadedBytes())));
        if (onSuccess)
            onSuccess(web->DownloadedBytes());
    } else {
        Logger::Error(PathOf(web->Url(), false) + " 请求失败 -> " + web->Error());
        if (onFailure)
            onFailure(OutcomeCode(web->Result()), web->ResponseCode(), web->Error());
    }
}

InnerNetwork& InnerNetwork::Instance() {
    static InnerNetwork network;
    return network;
}

PrivacyNetworkRunner& InnerNetwork::NetworkRunner() {
    // Created on demand and marked to outlive scene loads, so later fetches reuse the same runner
    // while the reference holds.
    if (!runner_) {
        auto& player = platform::Player::Current();
        auto object = player.CreateObject(PrivacyNetworkRunner::kObjectName);
        player.DontDestroyOnLoad(*object);
        runner_ = &object->AddComponent<PrivacyNetworkRunner>();
    }
    return *runner_;
}

void InnerNetwork::FetchUpdateAggreement(std::function<void(const platform::Json&)> onSuccess,
                                         FetchFailure onFailure) {
    // onFailure goes in twice: the lambda needs it for a body that does not parse, the runner for
    // a request that fails.
    NetworkRunner().FetchAggreementRequest(
        [onSuccess, onFailure](const std::string& body) {
            platform::Json object;
            try {
                object = platform::ParseJson(body);
                // Valid JSON of another kind, such as [1], is thrown into the same handler as
                // malformed text.
                if (!object.is_object())
                    throw std::runtime_error("the answer is not a JSON object");
            } catch (...) {
                if (onFailure)
                    onFailure(-1, -1, Core::ExceptionMessage(std::current_exception()));
                return;
            }
            // Called outside the try, so an exception from the caller's own action is not reported
            // as a parse failure.
            if (onSuccess)
                onSuccess(object);
        },
        onFailure);
}

}  // namespace Quorvel::Sdk::Privacy
