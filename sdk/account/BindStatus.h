#pragma once
// The results of a bind-status fetch (handed to the game) and of a bind,
// and the purposes of a verification code.
#include <memory>
#include <string>

#include "sdk/account/AccountModels.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/UserProfile.h"

namespace Quorvel::Sdk::Account {

class BindStatus {
public:
    // Throws std::invalid_argument "BindInfo cannot be null (Parameter
    // 'bindInfo')" for a null one.
    explicit BindStatus(BindInfoPtr bindInfo);

    // Whether the binding information marks the provider as bound; throws
    // std::invalid_argument for Unknown.
    bool IsBind(AccountProviders bindingType) const;
    // The first item of the provider's category, or null; throws
    // std::invalid_argument for Unknown.
    const BindStatusItem* GetBindInfoByCategory(AccountProviders provider) const;

    const BindInfoPtr& Info() const { return bindInfo_; }

private:
    BindInfoPtr bindInfo_;
};

using BindStatusPtr = std::shared_ptr<const BindStatus>;

class BindResult {
public:
    BindResult(bool isGuestToUser, UserProfilePtr profile)
        : IsGuestToUser(isGuestToUser), Profile(std::move(profile)) {}
    const bool IsGuestToUser;  // the account was a guest before this bind
    const UserProfilePtr Profile;
};

// The purpose of a verification code.
enum class SendCodeType : int {
    BindAccount = 1,
    VerifyAccount = 2,
    VerifyCurrentAccount = 3,
    DeleteAccount = 4,
};
// The enumerator's name; another value as its number.
std::string ToString(SendCodeType type);

}  // namespace Quorvel::Sdk::Account
