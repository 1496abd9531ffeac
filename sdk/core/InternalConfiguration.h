#pragma once
// The configuration module: the game's ZeltoConfiguration (the object
// itself, read at every access), the base URL of the SDK API from the
// target x environment table (ServiceApiAddresses.h), and the server
// configuration: fetched once every module is set up, refetched every 600 s
// by the "[ZeltoSdkTimer]" object, stored and posted with
// "quorvel.sdk.server.config.updated". When the first fetch fails the
// mainland Release environment moves to its backup address for the life of
// the process and the fetch runs once more.
//
// Owned through a shared_ptr (answers and the timer keep it).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class InternalConfiguration final : public IRegisterConfiguration,
                                    public std::enable_shared_from_this<InternalConfiguration> {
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
    // Read from the settings at every call.
    std::string ServiceApiBaseURL() const override;
    bool IsUpdated() const override;
    AppServerConfigPtr ServerConfig() const override;
    std::vector<std::shared_ptr<IExtraConfig>> ExraConfigs() const override {
        return Base->ExtraConfigs;
    }
    // Invitation: stores and posts a default configuration before it
    // returns. Otherwise sends GetAppServerConfigRequest; on success it
    // stores, sets IsUpdated, posts, then answers the callable; a failure
    // keeps what was stored.
    void FetchServerConfig(ResultCallable<AppServerConfigPtr> callable) override;

    bool IsSwitchBackUpBaseURL() const { return _isSwitchBackUpBaseURL.load(); }

    const std::shared_ptr<ZeltoConfiguration> Base;

private:
    void Store(AppServerConfigPtr config);
    void StoreAndPost(const AppServerConfigPtr& config,
                      const ResultCallable<AppServerConfigPtr>& callable);
    void OnAllSdkInitHandler();

    std::atomic<bool> _isSwitchBackUpBaseURL{false};  // any thread; never cleared
    std::atomic<bool> initHandled_{false};
    mutable std::mutex
        mutex_;  // guards the two fields below (answers arrive on the transport's thread)
    bool isUpdated_ = false;
    AppServerConfigPtr serverConfig_;
    NotificationObserver observer_;  // last: goes first
};

}  // namespace Quorvel::Sdk::Core
