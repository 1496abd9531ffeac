/*
 * Turns decoded account answers into tokens, profiles and enum values for the rest of the account
 * code. Nothing is cached or written back: each result is worked out from the fields as they stand
 * at the call. Absent data shows up as a null token, false, -1 or a fallback enumerator, so
 * callers must test for these.
 */
#include "sdk/account/AccountModels.h"

#include <algorithm>

namespace Quorvel::Sdk::Account {

InnerTokenPtr LoginResult::Token() const {
    if (TokenValue.empty())
        return nullptr;
    // Only the access token decides: an empty refresh token or a zero lifetime still gives a
    // non-null token.
    return std::make_shared<InnerToken>(TokenValue, RefreshToken, ExpiresIn);
}

std::string ToString(VerifyLimitType type) {
    switch (type) {
        case VerifyLimitType::Failed:
            return "Failed";
        case VerifyLimitType::Success:
            return "Success";
        case VerifyLimitType::AllowFailed:
            return "AllowFailed";
        case VerifyLimitType::AccountInCooldownFailed:
            return "AccountInCooldownFailed";
        case VerifyLimitType::RealnameVerifyFailed:
            return "RealnameVerifyFailed";
        case VerifyLimitType::AccountBannedFailed:
            return "AccountBannedFailed";
    }
    // Reached by values outside the enumerators, so 7 gives "7".
    return std::to_string(static_cast<int>(type));
}

VerifyLimitType LoginLimitStatus::Status() const {
    // The enum's fixed int type makes this cast valid for every code; 1000 comes back as
    // AllowFailed, 2005 matches no case and ends as Failed.
    switch (static_cast<VerifyLimitType>(StatusCode)) {
        case VerifyLimitType::Failed:
        case VerifyLimitType::Success:
        case VerifyLimitType::AllowFailed:
        case VerifyLimitType::AccountInCooldownFailed:
        case VerifyLimitType::RealnameVerifyFailed:
        case VerifyLimitType::AccountBannedFailed:
            return static_cast<VerifyLimitType>(StatusCode);
    }
    return VerifyLimitType::Failed;
}

AccessTokenPtr LoginLimitStatus::OAuth2Token() const {
    if (AccessTokenValue.empty())
        return nullptr;
    return std::make_shared<AccessToken>(AccessTokenValue, ExpiresIn);
}

UserProfilePtr LoginLimitStatus::Profile() const {
    auto profile = std::make_shared<UserProfile>();
    profile->ID = ID;
    profile->DispalyName = DispalyName;
    profile->PictureURL = PictureURL;
    profile->StatusMessage = StatusMessage;
    profile->SetIsGuest(IsGuest);
    // Copies the pointer, so a change to the private info through the profile also shows in this
    // answer.
    profile->PrivateInfo = PrivateInfo;
    profile->DeleteFlag = DeleteFlag;
    profile->Deadline = Deadline;
    profile->UnblockedAt = UnblockedAt;
    profile->Account = Account;
    profile->CorrelatedName = CorrelatedName;
    profile->Mainland = Mainland;
    profile->NppaStatus = nppaStatus;
    profile->IsAdult = IsAdult;
    profile->RemainTime = RemainTime;
    return profile;
}

AccountProviders BindStatusItem::Type() const {
    return IsAccountProvider(Category) ? static_cast<AccountProviders>(Category)
                                       : AccountProviders::Unknown;
}

bool BindInfo::Bounded(int bindingType) const {
    // The first match decides: with items (3, unbound) and (3, bound), asking for 3 gives false.
    const auto it = std::find_if(Items.begin(), Items.end(), [&](const BindStatusItem& item) {
        return item.Category == bindingType;
    });
    return it != Items.end() && it->IsBind;
}

int BindInfo::FirstBind() const {
    // IsBind is not consulted, so an unbound first item still yields its category.
    return Items.empty() ? -1 : Items.front().Category;
}

}  // namespace Quorvel::Sdk::Account
