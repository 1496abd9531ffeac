#include "sdk/core/InternalConfiguration.h"

#include <stdexcept>

namespace Quorvel::Sdk::Core {

InternalConfiguration::InternalConfiguration(std::shared_ptr<ZeltoConfiguration> base)
    : Base(std::move(base)) {
    if (!Base)
        throw std::invalid_argument("ZeltoConfiguration is null");
}

void InternalConfiguration::Setup() {
    NotificationCenter::Default().AddObserver(observer_, NotificationSdkKeys::Initialize,
                                              [this] { OnAllSdkInitHandler(); });
    Logger::Info("配置模块初始化成功");
}

bool InternalConfiguration::IsUpdated() const {
    std::lock_guard lock(mutex_);
    return isUpdated_;
}

AppServerConfigPtr InternalConfiguration::ServerConfig() const {
    std::lock_guard lock(mutex_);
    return serverConfig_;
}

void InternalConfiguration::Store(AppServerConfigPtr config) {
    std::lock_guard lock(mutex_);
    serverConfig_ = std::move(config);
    isUpdated_ = true;
}

void InternalConfiguration::FetchServerConfig(ResultCallable<AppServerConfigPtr> callable) {
    if (Base->Environment == ServiceEnvironment::Invitation) {
        Logger::Info("当前环境为邀请测试环境，跳过应用配置请求");
        auto config = std::make_shared<const AppServerConfig>();
        Store(config);
        NotificationCenter::Default().Post(NotificationSdkKeys::ServerConfigUpdated, config);
        AnswerSuccess(callable, config);
        return;
    }
    AnswerFailure(callable,
                  ServiceError(-1, "the server configuration request is not available yet"));
}

void InternalConfiguration::OnAllSdkInitHandler() {}

}  // namespace Quorvel::Sdk::Core
