/*
 * Maps the server's login categories and the external providers to fresh option objects, and
 * provider values to names. Both From overloads meet in the one taking a number, because a
 * supported provider shares its value with its option's id. A value without an entry still gives
 * an object, an OptionUnknownLogin that carries the number, so callers never receive null.
 */
#include "sdk/account/LoginOptions.h"

#include <algorithm>
#include <iterator>

#include "platform/base/Format.h"

namespace Quorvel::Sdk::Account {

// There is no default case, so a compiler can warn when a new enumerator lacks a name. A number
// cast into the enum leaves the switch and comes back as digits: 5 gives "5".
std::string ToString(AccountProviders provider) {
    switch (provider) {
        case AccountProviders::Unknown:
            return "Unknown";
        case AccountProviders::Facebook:
            return "Facebook";
        case AccountProviders::Twitter:
            return "Twitter";
        case AccountProviders::Google:
            return "Google";
        case AccountProviders::Apple:
            return "Apple";
        case AccountProviders::Email:
            return "Email";
        case AccountProviders::WeChat:
            return "WeChat";
        case AccountProviders::QQ:
            return "QQ";
        case AccountProviders::Phone:
            return "Phone";
        case AccountProviders::TapTap:
            return "TapTap";
        case AccountProviders::MoblieCarrier:
            return "MoblieCarrier";
        case AccountProviders::Douyin:
            return "Douyin";
    }
    return std::to_string(static_cast<int>(provider));
}

bool IsAccountProvider(int value) {
    // Must list the same values as the enum. The gaps are real: 5, 11 and 15 are login categories
    // but not providers, so they give false.
    static constexpr int kValues[] = {-1, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14};
    return std::find(std::begin(kValues), std::end(kValues), value) != std::end(kValues);
}

std::string OptionUnknownLogin::ToString() const {
    return platform::Format("未知{0}", id_);
}

LoginOptionsPtr LoginOptions::From(int loginCategory) {
    switch (loginCategory) {
        case 1:
            return std::make_shared<OptionFacebookLogin>();
        case 2:
            return std::make_shared<OptionTwitterLogin>();
        case 3:
            return std::make_shared<OptionGoogleLogin>();
        case 4:
            return std::make_shared<OptionAppleLogin>();
        case 5:
            return std::make_shared<OptionGuestLogin>();
        case 6:
            return std::make_shared<OptionEmailLogin>();
        case 7:
            return std::make_shared<OptionWeChatLogin>();
        case 8:
            return std::make_shared<OptionQQLogin>();
        case 9:
            return std::make_shared<OptionPhoneLogin>();
        case 10:
            return std::make_shared<OptionTapTapLogin>();
        case 11:
            return std::make_shared<OptionAutoGuestLogin>();
        case 13:
            return std::make_shared<OptionMoblieCarrierLogin>();
        case 14:
            return std::make_shared<OptionDouyinLogin>();
        case 15:
            return std::make_shared<OptionPasswordLogin>();
        // Reached by 0, by negative numbers and by 12, for instance; the id is kept, so From(12)
        // prints as "未知12".
        default:
            return std::make_shared<OptionUnknownLogin>(loginCategory, "");
    }
}

LoginOptionsPtr LoginOptions::From(AccountProviders provider) {
    switch (provider) {
        case AccountProviders::Facebook:
        case AccountProviders::Twitter:
        case AccountProviders::Google:
        case AccountProviders::Apple:
        case AccountProviders::WeChat:
        case AccountProviders::QQ:
        case AccountProviders::TapTap:
        case AccountProviders::MoblieCarrier:
        case AccountProviders::Douyin:
            // The provider's number is its option's id.
            return From(static_cast<int>(provider));
        // Email and Phone land here although From(6) and From(9) would find an option: Email gives
        // an OptionUnknownLogin with id 6, not an OptionEmailLogin.
        default:
            return std::make_shared<OptionUnknownLogin>(static_cast<int>(provider), "");
    }
}

}  // namespace Quorvel::Sdk::Account
