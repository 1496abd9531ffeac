/*
 * Keeps the global simulation switch in step with the server by a repeated request.
 * LifeCycleManager finds or creates the one scene object that carries the runner; starting
 * schedules a repeating task on it and stopping cancels that task. Each run looks up the account
 * service and user id afresh, so a run without them is skipped and the next one tries again. A
 * failed request leaves the switch at its last value.
 */
#include "sdk/payments/IAPConfigRunner.h"

#include "platform/base/Format.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"
#include "sdk/core/Services.h"
#include "sdk/payments/IAPRequests.h"
#include "sdk/payments/Logger.h"
#include "sdk/payments/PaySend.h"
#include "sdk/payments/PaymentOptions.h"

namespace Quorvel::Sdk::Payments {
namespace {
// Held weakly, so this static does not keep the object alive; once it is gone, Prepare makes a new
// one.
std::weak_ptr<platform::GameObject>& RunnerObject() {
    static std::weak_ptr<platform::GameObject> object;  // main thread
    return object;
}
}  // namespace

void IAPConfigRunner::Awake() {
    Owner().SetName(kObjectName);
    GetPlayer().DontDestroyOnLoad(Owner());
}

void IAPConfigRunner::StartUpdateConfig() {
    // A second schedule would overwrite task_, and StopUpdateConfig could then no longer cancel
    // the first.
    if (isRunning_)
        return;
    isRunning_ = true;
    // The upper bound is exclusive. With a draw of 12, the runs fall at 12, 312 and 612 seconds
    // after the start.
    const int delay = platform::Random::Range(5, 30);
    Logger::Info(platform::Format("延迟 {0} 秒后开始更新支付配置，每 {1} 秒更新一次", delay,
                                  static_cast<int>(kPeriodSeconds)));
    task_ = Owner().Repeat([this] { UpdateConfig(); }, delay, kPeriodSeconds);
}

void IAPConfigRunner::StopUpdateConfig() {
    if (task_)
        task_->Cancel();
    task_.reset();
    isRunning_ = false;
}

void IAPConfigRunner::UpdateConfig() {
    auto& registry = Core::ModuleRegister::Service();
    auto account =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    if (!account) {
        Logger::LogWarning("没有 AccountService 无法获取支付配置");
        return;
    }
    Logger::Info("用户已登录，开始获取支付配置");
    const std::string userId = detail::SignedInUserId(*account);
    if (userId.empty()) {
        Logger::LogWarning("用户ID 为空，无法获取支付配置");
        return;
    }
    detail::SendPay(
        registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network),
        std::make_shared<PostPayConfigRequest>(userId),
        [](const IAPConfigRespone& answer) {
            // Neither handler captures the runner, so an answer may arrive after the runner has
            // stopped or gone.
            IAPConfigSettings::SetEnableSimulate(answer.SimulateEnable);
            Logger::Info(
                platform::Format("支付配置已更新: SimulateEnable = {0}", answer.SimulateEnable));
        },
        [](const Core::ServiceError& error) {
            Logger::LogWarning(platform::Format("获取支付配置失败: {0} - {1}", error.Code(),
                                                MaskedForLog(error.Message())));
        });
}

IAPConfigRunner* LifeCycleManager::Runner() {
    auto object = RunnerObject().lock();
    // Another owner can keep a destroyed object in memory, so a successful lock alone does not
    // prove it is usable.
    return object && !object->IsDestroyed() ? object->GetComponent<IAPConfigRunner>() : nullptr;
}

IAPConfigRunner& LifeCycleManager::Prepare() {
    if (auto* runner = Runner())
        return *runner;
    auto object = platform::Player::Current().CreateObject(IAPConfigRunner::kObjectName);
    RunnerObject() = object;
    return object->AddComponent<IAPConfigRunner>();
}

void LifeCycleManager::StartUpdateConfig() { Prepare().StartUpdateConfig(); }

void LifeCycleManager::StopUpdateConfig() {
    // Uses Runner rather than Prepare, so stopping before any start creates no object.
    if (auto* runner = Runner())
        runner->StopUpdateConfig();
}

}  // namespace Quorvel::Sdk::Payments
