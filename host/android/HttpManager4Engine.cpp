#include "host/android/HttpManager4Engine.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>
#include <vector>

#include "host/android/ClassNames.h"
#include "host/android/HttpEnvelope.h"
#include "platform/android/AndroidClassRegistry.h"
#include "platform/android/AndroidObject.h"
#include "platform/base/JsonText.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace host::android {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::android::AndroidException;
using platform::android::AndroidProxy;

struct HttpService::Answer {
    bool success = false;
    std::string json;  // success
    int code = 0;      // failure
    std::string message;
};

namespace {

constexpr const char* kIllegalState = "java.lang.IllegalStateException";

int FailureCodeOf(HttpError error) {
    switch (error) {
        case HttpError::None:
        case HttpError::InvalidRequest:
            return http_failure::kBadEnvelope;
        case HttpError::UnsupportedScheme:
            return http_failure::kUnsupportedScheme;
        case HttpError::ConnectFailed:
            return http_failure::kConnectFailed;
        case HttpError::Dns:
            return http_failure::kDns;
        case HttpError::Tls:
            return http_failure::kTls;
        case HttpError::TimedOut:
            return http_failure::kTimedOut;
        case HttpError::ResponseTooLarge:
            return http_failure::kResponseTooLarge;
        case HttpError::Cancelled:
            return http_failure::kShutDown;
        case HttpError::ConnectionLost:
            return http_failure::kConnectionLost;
    }
    return http_failure::kConnectionLost;
}

// The response headers as the compact text of a JSON object: names as
// received, the values of a name that comes again (any letter case) joined
// with ", " under its first spelling.
std::string HeadersText(const platform::HeaderList& headers) {
    std::vector<std::pair<std::string, std::string>> merged;
    for (const auto& [name, value] : headers) {
        auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) {
            return platform::EqualsIgnoreCaseAscii(m.first, name);
        });
        if (it == merged.end()) {
            merged.emplace_back(name, value);
        } else {
            it->second += ", " + value;
        }
    }
    std::string text = "{";
    for (const auto& [name, value] : merged) {
        if (text.size() > 1) {
            text += ',';
        }
        platform::AppendJsonString(text, name, platform::JsonInvalidUtf8::Replace);
        text += ':';
        platform::AppendJsonString(text, value, platform::JsonInvalidUtf8::Replace);
    }
    text += '}';
    return text;
}

}  // namespace

HttpService& HttpService::Instance() {
    static HttpService service;
    return service;
}

HttpService::HttpService() {
    // The envelope's "timeout" is the only limit.
    client_.SetTimeout(std::chrono::milliseconds{0});
    client_.SetMaxResponseBytes(kDefaultMaxResponseBytes);
}

void HttpService::Attach(platform::Player& player) {
    {
        std::lock_guard lock(mutex_);
        if (player_ == &player) {
            return;
        }
        dispatcher_ = &player.MainThread();
        log_ = &player.Log();
        player_ = &player;
    }
    // Runs inside ~Player, on the main thread, before its dispatcher closes.
    shutdownHook_ = player.Scheduler().ShutdownToken().Register([this] { Shutdown(); });
}

void HttpService::Shutdown() {
    std::map<std::uint64_t, Pending> doomed;
    platform::EngineLog* log = nullptr;
    {
        std::lock_guard lock(mutex_);
        doomed.swap(pending_);
        log = log_;
        dispatcher_ = nullptr;
        log_ = nullptr;
        player_ = nullptr;
    }
    shutdownHook_.Reset();
    const Answer answer{false, {}, http_failure::kShutDown, "Player shut down"};
    for (auto& [id, p] : doomed) {
        p.cancel.Cancel();
        Invoke(*p.callback, answer, log);
    }
}

