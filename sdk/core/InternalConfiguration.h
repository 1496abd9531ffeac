#pragma once
// The configuration module: the game's ZeltoConfiguration (the object
// itself, read at every access) and the stored server configuration.
//
// Interim form: the base-URL table, the server-configuration request and the
// refresh timer arrive with the network module. Until then
// ServiceApiBaseURL is empty and FetchServerConfig answers the Invitation
// environment with a default configuration and every other environment with
// a failure.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class InternalConfiguration final : public IRegisterConfiguration {
public:
    explicit InternalConfiguration(std::shared_ptr<ZeltoConfiguration> base);

    std::string Identifier() const override { return ServiceIdentifier::Configuration; }
    int Level() const override { return ModuleLevel::Configuration; }
    // Observes "quorvel.sdk.initialize", logs "配置模块初始化成功".
    void Setup() override;

    std::string AppID() const override { return Base->AppID; }
    std::string Channel() const override { return Base->Channel; }
    ServiceTarget SdkServiceTarget() const override { return Base->Target; }
    ServiceEnvironment Environment() const override { return Base->Environment; }
    std::string ServiceApiBaseURL() const override { return ""; }
    bool IsUpdated() const override;
    AppServerConfigPtr ServerConfig() const override;
    std::vector<std::shared_ptr<IExtraConfig>> ExraConfigs() const override {
        return Base->ExtraConfigs;
    }
    void FetchServerConfig(ResultCallable<AppServerConfigPtr> callable) override;

    const std::shared_ptr<ZeltoConfiguration> Base;

private:
    void Store(AppServerConfigPtr config);
    void OnAllSdkInitHandler();

    mutable std::mutex
        mutex_;  // guards the two fields below (answers arrive on the transport's thread)
    bool isUpdated_ = false;
    AppServerConfigPtr serverConfig_;
    NotificationObserver observer_;  // last: goes first
};

}  // namespace Quorvel::Sdk::Core
