#pragma once
// The login flow engine: holds the LoginObserver the session manager sets
// and the login history it shares; at Initialize it follows the WeChat
// module's ticket requests (the scan-ticket step) and sets up the agreement
// manager. Main thread.
#include <memory>

#include "sdk/account/LoginHistoryRecord.h"
#include "sdk/account/LoginObserver.h"
#include "sdk/account/WeChatScanTicket.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class LoginService {
public:
    inline static const Core::NotificationKey<platform::Json> NotificationRequestTicketKey{
        WeChatScanTicket::kRequestTicketNotification};

    explicit LoginService(LoginHistoryRecord& loginRecord) : loginRecord_(loginRecord) {}

    // Follows the ticket requests, looks up the configuration, network,
    // localization and account modules, sets up the agreement manager.
    void Initialize();

    LoginObserver Observer;

private:
    LoginHistoryRecord& loginRecord_;
    WeChatScanTicket scanTicket_;
    Core::NotificationObserver observer_;
    std::shared_ptr<Core::IRegisterConfiguration> configuration_;
    std::shared_ptr<Core::IRegisterNetwork> network_;
    std::shared_ptr<Core::IRegisterLocalization> localization_;
    std::shared_ptr<Core::IRegisterAccountService> accountService_;
};

}  // namespace Quorvel::Sdk::Account
