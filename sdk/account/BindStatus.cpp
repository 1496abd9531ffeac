/*
 * Answers questions about a fetched binding status by provider, and names the purposes of a
 * verification code. The constructor refuses null information, so the queries use it unchecked.
 */
#include "sdk/account/BindStatus.h"

#include <algorithm>
#include <stdexcept>

namespace Quorvel::Sdk::Account {

BindStatus::BindStatus(BindInfoPtr bindInfo) : bindInfo_(std::move(bindInfo)) {
    // Tests the member, because the parameter is already empty after the move.
    if (!bindInfo_)
        throw std::invalid_argument("BindInfo cannot be null (Parameter 'bindInfo')");
}

bool BindStatus::IsBind(AccountProviders bindingType) const {
    if (bindingType == AccountProviders::Unknown)
        throw std::invalid_argument("BindingType cannot be Unknown (Parameter 'bindingType')");
    return bindInfo_->Bounded(static_cast<int>(bindingType));
}

// The result points into the list held by the shared information, so it must not be used after the
// last owner of that information is gone.
const BindStatusItem* BindStatus::GetBindInfoByCategory(AccountProviders provider) const {
    if (provider == AccountProviders::Unknown)
        throw std::invalid_argument("AccountProviders cannot be Unknown (Parameter 'provider')");
    const auto& items = bindInfo_->Items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const BindStatusItem& item) {
        return item.Category == static_cast<int>(provider);
    });
    return it == items.end() ? nullptr : &*it;
}

std::string ToString(SendCodeType type) {
    switch (type) {
        case SendCodeType::BindAccount:
            return "BindAccount";
        case SendCodeType::VerifyAccount:
            return "VerifyAccount";
        case SendCodeType::VerifyCurrentAccount:
            return "VerifyCurrentAccount";
        case SendCodeType::DeleteAccount:
            return "DeleteAccount";
    }
    // Reached by a value cast from outside the enumeration: 9 gives "9".
    return std::to_string(static_cast<int>(type));
}

}  // namespace Quorvel::Sdk::Account
