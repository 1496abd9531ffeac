/*
 * Keeps the experiments of the last good answer and decides whether a fetch goes to the network or
 * is served from them. Fetch makes sure a runner exists, checks the address and the interval, and
 * passes the runner a callback that first updates the list through OnABExperimentsUpdated and then
 * tells the caller. The getters search that list without starting a fetch. The list and the time
 * of the last fetch change together, so a failure leaves both as they were.
 */
#include "analytics/abtest/ABTestService.h"

#include "analytics/Logger.h"
#include "analytics/ZeltoDBAgent.h"
#include "analytics/variant/PresetProperty.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "sdk/core/Results.h"

namespace Quorvel::Analytics {

using platform::OrderedJson;

ABTestService& ABTestService::Instance() {
    static ABTestService service;
    return service;
}

void ABTestService::SetServerHost(const std::string& host) {
    const auto trimmed = platform::TrimUnicodeWhiteSpace(host);
    if (trimmed.empty()) {
        Logger::ABError("A/B 测试服务器地址不能为空");
        return;
    }
    const auto lower = platform::ToLowerAscii(trimmed);
    serverHost_ = lower.starts_with("http://") || lower.starts_with("https://") ? trimmed
                                                                               : "https://" + trimmed;
}

void ABTestService::SetFetchTimeOut(std::int32_t seconds) {
    if (seconds <= 0) {
        Logger::ABWarning(platform::Format("SetFetchTimeOut 超时时间须大于 0: {0}，保持 {1} 秒", seconds,
                                           fetchTimeOut_));
        return;
    }
    fetchTimeOut_ = seconds;
}

// These five ask the agent at each call and keep nothing here, so a request carries what the agent
// returns while it is being built.
std::string ABTestService::GetDeviceId() const { return ZeltoDBAgent::GetDeviceId(); }
std::string ABTestService::GetUserId() const { return ZeltoDBAgent::UserId(); }
std::string ABTestService::GetAccountId() const { return ZeltoDBAgent::AccountId(); }
std::string ABTestService::KeyID() const { return ZeltoDBAgent::KeyID(); }
std::string ABTestService::KeySecret() const { return ZeltoDBAgent::KeySecret(); }

std::int64_t ABTestService::NowSeconds() {
    // The division by 1000 gives the unit of kFetchIntervalSeconds; the request's timestamp uses
    // the undivided value.
    return PresetProperty::CurrentTimeIntervalSince1970() / 1000;
}

void ABTestService::FetchExperiments(std::function<void(bool)> onCompleted) {
    Fetch(false, std::move(onCompleted));
}

void ABTestService::ForcedUpdateExperiments(std::function<void(bool)> onCompleted) {
    Fetch(true, std::move(onCompleted));
}

void ABTestService::Fetch(bool forced, std::function<void(bool)> onCompleted) {
    // The runner can be destroyed between fetches, so it is checked each time; the call below
    // relies on it being there.
    if (!NetworkComponent())
        ABTestNetworkComponent::SetupPrefab();
    if (serverHost_.empty()) {
        Logger::ABError("请先设置 A/B 测试服务器地址");
        if (onCompleted)
            onCompleted(false);
        return;
    }
    const auto now = NowSeconds();
    // A last time of 0 means no fetch has succeeded yet. With a last time of 1000, a call at 1600
    // is still served from the list (600 > 600 is false) and one at 1601 goes to the network.
    if (forced || lastFetchTime_ < 1 || now - lastFetchTime_ > kFetchIntervalSeconds) {
        NetworkComponent()->FetchExperiments([this, onCompleted](const std::string& text, bool success) {
            // The update comes first so that onCompleted already sees the new list. The success
            // passed on is that of the request, not of the parsing.
            OnABExperimentsUpdated(text, success);
            if (onCompleted)
                onCompleted(success);
        });
        return;
    }
    if (onCompleted)
        onCompleted(true);
}

void ABTestService::OnABExperimentsUpdated(const std::string& json, bool success) {
    if (!success) {
        // The time stays unchanged as well, so a failed request does not start a new waiting
        // interval.
        Logger::ABWarning("A/B 测试请求失败, 继续使用缓存实验数据");
        return;
    }
    if (json.empty()) {
        Logger::ABWarning("A/B 测试响应数据为空");
        // An empty body counts as a valid answer with no experiments: the list is emptied and the
        // interval starts anew.
        experiments_.clear();
        lastFetchTime_ = NowSeconds();
        return;
    }
    try {
        const auto parsed = platform::ParseJson<OrderedJson>(json);
        if (!parsed.is_object())
            throw std::invalid_argument(std::string("the answer is a ") + parsed.type_name() +
                                        ", not one JSON object");
        // Filled apart from the member, so an exception while parsing or building leaves the
        // previous experiments and their time in place.
        std::vector<ABExperimentPtr> list;
        if (auto data = parsed.find("data"); data != parsed.end() && data->is_array()) {
            // An element that is not an object still becomes an experiment, one without members
            // whose id is "".
            for (const auto& element : *data) list.push_back(std::make_shared<const ABExperiment>(element));
        }
        // No "data", or one that is not an array: the list is cleared.
        experiments_ = std::move(list);
        lastFetchTime_ = NowSeconds();
    } catch (...) {
        Logger::ABWarning(platform::Format("响应内容解析失败: {0}",
                                           Sdk::Core::ExceptionMessage(std::current_exception())));
    }
}

ABExperimentPtr ABTestService::GetExperiment(const std::string& experimentId) const {
    if (experimentId.empty()) {
        Logger::ABWarning("GetExperiment 实验 ID 为空");
        return nullptr;
    }
    for (const auto& e : experiments_) {
        // Ids are compared as text, so a numeric id 12 is found by "12". The first match wins.
        if (e->Id() == experimentId)
            return e;
    }
    Logger::ABWarning("没有找到实验 ID: " + experimentId);
    return nullptr;
}

std::vector<ABExperimentPtr> ABTestService::GetExperimentsByVariable(const std::string& variableKey) const {
    if (variableKey.empty()) {
        Logger::ABWarning("GetExperimentsByVariable 变量 Key 为空");
        return {};
    }
    std::vector<ABExperimentPtr> out;
    for (const auto& e : experiments_) {
        // HasVariable looks at names only, so an experiment listed here may still give "" for the
        // variable's value.
        if (e->HasVariable(variableKey))
            out.push_back(e);
    }
    return out;
}

std::vector<ABExperimentPtr> ABTestService::GetExperiments() const {
    if (experiments_.empty())
        Logger::ABWarning("GetExperiments 没有获取到 A/B 测试实验数据");
    // The vector is a copy that shares the experiments, so a later fetch neither changes it nor
    // ends their life.
    return experiments_;
}

}  // namespace Quorvel::Analytics
