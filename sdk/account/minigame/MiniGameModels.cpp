/*
 * Turns the limit check's answer into a status to branch on and into the objects the game
 * receives, and converts service errors to the client's own type.
 */
#include "sdk/account/minigame/MiniGameModels.h"

#include "sdk/account/minigame/MiniGameLogger.h"

namespace Quorvel::Sdk::Account {
// Pairs with the extern template declaration in MiniGameLogger.h; this must stay the single
// instantiation, or linking can fail.
template class TaggedLogger<MiniGame::LogManager>;
}  // namespace Quorvel::Sdk::Account

namespace Quorvel::Sdk::MiniGame {

VerifyLimitType LoginInfoModel::StatusLimit() const {
    switch (static_cast<VerifyLimitType>(StatusCode)) {
        case VerifyLimitType::Failed:
        case VerifyLimitType::Success:
        case VerifyLimitType::IPAllowLimited:
        case VerifyLimitType::WhitelistLimited:
        case VerifyLimitType::InBanned:
        case VerifyLimitType::InFreezeTimeLimited:
            return static_cast<VerifyLimitType>(StatusCode);
    }
    // For example, 2006 gives WhitelistLimited and 3000 gives Failed. A new enum value needs its
    // own case above, or it ends here too.
    return VerifyLimitType::Failed;
}

UserProfilePtr LoginInfoModel::Profile() const {
    auto profile = std::make_shared<UserProfile>();
    profile->UnionID = UnionID;
    profile->OpenID = OpenID;
    profile->UID = UID;
    profile->DispalyName = DispalyName;
    return profile;
}

AccessTokenPtr LoginInfoModel::OAuth2Token() const {
    return std::make_shared<const AccessToken>(AccessTokenValue, ExpiresIn);
}

AccountErrorPtr AccountErrorExtensions::ToAccountError(const Core::ServiceError& error) {
    auto converted = std::make_shared<AccountError>(error.Code(), error.Message());
    // Set while the object is still mutable, since callers receive it as const.
    converted->SetTraceID(error.TraceID());
    return converted;
}

AccountErrorPtr AccountErrorExtensions::ToAccountError(const Core::ServiceError* error) {
    return error ? ToAccountError(*error) : nullptr;
}

}  // namespace Quorvel::Sdk::MiniGame
