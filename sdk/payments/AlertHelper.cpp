/*
 * Looks the compliance service up on each call rather than holding it; when the lookup yields
 * null, onClickAction is dropped uncalled, so OnCreateFailed tests for the service before relying
 * on the click.
 */
#include "sdk/payments/AlertHelper.h"

#include "sdk/core/ModuleRegister.h"
#include "sdk/core/Services.h"
#include "sdk/payments/Logger.h"

namespace Quorvel::Sdk::Payments {

void AlertHelper::OpenPayLimitTips(const std::string& content, std::function<void()> onClickAction) {
    auto compliance = Core::ModuleRegister::Service().Get<Core::IRegisterCompliance>(
        Core::ServiceIdentifier::ComplianceService);
    if (!compliance) {
        Logger::LogWarning("没有可弹窗模块");
        return;
    }
    compliance->OpenAlert("健康系统提示", content, "我知道了", std::move(onClickAction));
}

}  // namespace Quorvel::Sdk::Payments
