/*
 * Decodes server JSON into the account models and checks what they derive from it: tokens,
 * profiles, bind states, login options and local dates. A null member counts like a missing one
 * and keeps the model's initial value, while a wrong type fails the whole decode. Derived tokens
 * and profiles are new objects on each read, though a profile shares its private info with the
 * status it came from. The last tests cover logout order and the automatic guest setting. Tests
 * that touch the time zone restore it afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "sdk/account/AccountModels.h"
#include "sdk/account/AccountSettings.h"
#include "sdk/account/BindStatus.h"
#include "sdk/account/LoginOptions.h"
#include "sdk/account/LogoutService.h"
#include "sdk/core/NotificationCenter.h"

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::DecodeJson;

template <class T>
T Decode(const std::string& text) {
    // Lets the exceptions of DecodeJson through unchanged, which the tests for wrong types rely
    // on.
    return DecodeJson<T>(text);
}

TEST(AccountModelsTest, LimitStatusMapsOnlyEnumValues) {
    // Codes outside the enum fall back to Failed, even 1001 right beside the valid 1000. Status
    // alone therefore cannot tell an unknown code from a real 0; the raw code has to be read for
    // that.
    const std::vector<std::pair<int, VerifyLimitType>> cases = {
        {0, VerifyLimitType::Failed},
        {1, VerifyLimitType::Success},
        {1000, VerifyLimitType::AllowFailed},
        {2002, VerifyLimitType::AccountInCooldownFailed},
        {2003, VerifyLimitType::RealnameVerifyFailed},
        {2004, VerifyLimitType::AccountBannedFailed},
        {5, VerifyLimitType::Failed},
        {-1, VerifyLimitType::Failed},
        {1001, VerifyLimitType::Failed},
    };
    for (const auto& [code, type] : cases) {
        const auto status =
            Decode<LoginLimitStatus>(R"({"ret_code":)" + std::to_string(code) + "}");
        EXPECT_EQ(status.Status(), type) << code;
    }
}

TEST(AccountModelsTest, LimitStatusTokenAndProfileAreNewObjectsOfItsMembers) {
    const auto status = Decode<LoginLimitStatus>(
        R"({"ret_code":1,"oauth_access_token":"acc","expires_in":9007199254740993,)"
        R"("user_id":"u-1","display_name":"Ann","picture_url":"p","status_message":"s",)"
        R"("guest":true,"private_info":{"sex":"F","birthday":"2000-01-01"},"delete_flag":true,)"
        R"("deadline":1700000000,"unblocked_at":-1,"account":"a@b.c","correlated_name":"nick",)"
        R"("mainland":true,"nppa_status":2,"adult":true,"remain_time":5400000000,"extra":1})");
    const auto token = status.OAuth2Token();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, "acc");
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour through
    // floating point would yield a value ending in 992.
    EXPECT_EQ(token->ExpiresIn, 9007199254740993LL);
    EXPECT_NE(status.OAuth2Token().get(), token.get());

    const auto profile = status.Profile();
    EXPECT_EQ(profile->ID, "u-1");
    EXPECT_EQ(profile->DispalyName, "Ann");
    EXPECT_EQ(profile->PictureURL, "p");
    EXPECT_EQ(profile->StatusMessage, "s");
    EXPECT_TRUE(profile->IsGuest());
    // The private info is not copied: a change made through the profile is also seen through the
    // status, unlike changes to the profile's own members.
    EXPECT_EQ(profile->PrivateInfo.get(), status.PrivateInfo.get()) << "the same object";
    EXPECT_TRUE(profile->DeleteFlag);
    EXPECT_EQ(profile->Deadline, 1700000000);
    EXPECT_EQ(profile->UnblockedAt, -1);
    EXPECT_EQ(profile->Account, "a@b.c");
    EXPECT_EQ(profile->CorrelatedName, "nick");
    EXPECT_TRUE(profile->Mainland);
    EXPECT_EQ(profile->NppaStatus, 2);
    EXPECT_TRUE(profile->IsAdult);
    // 5400000000 does not fit into 32 bits, so this also guards the width of the member on both
    // sides.
    EXPECT_EQ(profile->RemainTime, 5400000000LL);
    // The status has no login category to copy, so the profile keeps its initial -1 until someone
    // sets it.
    EXPECT_EQ(profile->LoginCategory, -1);
    EXPECT_NE(status.Profile().get(), profile.get());

    // Without oauth_access_token: no token, the profile is still built.
    const auto bare = Decode<LoginLimitStatus>(R"({"ret_code":1000})");
    EXPECT_FALSE(bare.OAuth2Token());
    // An empty token text counts the same as a missing one.
    EXPECT_FALSE(Decode<LoginLimitStatus>(R"({"oauth_access_token":""})").OAuth2Token());
    EXPECT_EQ(bare.Profile()->ID, "");
    EXPECT_FALSE(bare.Profile()->PrivateInfo);
    // A profile decoded on its own starts at -1 instead. Here the status's 0 is copied over that
    // value, so the two ways of getting a profile differ for a missing remain_time.
    EXPECT_EQ(bare.Profile()->RemainTime, 0) << "the status's initial value";
}

TEST(AccountModelsTest, LimitStatusWritesItsMembersInWireOrder) {
    // The two members are given in reverse order and the others are left out, so the expected list
    // shows that neither the input's order nor its gaps affect what is written.
    const auto status = Decode<LoginLimitStatus>(R"({"remain_time":3,"ret_code":1})");
    std::vector<std::string> keys;
    // Ordered JSON is required here, since the default JSON type sorts its keys and would hide the
    // order in which they were written.
    const platform::OrderedJson json = status;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "ret_code", "ret_message", "oauth_access_token", "expires_in", "user_id",
                        "display_name", "picture_url", "status_message", "guest", "private_info",
                        "delete_flag", "deadline", "unblocked_at", "account", "correlated_name",
                        "mainland", "nppa_status", "adult", "remain_time"}));
}

TEST(AccountModelsTest, NullMembersKeepInitialValuesAndWrongTypesFailTheDecode) {
    const auto result = Decode<LoginResult>(
        R"({"access_token":null,"refresh_token":"r","expires_in":null,"bind_account":true})");
    EXPECT_EQ(result.TokenValue, "");
    EXPECT_EQ(result.ExpiresIn, 0);
    EXPECT_TRUE(result.IsNeedBind);
    // A refresh token alone is not enough to build a token.
    EXPECT_FALSE(result.Token()) << "no token without an access value";

    const auto carrier = Decode<MoblieCarrierAuthResult>(R"({"code":"600000","msg":null})");
    // The null message leaves the initial text in place, so a reader still has something to show.
    EXPECT_EQ(carrier.ResultMsg, "未知错误");

    // Each text has one fault: a number as text, a text as boolean, a text as object, a text as
    // number, and an array in place of the whole object.
    const std::vector<std::string> wrong = {R"({"ret_code":"1"})", R"({"guest":"yes"})",
                                            R"({"private_info":"x"})", R"({"expires_in":"long"})",
                                            R"([1])"};
    for (const auto& text : wrong) EXPECT_ANY_THROW(Decode<LoginLimitStatus>(text)) << text;
    EXPECT_ANY_THROW(Decode<LoginResult>(R"({"access_token":5})"));
    // An object where a list belongs fails, whereas null for the same key decodes to an empty
    // list, as the bind test below shows.
    EXPECT_ANY_THROW(Decode<BindInfo>(R"({"oauth_items":{}})"));
}

TEST(AccountModelsTest, LoginResultTokenIsNewOnEveryRead) {
    const auto result = Decode<LoginResult>(
        R"({"access_token":"a.b.c","refresh_token":"r","expires_in":9007199254740993,"is_register":true,"bind_account_code":"bc"})");
    // The handle is kept so that its address can be compared with that of a second read while both
    // objects exist.
    const auto token = result.Token();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value(), "a.b.c");
    EXPECT_EQ(token->RefreshValue(), "r");
    EXPECT_EQ(token->ExpiresIn(), 9007199254740993LL);
    EXPECT_NE(result.Token().get(), token.get());
    EXPECT_TRUE(result.NewUser);
    EXPECT_EQ(result.BindCode, "bc");
}

TEST(AccountModelsTest, BindInfoAnswersFromTheFirstItemOfACategory) {
    EXPECT_TRUE(BindInfo().Items.empty());
    // Without items the answer is -1, not an exception.
    EXPECT_EQ(BindInfo().FirstBind(), -1);
    const auto info = Decode<BindInfo>(
        R"({"oauth_items":[{"id":"b1","category":7,"bind":false,"nickname":"w"},)"
        R"({"id":"b2","category":7,"bind":true},{"id":"b3","category":3,"bind":true},)"
        R"({"id":"b4","category":12,"bind":true}]})");
    EXPECT_EQ(info.FirstBind(), 7);
    // Item b1 has category 7 and is not bound, and the search ends there; b2 of the same category
    // is bound but never consulted. The order of the server's list therefore matters.
    EXPECT_FALSE(info.Bounded(7)) << "the first WeChat item decides";
    EXPECT_TRUE(info.Bounded(3));
    EXPECT_FALSE(info.Bounded(1));
    EXPECT_EQ(info.Items[0].Type(), AccountProviders::WeChat);
    // Category 12 has no provider and maps to Unknown, although the item itself is bound.
    EXPECT_EQ(info.Items[3].Type(), AccountProviders::Unknown);
    EXPECT_EQ(info.Items[0].NickName, "w");
    EXPECT_TRUE(Decode<BindInfo>(R"({"oauth_items":null})").Items.empty());

    // The status is built on a copy of the decoded info and answers by provider where BindInfo
    // answers by category number: WeChat stands for 7 and Google for 3.
    const BindStatus status(std::make_shared<BindInfo>(info));
    EXPECT_FALSE(status.IsBind(AccountProviders::WeChat));
    EXPECT_TRUE(status.IsBind(AccountProviders::Google));
    ASSERT_TRUE(status.GetBindInfoByCategory(AccountProviders::WeChat));
    EXPECT_EQ(status.GetBindInfoByCategory(AccountProviders::WeChat)->ID, "b1");
    // A known provider without an item gives a null pointer, so callers must check before they
    // read from it.
    EXPECT_EQ(status.GetBindInfoByCategory(AccountProviders::QQ), nullptr);
    // Unknown is refused with an exception, unlike a provider that merely has no item. Passing on
    // the type of item b4, which is Unknown, would therefore throw.
    EXPECT_THROW(status.IsBind(AccountProviders::Unknown), std::invalid_argument);
    EXPECT_THROW(status.GetBindInfoByCategory(AccountProviders::Unknown), std::invalid_argument);
    // The info handle is checked at construction, so a status cannot exist without one.
    EXPECT_THROW(BindStatus(nullptr), std::invalid_argument);
}

TEST(AccountModelsTest, SmallModelsAndCarrierExtraData) {
    EXPECT_EQ(Decode<DeleteAccountResult>(R"({"deadline":9007199254740993})").DeadLineTime,
              9007199254740993LL);
    EXPECT_EQ(Decode<UrlModel>(R"({"url":"https://h/x"})").Url, "https://h/x");
    const AccountAgreementModel agreement;
    EXPECT_EQ(agreement.TermsUseURL, "");
    const auto decoded = Decode<AccountAgreementModel>(
        R"({"login_version":3,"used_url":"u","secret_url":"s","child_url":"c"})");
    // The wire names differ from the member names, so each one is checked with its own letter; a
    // swap of two addresses would show at once.
    EXPECT_EQ(decoded.Version, 3);
    EXPECT_EQ(decoded.TermsUseURL, "u");
    EXPECT_EQ(decoded.PrivacyProtocolURL, "s");
    EXPECT_EQ(decoded.ChildProtocolURL, "c");

    const MoblieCarrierAuthResult empty;
    EXPECT_EQ(empty.ResultMsg, "未知错误");
    // Starts as an empty object and not as JSON null, so keys can be looked up before anything was
    // decoded.
    EXPECT_TRUE(empty.ExtraData.is_object() && empty.ExtraData.empty());
    const std::string text =
        R"({"code":"600000","token":"t","vendor":"cm","n":1,"nested":{"a":[1]}})";
    // The keys code and token go to their own members and the remaining three are gathered here
    // with their nesting intact. Both sides are unordered JSON, so this comparison says nothing
    // about order.
    EXPECT_EQ(platform::Json(Decode<MoblieCarrierAuthResult>(text).ExtraData),
              platform::Json::parse(R"({"vendor":"cm","n":1,"nested":{"a":[1]}})"));
    // Read from ordered JSON, the extra keys keep their order.
    const auto carrier = platform::OrderedJson::parse(text).get<MoblieCarrierAuthResult>();
    EXPECT_EQ(carrier.ResultCode, "600000");
    EXPECT_EQ(carrier.Token, "t");
    EXPECT_EQ(carrier.ResultMsg, "未知错误");
    // Comparing the dumped text does check the order: vendor, n, nested, as in the input. Sorted
    // keys would begin with n.
    EXPECT_EQ(carrier.ExtraData.dump(), R"({"vendor":"cm","n":1,"nested":{"a":[1]}})");
}

struct OptionRow {
    int id;
    const char* name;
    AccountProviders provider;
};

TEST(LoginOptionsTest, TheTableFromCategories) {
    // The ids have a gap at 12, which is tested as unknown further down. Several rows, such as 5
    // and 9, are known options without an external provider, so an Unknown provider does not mean
    // an unknown option.
    const std::vector<OptionRow> rows = {
        {1, "Facebook", AccountProviders::Facebook},
        {2, "Twitter", AccountProviders::Twitter},
        {3, "Google", AccountProviders::Google},
        {4, "Apple", AccountProviders::Apple},
        {5, "Guest", AccountProviders::Unknown},
        {6, "Email", AccountProviders::Unknown},
        {7, "WeChat", AccountProviders::WeChat},
        {8, "QQ", AccountProviders::QQ},
        {9, "Phone", AccountProviders::Unknown},
        {10, "TapTap", AccountProviders::TapTap},
        {11, "AutoGuest", AccountProviders::Unknown},
        {13, "MoblieCarrier", AccountProviders::MoblieCarrier},
        {14, "抖音", AccountProviders::Douyin},
        {15, "密码登录", AccountProviders::Unknown},
    };
    for (const auto& row : rows) {
        const auto option = LoginOptions::From(row.id);
        EXPECT_EQ(option->Id(), row.id);
        EXPECT_EQ(option->Name(), row.name);
        EXPECT_EQ(option->ToString(), row.name);
        EXPECT_EQ(option->GetProvider(), row.provider) << row.id;
        // The class is what separates known from unknown options here, because the provider is
        // Unknown for some of both.
        EXPECT_EQ(dynamic_cast<const OptionUnknownLogin*>(option.get()), nullptr) << row.id;
        EXPECT_NE(LoginOptions::From(row.id).get(), option.get()) << "fresh on every call";
    }
    // Covers the gap in the table, the values just below and just above its range, and one far
    // outside.
    for (const int id : {12, 0, -1, 16, 99}) {
        const auto option = LoginOptions::From(id);
        EXPECT_NE(dynamic_cast<const OptionUnknownLogin*>(option.get()), nullptr) << id;
        EXPECT_EQ(option->Id(), id);
        EXPECT_EQ(option->Name(), "");
        // The name stays empty while ToString still shows the number, so an unknown option remains
        // recognisable in text output.
        EXPECT_EQ(option->ToString(), "未知" + std::to_string(id));
        EXPECT_EQ(option->GetProvider(), AccountProviders::Unknown);
    }
    EXPECT_EQ(OptionUnknownLogin().Id(), -1);
    // ToString is built from the id and ignores the name passed in.
    EXPECT_EQ(OptionUnknownLogin(3, "x").ToString(), "未知3");
}

TEST(LoginOptionsTest, FromProvidersAndEquality) {
    EXPECT_EQ(typeid(*LoginOptions::From(AccountProviders::WeChat)), typeid(OptionWeChatLogin));
    EXPECT_EQ(typeid(*LoginOptions::From(AccountProviders::Douyin)), typeid(OptionDouyinLogin));
    EXPECT_EQ(typeid(*LoginOptions::From(AccountProviders::MoblieCarrier)),
              typeid(OptionMoblieCarrierLogin));
    // E-mail and phone are no external providers: unknown options, equal by id.
    const auto email = LoginOptions::From(AccountProviders::Email);
    // The same id 6 gives two classes: looked up by number it is the named Email option, looked up
    // by provider it is an unknown one without a name. Equals compares ids, so the two match in
    // both directions.
    EXPECT_EQ(typeid(*email), typeid(OptionUnknownLogin));
    EXPECT_EQ(email->Id(), 6);
    EXPECT_EQ(email->Name(), "");
    EXPECT_TRUE(email->Equals(LoginOptions::From(6).get()));
    EXPECT_TRUE(LoginOptions::From(6)->Equals(email.get()));
    EXPECT_EQ(typeid(*LoginOptions::From(AccountProviders::Phone)), typeid(OptionUnknownLogin));
    EXPECT_EQ(LoginOptions::From(AccountProviders::Unknown)->Id(), -1);
    // A number without an enumerator is kept as the id and does not collapse to -1 as Unknown
    // does.
    EXPECT_EQ(LoginOptions::From(static_cast<AccountProviders>(12))->Id(), 12);

    const OptionWeChatLogin a;
    const OptionWeChatLogin b;
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_TRUE(a.Equals(7));
    EXPECT_FALSE(a.Equals(8));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_EQ(ToString(AccountProviders::MoblieCarrier), "MoblieCarrier");
    // A value with no enumerator is written as its number.
    EXPECT_EQ(ToString(static_cast<AccountProviders>(5)), "5");
}

// Dates of the profile in a fixed zone.
class ProfileDatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("TZ");
        // The text is copied at once, because setenv may invalidate the pointer that getenv
        // returned. The optional keeps an unset variable apart from an empty one, so that TearDown
        // can restore either state.
        oldTz_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", "Asia/Shanghai", 1);
        // The C library takes up the changed variable through tzset; without the call the date
        // functions may go on using the old zone.
        tzset();
    }
    void TearDown() override {
        if (oldTz_) {
            setenv("TZ", oldTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Needed after restoring as well, or later tests in this process could still run in the
        // Shanghai zone.
        tzset();
    }
    std::optional<std::string> oldTz_;
};

TEST_F(ProfileDatesTest, BanDeadlineAndStartDatesInLocalTime) {
    struct Case {
        std::int64_t unixSeconds;
        const char* ban;
        const char* deadline;
        const char* start;
    };
    // The start date lies 16 days before the given day: 15 November goes back to 30 October, and 1
    // March 2024 to 14 February because that February has 29 days. Zero is a real date, while -1
    // yields empty texts. The third moment is still 29 February in UTC, so a missing zone
    // conversion would show.
    const std::vector<Case> cases = {
        // 2023-11-15 06:13:20 in UTC+8.
        {1700000000, "2023-11-15 06:13:20", "2023-11-15", "2023-10-30"},
        // 0: the epoch's local date (UTC+8: 08:00 on 1 January 1970).
        {0, "1970-01-01 08:00:00", "1970-01-01", "1969-12-16"},
        // 1 March 2024, across a leap February.
        {1709222400, "2024-03-01 00:00:00", "2024-03-01", "2024-02-14"},
        {-1, "", "", ""},
    };
    for (const auto& c : cases) {
        UserProfile profile;
        profile.UnblockedAt = c.unixSeconds;
        profile.Deadline = c.unixSeconds;
        EXPECT_EQ(profile.BanDate(), c.ban) << c.unixSeconds;
        EXPECT_EQ(profile.DeadlineDate(), c.deadline) << c.unixSeconds;
        EXPECT_EQ(profile.StartDate(), c.start) << c.unixSeconds;
    }
}

TEST(UserProfileTest, DecodedProfileStartsAtItsInitialValues) {
    const auto profile = Decode<UserProfile>(R"({"user_id":"u","private_info":null})");
    EXPECT_EQ(profile.LoginCategory, -1);
    // This initial -1 differs from the 0 that a profile built from a LoginLimitStatus gets when
    // the server sends no remaining time.
    EXPECT_EQ(profile.RemainTime, -1);
    EXPECT_EQ(profile.Deadline, 0);
    EXPECT_FALSE(profile.PrivateInfo);
    EXPECT_EQ(profile.UserID(), "u");
    // The initial category -1 leads to an option without a name, so the result is empty and not an
    // error.
    EXPECT_EQ(profile.LoginOptionName(), "");

    UserProfile p12;
    p12.UpdateLoginCategory(12);
    EXPECT_EQ(typeid(*p12.LoginOption()), typeid(OptionUnknownLogin));
    EXPECT_EQ(p12.LoginOptionName(), "");
    // A later update replaces the category, and the option name follows it from empty to the name
    // of option 14.
    p12.UpdateLoginCategory(14);
    EXPECT_EQ(p12.LoginOptionName(), "抖音");

    // Written and read back: every member survives.
    UserProfile full = Decode<UserProfile>(
        R"({"user_id":"u","display_name":"d","picture_url":"p","status_message":"s","guest":true,)"
        R"("private_info":{"sex":"M","birthday":"b"},"delete_flag":true,"deadline":9007199254740993,)"
        R"("unblocked_at":2,"account":"a","correlated_name":"c","mainland":true,"login_category":7,)"
        R"("nppa_status":1,"adult":true,"remain_time":9007199254740993})");
    // Ordered JSON keeps the members in the order they are written, which lets the whole text be
    // compared. The two values of 2^53 + 1 would come back altered if either direction used a
    // double.
    const platform::OrderedJson written = full;
    EXPECT_EQ(written.dump(),
              R"({"user_id":"u","display_name":"d","picture_url":"p","status_message":"s",)"
              R"("guest":true,"private_info":{"sex":"M","birthday":"b"},"delete_flag":true,)"
              R"("deadline":9007199254740993,"unblocked_at":2,"account":"a","correlated_name":"c",)"
              R"("mainland":true,"login_category":7,"nppa_status":1,"adult":true,)"
              R"("remain_time":9007199254740993})");
}

TEST(UserProfileTest, PrivateInfoFilled) {
    struct Case {
        const char* gender;
        const char* birthday;
        bool filled;
    };
    // Both texts must be present, and the gender must not be exactly "SECRET". The comparison is
    // case-sensitive: "secret" in lower case counts as filled.
    for (const Case& c :
         {Case{"F", "2000-01-01", true}, Case{"SECRET", "2000-01-01", false}, Case{"M", "", false},
          Case{"", "2000-01-01", false}, Case{"secret", "2000-01-01", true}}) {
        UserPrivateInfo info;
        info.Gender = c.gender;
        info.Birthday = c.birthday;
        EXPECT_EQ(info.Filled(), c.filled) << c.gender << "/" << c.birthday;
    }
}

TEST(LogoutServiceTest, ObserverActionFirstThenTheNotification) {
    using Quorvel::Sdk::Core::NotificationCenter;
    // Declared before the observer and the service, so it outlives both; their actions hold a
    // reference to it.
    std::vector<std::string> order;
    Quorvel::Sdk::Core::NotificationObserver observer;
    NotificationCenter::Default().AddObserver(observer, LogoutService::NotificationLogoutKey,
                                              [&] { order.push_back("notification"); });
    LogoutService service;
    service.Initialize();
    service.Execute();
    EXPECT_EQ(order, std::vector<std::string>{"notification"}) << "posted without an action";
    service.Observer.OnLogoutCompleted = [&] { order.push_back("clean-up"); };
    service.Execute();
    // The first entry stems from the earlier Execute. The second run adds the clean-up before the
    // notification, so receivers of the notification find the clean-up already done.
    EXPECT_EQ(order, (std::vector<std::string>{"notification", "clean-up", "notification"}));
    EXPECT_EQ(LogoutService::NotificationLogoutKey.Identifier,
              "quorvel.sdk.account.logout.message");
}

TEST(AccountSettingsTest, AutoGuestFollowsTheServerUntilDisabled) {
    using Quorvel::Sdk::Core::AppAuthItem;
    using Quorvel::Sdk::Core::AppServerConfig;
    auto config = [](std::vector<AppAuthItem> items) {
        AppServerConfig c;
        c.AuthItems = std::move(items);
        return c;
    };
    // A local object is used instead of the shared Instance, because DisableAutoGuest cannot be
    // undone by an update and would otherwise carry over into other tests.
    AccountSettings settings;
    EXPECT_EQ(settings.AccountRecordCount(), 10);
    EXPECT_EQ(settings.InputAccountRecordCount(), 10);
    EXPECT_FALSE(settings.AutoGuestEnabled());
    const auto on = config({{5, true, false}, {11, true, false}});
    settings.Update(&on);
    EXPECT_TRUE(settings.AutoGuestEnabled());
    const auto disabledItem = config({{11, false, false}});
    settings.Update(&disabledItem);
    EXPECT_FALSE(settings.AutoGuestEnabled()) << "an item with enable false does not count";
    // Switched on again first, so that the false after the null configuration comes from that
    // update and not from the one before.
    settings.Update(&on);
    settings.Update(nullptr);
    EXPECT_FALSE(settings.AutoGuestEnabled());
    settings.Update(&on);
    settings.DisableAutoGuest();
    EXPECT_FALSE(settings.AutoGuestEnabled());
    // The same configuration enabled it above, but after DisableAutoGuest the server's value no
    // longer counts.
    settings.Update(&on);
    EXPECT_FALSE(settings.AutoGuestEnabled()) << "disabled for good";
    EXPECT_EQ(&AccountSettings::Instance(), &AccountSettings::Instance());
}

}  // namespace
