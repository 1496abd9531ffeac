#pragma once
// The API's register, password-reset and deletion services (no UI): each
// sends one request and answers the game's callable; a callable without
// actions answers nobody. Main thread.
#include <memory>

#include "sdk/account/AccountCallables.h"
#include "sdk/account/ApiAccountOps.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class RegisterService {
public:
    void Initialize();
    // Registers without signing in: no token is kept, nothing is posted.
    void RegisterAccountAPI(const std::shared_ptr<ApiRegisterWithPassword>& api,
                            RegisterCallable callable);

private:
    std::shared_ptr<Core::IRegisterNetwork> _Network;
};

class RetrieveService {
public:
    void Initialize();
    void RetrieveAccountAPI(const std::shared_ptr<ApiRetrieveWithCode>& api,
                            RetrieveCallable callable);

private:
    std::shared_ptr<Core::IRegisterNetwork> _Network;
    std::shared_ptr<Core::IRegisterConfiguration> _Configuration;
};

class DeleteAccountService {
public:
    void Initialize();
    // On success the callable hears the deadline while still signed in,
    // then the local logout; a failure keeps the session.
    void DeleteAccountAPI(const std::shared_ptr<ApiDeleteAccountWithCode>& api,
                          DeleteAccountCallable callable);

private:
    std::shared_ptr<Core::IRegisterNetwork> _Network;
    std::shared_ptr<Core::IRegisterConfiguration> _Configuration;
};

}  // namespace Quorvel::Sdk::Account
