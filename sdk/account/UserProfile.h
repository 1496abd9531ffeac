#pragma once
// The signed-in user as the account services describe it: the profile (also
// the core's IModelProfile view), its private part and the access token
// handed to the game. JSON members are opt-in: a missing or null member
// keeps its initial value, a member of the wrong type fails the decode.
// Texts that the server leaves null read as "".
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/base/Json.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/core/JsonCodec.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class UserPrivateInfo {
public:
    std::string Gender;    // "sex"
    std::string Birthday;  // "birthday"
    // Both set and the gender not "SECRET".
    bool Filled() const;
};

// Members in wire order; LoginCategory and RemainTime start at -1.
class UserProfile final : public Core::IModelProfile {
public:
    std::string ID;             // "user_id"
    std::string DispalyName;    // "display_name"
    std::string PictureURL;     // "picture_url"
    std::string StatusMessage;  // "status_message"
    // IsGuest() below                             // "guest"
    std::shared_ptr<UserPrivateInfo> PrivateInfo;  // "private_info"
    bool DeleteFlag = false;                       // "delete_flag": in the deletion cooling-off
    std::int64_t Deadline = 0;                     // "deadline": end of the cooling-off (Unix s)
    std::int64_t UnblockedAt = 0;                  // "unblocked_at": end of a ban (Unix s)
    std::string Account;                           // "account": phone number or e-mail
    std::string CorrelatedName;                    // "correlated_name": the provider's nickname
    bool Mainland = false;                         // "mainland"
    int LoginCategory = -1;                        // "login_category"
    int NppaStatus = 0;                            // "nppa_status": real-name status
    bool IsAdult = false;                          // "adult"
    std::int64_t RemainTime = -1;                  // "remain_time": a minor's play time left

    bool IsGuest() const override { return isGuest_; }
    void SetIsGuest(bool isGuest) { isGuest_ = isGuest; }
    void UpdateLoginCategory(int category) { LoginCategory = category; }

    // LoginOptions::From(LoginCategory), a new object on every read.
    LoginOptionsPtr LoginOption() const;
    // UnblockedAt as local "yyyy-MM-dd HH:mm:ss"; "" when negative.
    std::string BanDate() const;
    // The local date 16 calendar days before Deadline's, "yyyy-MM-dd"; ""
    // when Deadline is negative.
    std::string StartDate() const;
    // Deadline's local date, "yyyy-MM-dd"; "" when negative.
    std::string DeadlineDate() const;

    std::string UserID() const override { return ID; }
    std::string UserName() const override { return DispalyName; }
    // The option's name; "" for a category outside the table.
    std::string LoginOptionName() const override;

private:
    bool isGuest_ = false;
};

using UserProfilePtr = std::shared_ptr<UserProfile>;

// The token handed to the game.
class AccessToken {
public:
    AccessToken(std::string value, std::int64_t expiresIn)
        : Value(std::move(value)), ExpiresIn(expiresIn) {}
    std::string Value;
    std::int64_t ExpiresIn;
};

using AccessTokenPtr = std::shared_ptr<const AccessToken>;

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const UserPrivateInfo& v) {
    j = J::object();
    j["sex"] = v.Gender;
    j["birthday"] = v.Birthday;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, UserPrivateInfo& v) {
    Core::ReadMember(j, "sex", v.Gender);
    Core::ReadMember(j, "birthday", v.Birthday);
}

template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void to_json(J& j, const UserProfile& v) {
    j = J::object();
    j["user_id"] = v.ID;
    j["display_name"] = v.DispalyName;
    j["picture_url"] = v.PictureURL;
    j["status_message"] = v.StatusMessage;
    j["guest"] = v.IsGuest();
    j["private_info"] = v.PrivateInfo;
    j["delete_flag"] = v.DeleteFlag;
    j["deadline"] = v.Deadline;
    j["unblocked_at"] = v.UnblockedAt;
    j["account"] = v.Account;
    j["correlated_name"] = v.CorrelatedName;
    j["mainland"] = v.Mainland;
    j["login_category"] = v.LoginCategory;
    j["nppa_status"] = v.NppaStatus;
    j["adult"] = v.IsAdult;
    j["remain_time"] = v.RemainTime;
}
template <class J, std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int> = 0>
void from_json(const J& j, UserProfile& v) {
    bool guest = v.IsGuest();
    Core::ReadMember(j, "user_id", v.ID);
    Core::ReadMember(j, "display_name", v.DispalyName);
    Core::ReadMember(j, "picture_url", v.PictureURL);
    Core::ReadMember(j, "status_message", v.StatusMessage);
    Core::ReadMember(j, "guest", guest);
    Core::ReadMember(j, "private_info", v.PrivateInfo);
    Core::ReadMember(j, "delete_flag", v.DeleteFlag);
    Core::ReadMember(j, "deadline", v.Deadline);
    Core::ReadMember(j, "unblocked_at", v.UnblockedAt);
    Core::ReadMember(j, "account", v.Account);
    Core::ReadMember(j, "correlated_name", v.CorrelatedName);
    Core::ReadMember(j, "mainland", v.Mainland);
    Core::ReadMember(j, "login_category", v.LoginCategory);
    Core::ReadMember(j, "nppa_status", v.NppaStatus);
    Core::ReadMember(j, "adult", v.IsAdult);
    Core::ReadMember(j, "remain_time", v.RemainTime);
    v.SetIsGuest(guest);
}

}  // namespace Quorvel::Sdk::Account
