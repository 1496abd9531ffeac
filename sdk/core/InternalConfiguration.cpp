/*
 * Fetches the server configuration, keeps the latest one under a mutex and announces it to
 * observers. Setup only registers for the initialize notification; its handler starts the first
 * fetch and creates the timer object. Successful answers and the Invitation shortcut both go
 * through StoreAndPost, while failures go to the callable and leave the stored value alone. A
 * failed first fetch switches the base URL flag and fetches again.
 */
#include "sdk/core/InternalConfiguration.h"

#include <stdexcept>

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "sdk/core/GetAppServerConfigRequest.h"
#include "sdk/core/NetworkErrorText.h"
#include "sdk/core/ServiceApiAddresses.h"
#include "sdk/core/ZSDKConfigUpdateTimer.h"

namespace Quorvel::Sdk::Core {
namespace {

constexpr const char* kNoConfiguration = "the server answered no configuration";

}  // namespace

InternalConfiguration::InternalConfiguration(std::shared_ptr<ZeltoConfiguration> base)
    : Base(std::move(base)) {
    // The parameter has been moved from by now, so the check has to look at the member.
    if (!Base)
        throw std::invalid_argument("ZeltoConfiguration is null");
}

void InternalConfiguration::Setup() {
    NotificationCenter::Default().AddObserver(observer_, NotificationSdkKeys::Initialize,
                                              [this] { OnAllSdkInitHandler(); });
    Logger::Info("配置模块初始化成功");
}

std::string InternalConfiguration::ServiceApiBaseURL() const {
    return ServiceApiSettings::BaseURL(Base->Target, Base->Environment,
                                       _isSwitchBackUpBaseURL.load());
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

void InternalConfiguration::StoreAndPost(const AppServerConfigPtr& config,
                                         const ResultCallable<AppServerConfigPtr>& callable) {
    // Observers read the new ServerConfig and IsUpdated; the caller comes last.
    Store(config);
    // Store has released the mutex by now, so an observer can call ServerConfig or IsUpdated from
    // its handler without deadlocking.
    NotificationCenter::Default().Post(NotificationSdkKeys::ServerConfigUpdated, config);
    AnswerSuccess(callable, config);
}

void InternalConfiguration::FetchServerConfig(ResultCallable<AppServerConfigPtr> callable) {
    if (Base->Environment == ServiceEnvironment::Invitation) {
        Logger::Info("当前环境为邀请测试环境，跳过应用配置请求");
        StoreAndPost(std::make_shared<const AppServerConfig>(), callable);
        return;
    }
    Logger::Info("发起当前应用配置请求");
    // Holds its own copy of the callable, because it serves three paths: a null answer, a failed
    // request and an exception while sending.
    const auto failed = [callable](const ServiceError& error) {
        Logger::Error(
            platform::Format("获取应用配置失败，{0} - {1}", error.Code(), error.Message()));
        AnswerFailure(callable, error);
    };
    // The captured shared pointer keeps this module alive until the answer arrives, which also
    // means the object must already be owned by a shared_ptr here.
    ResultCallable<AppServerConfigPtr> answer(
        [self = shared_from_this(), callable, failed](const AppServerConfigPtr& result) {
            // An empty or null answer is no configuration: a failed fetch, so
            // what is stored stays and the timer tries again.
            if (!result) {
                failed(ServiceError(-1, kNoConfiguration));
                return;
            }
            Logger::Info("获取应用配置成功");
            self->StoreAndPost(result, callable);
        },
        failed);
    try {
        auto network = ModuleRegister::Service().Get<IRegisterNetwork>(ServiceIdentifier::Network);
        if (!network)
            throw std::logic_error("the network module is not registered");
        network->Send<AppServerConfigPtr>(std::make_shared<GetAppServerConfigRequest>(),
                                          std::move(answer));
    } catch (...) {
        // Not sent: the caller still gets its one answer.
        failed(ServiceError(-1, NetworkErrorText(std::current_exception())));
    }
}

void InternalConfiguration::OnAllSdkInitHandler() {
    // The exchange lets only the first notification through, so a repeated one starts no second
    // fetch and no second timer object.
    if (initHandled_.exchange(true))
        return;
    FetchServerConfig(ResultCallable<AppServerConfigPtr>(
        [](const AppServerConfigPtr&) { Logger::Info("初始应用配置获取成功"); },
        [self = shared_from_this()](const ServiceError& error) {
            Logger::Error(
                platform::Format("初始应用配置获取失败，{0} - {1}", error.Code(), error.Message()));
            // Set before the refetch, since ServiceApiBaseURL reads the flag at each call and the
            // second request should already see the new value.
            self->_isSwitchBackUpBaseURL.store(true);
            // Passes no callable, so a second failure is logged by FetchServerConfig and does not
            // lead back here for a third attempt.
            self->FetchServerConfig({});
        }));
    // Right after the fetch started, without waiting for its answer.
    auto object = platform::Player::Current().CreateObject(ZSDKConfigUpdateTimer::kObjectName);
    // The timer gets a weak pointer, which by itself does not keep this module alive.
    object->AddComponent<ZSDKConfigUpdateTimer>().Configuration = weak_from_this();
}

}  // namespace Quorvel::Sdk::Core
