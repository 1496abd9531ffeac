/*
 * Reports at setup which of the three agreement addresses are empty; that is only a warning, and
 * the getter then returns the empty string.
 */
#include "sdk/core/InnerAgreementService.h"

namespace Quorvel::Sdk::Core {

void InnerAgreementService::Setup() {
    Logger::Info("未集成 ZeltoPrivacy 模块，使用内置临时协议服务。");
    if (TermsOfUseURL.empty())
        Logger::Warning("未配置 TempTermsOfUseURL 地址，请检查。");
    if (PrivacyProtocolURL.empty())
        Logger::Warning("未配置 TempPrivacyProtocolURL 地址，请检查。");
    if (ChildProtocolURL.empty())
        Logger::Warning("未配置 TempChildProtocolURL 地址，请检查。");
}

}  // namespace Quorvel::Sdk::Core