void HttpService::Send(const std::string& envelope, const std::shared_ptr<AndroidProxy>& callback) {
    if (!callback) {
        throw AndroidException(platform::android::java::kNullPointer,
                               "SendRequest: the callback is null");
    }
    if (callback->InterfaceName() != platform::android::kEngineCallBackInterface) {
        throw AndroidException(platform::android::java::kIllegalArgument,
                               "SendRequest: " + callback->InterfaceName() + " is not " +
                                   platform::android::kEngineCallBackInterface);
    }
    auto parsed = ParseEnvelope(envelope);
    platform::HttpCancellation cancel;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!dispatcher_) {
            throw AndroidException(kIllegalState, "SendRequest: no player runs");
        }
        id = nextId_++;
        pending_.emplace(id, Pending{callback, cancel});
        if (auto* error = std::get_if<std::string>(&parsed)) {
            Post(id, Answer{false, {}, http_failure::kBadEnvelope, "Bad envelope: " + *error});
            return;
        }
    }
    client_.SendAsync(
        std::get<HttpRequest>(std::move(parsed)),
        [this, id](HttpResponse response) { OnResponse(id, std::move(response)); }, cancel);
}

void HttpService::OnResponse(std::uint64_t id, HttpResponse response) {
    Answer answer;
    if (response.HasResponse()) {
        // {"statusCode","headers","body"}, as its JSON object's compact dump.
        std::string& json = answer.json;
        json = "{\"statusCode\":" + std::to_string(response.statusCode) + ",\"headers\":";
        platform::AppendJsonString(json, HeadersText(response.headers),
                                   platform::JsonInvalidUtf8::Replace);
        json += ",\"body\":";
        platform::AppendJsonString(json, response.body, platform::JsonInvalidUtf8::Replace);
        json += '}';
        answer.success = true;
    } else {
        answer.code = FailureCodeOf(response.error);
        answer.message = std::move(response.errorMessage);
    }
    std::lock_guard lock(mutex_);
    if (pending_.contains(id)) {
        Post(id, std::move(answer));
    }
}

void HttpService::Post(std::uint64_t id, Answer answer) {
    if (dispatcher_) {
        dispatcher_->Post([this, id, answer = std::move(answer)] { Deliver(id, answer); });
    }
}

void HttpService::Deliver(std::uint64_t id, const Answer& answer) {
    std::shared_ptr<AndroidProxy> callback;
    platform::EngineLog* log = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto node = pending_.extract(id);
        if (node.empty()) {
            return;  // answered already (shut down)
        }
        callback = std::move(node.mapped().callback);
        log = log_;
    }
    Invoke(*callback, answer, log);
}

void HttpService::Invoke(AndroidProxy& callback, const Answer& answer, platform::EngineLog* log) {
    try {
        if (answer.success) {
            platform::android::InvokeChecked(callback, "InvokeSuccessHandler", {answer.json});
        } else {
            platform::android::InvokeChecked(callback, "InvokeFailureHandler",
                                             {answer.code, answer.message});
        }
    } catch (...) {
        // The callback's own failure; the other answers still go out.
        if (log) {
            platform::LogCurrentException(*log, "HttpManager4Engine callback failed");
        }
    }
}

void HttpService::SetMaxResponseBytes(std::size_t bytes) {
    client_.SetMaxResponseBytes(bytes);
}

std::size_t HttpService::MaxResponseBytes() const {
    return client_.MaxResponseBytes();
}

std::size_t HttpService::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

HttpManager4Engine::HttpManager4Engine() : AndroidInstance(kHttpManager4Engine) {
    auto& service = HttpService::Instance();
    On("SendRequest",
       [&service](const std::string& envelope, const std::shared_ptr<AndroidProxy>& callback) {
           service.Send(envelope, callback);
       });
}

void HttpManager4Engine::Register(platform::android::AndroidClassRegistry& registry) {
    HttpService::Instance().Attach(platform::Player::Current());
    registry.RegisterFactory(kHttpManager4Engine,
                             [] { return std::make_shared<HttpManager4Engine>(); });
}

}  // namespace host::android
