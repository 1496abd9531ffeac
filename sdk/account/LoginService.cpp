#include "sdk/account/LoginService.h"

#include "sdk/account/AccountAgreementManager.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {

void LoginService::Initialize() {
    Core::NotificationCenter::Default().AddObserver(
        observer_, NotificationRequestTicketKey,
        [this](const platform::Json& data) { scanTicket_.OnBeginRequestTicketHandler(data); });
    auto& registry = Core::ModuleRegister::Service();
    configuration_ =
        registry.Get<Core::IRegisterConfiguration>(Core::ServiceIdentifier::Configuration);
    network_ = registry.Get<Core::IRegisterNetwork>(Core::ServiceIdentifier::Network);
    localization_ =
        registry.Get<Core::IRegisterLocalization>(Core::ServiceIdentifier::Localization);
    accountService_ =
        registry.Get<Core::IRegisterAccountService>(Core::ServiceIdentifier::AccountService);
    AccountAgreementManager::Instance().Initialize();
}

}  // namespace Quorvel::Sdk::Account
