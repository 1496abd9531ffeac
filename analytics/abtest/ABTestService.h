#pragma once
// The A/B client's state: the experiments fetched last, when, and the
// service address. One fetch to the network per 600 s unless forced. Main
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytics/abtest/ABExperiment.h"
#include "analytics/abtest/ABTestNetworkComponent.h"
#include "platform/engine/Scene.h"

namespace Quorvel::Analytics {

using ABExperimentPtr = std::shared_ptr<const ABExperiment>;

class ABTestService {
public:
    static constexpr const char* APIPath = "/api/v1/abtest/client/experiments";
    static constexpr std::int64_t kFetchIntervalSeconds = 600;

    static ABTestService& Instance();

    // Trimmed; blank: error "A/B 测试服务器地址不能为空", nothing changes; no
    // "http://" / "https://" (any case) in front: "https://" is added.
    void SetServerHost(const std::string& host);
    const std::string& ServerHost() const { return serverHost_; }
    std::string ABTestAPIPath() const { return serverHost_ + APIPath; }

    // Seconds; a value <= 0 is refused with a warning (the previous stays).
    void SetFetchTimeOut(std::int32_t seconds);
    std::int32_t FetchTimeOut() const { return fetchTimeOut_; }

    std::string GetDeviceId() const;
    std::string GetUserId() const;
    std::string GetAccountId() const;
    std::string KeyID() const;
    std::string KeySecret() const;

    // onCompleted(success). Without a server address: error "请先设置 A/B
    // 测试服务器地址" and onCompleted(false). A fetch within 600 s of the last
    // successful one answers onCompleted(true) before it returns.
    void FetchExperiments(std::function<void(bool)> onCompleted);
    void ForcedUpdateExperiments(std::function<void(bool)> onCompleted);
    void OnABExperimentsUpdated(const std::string& json, bool success);

    ABExperimentPtr GetExperiment(const std::string& experimentId) const;
    std::vector<ABExperimentPtr> GetExperimentsByVariable(const std::string& variableKey) const;
    std::vector<ABExperimentPtr> GetExperiments() const;
    void SetComponent(ABTestNetworkComponent* component) { networkComponent_ = component; }
    ABTestNetworkComponent* NetworkComponent() const { return networkComponent_.Get(); }
    std::int64_t LastFetchTime() const { return lastFetchTime_; }

private:
    ABTestService() = default;
    void Fetch(bool forced, std::function<void(bool)> onCompleted);
    static std::int64_t NowSeconds();

    std::int32_t fetchTimeOut_ = 30;
    std::string serverHost_;
    std::int64_t lastFetchTime_ = 0;
    std::vector<ABExperimentPtr> experiments_;
    platform::ComponentRef<ABTestNetworkComponent> networkComponent_;
};

}  // namespace Quorvel::Analytics
