// The session manager's state: the sealed session token, the login-success,
// failure, completion, switch and logout sequences, the login options of the
// server configuration and the token refresh (fake HTTP service).
#include "sdk/account/AccountManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/TokenCipher.h"
#include "sdk/account/AccountErrors.h"
#include "sdk/account/AccountService.h"
#include "sdk/account/TokenVault.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/sdk/account/JwtText.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// The same text is the storage key and the slot name handed to the vault, so a value sealed under
// another name does not open here even when it lies under this key.
const std::string kKey = "app-42-Mainland-InnerToken";

// Posts and callables write into one journal, so a test can compare their relative order and not
// just their number.
class AccountSessionTest : public accounttest::AccountFixture {
protected:
    // The watcher is registered before a test adds observers of its own, and the expected journals
    // rely on that: the "post ..." entry comes first and the entries of a later observer follow
    // it.
    void SetUp() override {
        AccountFixture::SetUp();
        SetUpRegisteredNetwork();
        auto& center = Core::NotificationCenter::Default();
        for (const char* name : {AccountManager::kLoginSuccess, AccountManager::kLoginFailure,
                                 "quorvel.sdk.account.logout.message"}) {
            center.AddObserver(watcher_, std::string(name), [this, name] {
                journal_.push_back(std::string("post ") + name);
            });
        }
    }
    std::shared_ptr<Core::IRegisterDataStorage> Storage() {
        return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
            Core::ServiceIdentifier::DataStorage);
    }
    // A manager as at a start of the process.
    AccountManager& Start() {
        // A started manager stays alive until the fixture goes, so a second Start() leaves
        // references to the first one valid. The managers sit on the heap, so growth of the vector
        // does not move them either.
        managers_.push_back(std::make_unique<AccountManager>());
        managers_.back()->Initialize();
        return *managers_.back();
    }
    static InnerTokenPtr Token(const std::string& sub, int category, const std::string& refresh = "r-1") {
        return std::make_shared<InnerToken>(accounttest::JwtFor(sub, category), refresh, 7200);
    }
    // These numbers come back in the extra data of a login: NppaStatus 2 becomes "nppa_status":2
    // and RemainTime 5400 becomes "remain_time":5400. LoginCategory is left unset here on purpose
    // of the test that expects it to be taken from the token.
    static UserProfilePtr Profile(const std::string& id) {
        auto profile = std::make_shared<UserProfile>();
        profile->ID = id;
        profile->NppaStatus = 2;
        profile->IsAdult = true;
        profile->RemainTime = 5400;
        return profile;
    }
    // The token sealed under the key, opened; "" when there is none.
    std::string StoredPlain() {
        const auto text = Storage()->GetText(kKey);
        if (!text)
            return "";
        // The stored text is itself JSON, a quoted string around the sealed value, so it has to be
        // parsed before the vault can open it.
        const auto json = platform::Json::parse(*text);
        EXPECT_TRUE(json.is_string()) << *text;
        EXPECT_TRUE(platform::TokenCipher::IsSealed(json.get<std::string>())) << *text;
        // A value that is present but fails to open gives "(unopened)", which keeps it apart from
        // the "" of an absent one.
        return TokenVault::Instance().Open(json.get<std::string>(), kKey).value_or("(unopened)");
    }
    // Signs in through the reactions as a flow reports them.
    void SignIn(AccountManager& manager, const InnerTokenPtr& token, const UserProfilePtr& profile) {
        // The order matters: start marks the login as running, the inner token comes before the
        // profile that belongs to it, and OnCompleted ends the running state. The access token
        // reuses the inner token's text, which is enough for tests that do not look at it.
        manager.loginService.Observer.OnLoginStart(LoginFlowType::AutoTokenFlow);
        manager.loginService.Observer.OnLoginInnerSuccess(token);
        manager.loginService.Observer.OnLoginUserSuccess(std::make_shared<AccessToken>(token->Value(), 7200),
                                                 profile);
        manager.loginService.Observer.OnCompleted();
    }

    // Members are destroyed in reverse order, so the managers go first, then the watcher, and last
    // the journal that the watcher's handlers write to.
    std::vector<std::string> journal_;
    Core::NotificationObserver watcher_;
    std::vector<std::unique_ptr<AccountManager>> managers_;
};

TEST_F(AccountSessionTest, TheTokenIsStoredSealedAndRestoredWithoutAProfile) {
    auto& first = Start();
    EXPECT_EQ(first.KInnerTokenKey(), kKey);
    EXPECT_FALSE(first.CurrentInnerToken);
    const auto token = Token("u-1", 9);
    SignIn(first, token, Profile("u-1"));
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*token));
    // Opening the value correctly is not enough; the raw token text must also not appear anywhere
    // in what was stored.
    EXPECT_EQ(Storage()->GetText(kKey)->find(token->Value()), std::string::npos);

    // The second manager shares nothing with the first but the storage, so what it holds must have
    // been read back. The profile stays null because the token alone is restored.
    auto& second = Start();
    ASSERT_TRUE(second.CurrentInnerToken);
    EXPECT_EQ(second.CurrentInnerToken->Value(), token->Value());
    EXPECT_EQ(second.CurrentInnerToken->RefreshToken(), "r-1");
    EXPECT_FALSE(second.CurrentUserProfile);
}

TEST_F(AccountSessionTest, APlainTokenIsReadAndSealedAtOnce) {
    const auto token = Token("u-2", 5);
    // This writes the token's JSON object directly, without a seal. StoredPlain() expects a sealed
    // string, so its success below shows that Initialize() rewrote the slot.
    Storage()->SetText(kKey, Core::EncodeJson(*token));
    auto& manager = Start();
    ASSERT_TRUE(manager.CurrentInnerToken);
    EXPECT_EQ(manager.CurrentInnerToken->Value(), token->Value());
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*token)) << "sealed before any login";
}

TEST_F(AccountSessionTest, ASealedValueThatDoesNotOpenIsNoToken) {
    const auto token = Token("u-3", 5);
    // The value is properly sealed but for a different slot name, so it passes as sealed text and
    // fails only on opening.
    const auto other = TokenVault::Instance().Seal(Core::EncodeJson(*token), "another-slot");
    ASSERT_TRUE(other);
    Storage()->Set(kKey, *other);
    auto& manager = Start();
    EXPECT_FALSE(manager.CurrentInnerToken);
    EXPECT_EQ(AccountLinesWith("读取内部令牌失败").size(), 1u);
    // The failure is logged once, and the log must not carry the sealed value along with it.
    for (const auto& line : Logs().Texts()) EXPECT_EQ(line.find(*other), std::string::npos);
}

TEST_F(AccountSessionTest, LoginSuccessRunsInItsOrderWithTheCallableLast) {
    auto& manager = Start();
    const auto token = Token("u-4", 3);
    const auto profile = Profile("u-4");
    Core::NotificationObserver late;
    // This observer looks at the manager from inside the post, so its entries show what is already
    // done at that moment: the token is stored, the record is added and the extra data is filled.
    Core::NotificationCenter::Default().AddObserver(
        late, std::string(AccountManager::kLoginSuccess), [&] {
            journal_.push_back("stored " + std::to_string(!StoredPlain().empty()));
            journal_.push_back("records " +
                               std::to_string(manager.loginRecord.GetLoginRecords().size()));
            journal_.push_back("extra " + manager.ExtraData->dump());
        });
    manager.SetUserLoginCallable(std::make_shared<LoginCallable>(
        [&](AccessTokenPtr t, UserProfileView p) {
            journal_.push_back("callable " + t->Value + " " + p->ID);
        },
        [&](AccountSdkErrorPtr) { journal_.push_back("failure"); }));
    // The pointer is taken before the login to show that the extra data is filled in place; code
    // that kept the pointer earlier sees the new values.
    const auto extra = manager.ExtraData;
    manager.loginService.Observer.OnLoginStart(LoginFlowType::UIFlow);
    manager.loginService.Observer.OnLoginInnerSuccess(token);
    manager.loginService.Observer.OnLoginUserSuccess(std::make_shared<AccessToken>("at", 7200), profile);
    EXPECT_EQ(journal_, (std::vector<std::string>{
                            "post quorvel.sdk.account.login.success.message", "stored 1",
                            "records 1", R"(extra {"adult":true,"nppa_status":2,"remain_time":5400})",
                            "callable at u-4"}));
    // Profile() sets no category, so the 3 can come only from the token, and it is written into
    // the very profile object that was passed in.
    EXPECT_EQ(profile->LoginCategory, 3) << "the token's category";
    EXPECT_EQ(manager.ExtraData, extra) << "the same object";
    // The dump alone would not settle the types for a reader of the object, so the number and the
    // boolean are checked as such.
    EXPECT_TRUE((*extra)["nppa_status"].is_number_integer());
    EXPECT_TRUE((*extra)["adult"].is_boolean());
    // Success does not end the login; the started flag drops with OnCompleted.
    EXPECT_TRUE(manager.IsLoginStarted());
    manager.loginService.Observer.OnCompleted();
    EXPECT_FALSE(manager.IsLoginStarted());
}

TEST_F(AccountSessionTest, AnExpiredTokenOutsideTheApiReopensInsteadOfFailing) {
    struct Case {
        bool isAPI;
        int code;
        bool answered;
    };
    // The code and the origin decide together. A 401 from outside the API gives no callable and no
    // post, the same 401 from the API is reported, and a 500 is reported even from outside the
    // API.
    for (const Case c : {Case{false, 401, false}, Case{true, 401, true}, Case{false, 500, true}}) {
        journal_.clear();
        // A fresh manager is needed per case because the first one is left with its login still
        // started.
        auto& manager = Start();
        int failures = 0;
        int code = 0;
        manager.SetUserLoginCallable(std::make_shared<LoginCallable>(
            nullptr, [&](AccountSdkErrorPtr e) {
                ++failures;
                code = e->Code();
            }));
        manager.loginService.Observer.OnLoginStart(LoginFlowType::UIFlow);
        manager.loginService.Observer.OnLoginUserFailure(c.isAPI, Core::ServiceError(c.code, "x"));
        EXPECT_EQ(failures, c.answered ? 1 : 0) << c.isAPI << c.code;
        // The callable here does not write to the journal, so a single entry means exactly one
        // post for the failure.
        EXPECT_EQ(journal_.size(), c.answered ? 1u : 0u);
        manager.loginService.Observer.OnCompleted();
        EXPECT_EQ(manager.IsLoginStarted(), !c.answered) << "kept for the reopened window";
    }
}

TEST_F(AccountSessionTest, LogoutClearsTheSessionThenPostsAndKeepsTheHistory) {
    auto& manager = Start();
    manager.Logout();
    EXPECT_TRUE(journal_.empty()) << "nothing without a token";
    SignIn(manager, Token("u-5", 9), Profile("u-5"));
    const auto extra = manager.ExtraData;
    // The login has posted its own success message, which would otherwise precede the logout
    // entries.
    journal_.clear();
    Core::NotificationObserver late;
    Core::NotificationCenter::Default().AddObserver(
        late, std::string("quorvel.sdk.account.logout.message"), [&] {
            // Read inside the handler, this shows that the token is gone from memory and storage
            // before the post goes out, so an observer cannot pick up the old session.
            journal_.push_back(std::string("token ") + (manager.CurrentInnerToken ? "held" : "gone"));
            journal_.push_back("stored " + std::to_string(Storage()->HasKey(kKey)));
        });
    manager.Logout();
    EXPECT_EQ(journal_, (std::vector<std::string>{"post quorvel.sdk.account.logout.message",
                                                  "token gone", "stored 0"}));
    EXPECT_FALSE(manager.CurrentUserProfile);
    EXPECT_EQ(manager.ExtraData, extra);
    // The object is emptied, not replaced, so holders of the old pointer see the logout too.
    EXPECT_TRUE(extra->empty());
    EXPECT_EQ(manager.loginRecord.GetLoginRecords().size(), 1u);
    // Logout() ran twice but logged once, as the first call had no token to clear.
    EXPECT_EQ(AccountLinesWith("当前账号已登出").size(), 1u);
}

TEST_F(AccountSessionTest, ASwitchPostsNothingAndKeepsTheExtraData) {
    auto& manager = Start();
    SignIn(manager, Token("u-6", 9), Profile("u-6"));
    const std::string extraBefore = manager.ExtraData->dump();
    journal_.clear();
    const auto other = Token("u-7", 3);
    auto otherProfile = Profile("u-7");
    // The status differs from the 2 of the first profile, so a rewrite of the extra data by the
    // switch would show in the dump.
    otherProfile->NppaStatus = 0;
    manager.loginService.Observer.OnSwitchAccountSuccess(other, std::make_shared<AccessToken>("at", 1),
                                                 otherProfile);
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(manager.ExtraData->dump(), extraBefore);
    EXPECT_EQ(manager.CurrentInnerToken, other);
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*other));
    EXPECT_EQ(manager.GetLocalRecords().size(), 2u);
    // Records are removed by profile ID, and removing the signed-out account leaves the one just
    // switched to.
    manager.RemoveRecord("u-6");
    ASSERT_EQ(manager.GetLocalRecords().size(), 1u);
    EXPECT_EQ(manager.GetLocalRecords()[0]->Profile->ID, "u-7");
}

TEST_F(AccountSessionTest, TheServerConfigurationSetsTheLoginOptions) {
    auto& manager = Start();
    auto config = std::make_shared<Core::AppServerConfig>();
    // The second field switches an item on. Item 3 is off and drops out, which leaves 5, 13 and 99
    // in their given order, hence 13 at index 1. The unknown 99 is kept and logged by its number.
    config->AuthItems = {{5, true, false}, {3, false, false}, {13, true, false}, {99, true, false}};
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::ServerConfigUpdated,
                                             Core::AppServerConfigPtr(config));
    ASSERT_EQ(manager.CurrentLoginOptions.size(), 3u);
    EXPECT_EQ(manager.CurrentLoginOptions[1]->Id(), 13);
    EXPECT_EQ(AccountLinesWith("当前开启了 [Guest, MoblieCarrier, 未知99] 登录渠道").size(), 1u);
    // An empty list clears the options instead of leaving the previous ones in place.
    config->AuthItems = {};
    Core::NotificationCenter::Default().Post(Core::NotificationSdkKeys::ServerConfigUpdated,
                                             Core::AppServerConfigPtr(config));
    EXPECT_TRUE(manager.CurrentLoginOptions.empty());
    EXPECT_EQ(AccountLinesWith("当前开启了 [] 登录渠道").size(), 1u);
}

TEST_F(AccountSessionTest, RefreshWithoutASessionFailsAtOnceAndAnEmptyAnswerKeepsTheToken) {
    auto& manager = Start();
    const std::size_t before = http_->Count();  // the agreement manager's fetch
    int code = 0;
    // The answer is checked right after the call with no response given, so the 401 must be raised
    // before the request would be built.
    manager.RefreshInnerToken(
        Core::ResultCallable<>({}, [&](const Core::ServiceError& e) { code = e.Code(); }));
    EXPECT_EQ(code, 401);
    EXPECT_EQ(http_->Count(), before) << "nothing sent";

    const auto token = Token("u-8", 5, "r-8");
    SignIn(manager, token, Profile("u-8"));
    // An HTTP 200 is not enough for success: a missing and an empty access token both end in -1,
    // and the manager keeps the very same token object.
    for (const char* body : {"{}", R"({"access_token":""})"}) {
        code = 0;
        manager.RefreshInnerToken(
            Core::ResultCallable<>({}, [&](const Core::ServiceError& e) { code = e.Code(); }));
        // The index Count() - 1 addresses the newest request, so each round answers its own
        // refresh.
        http_->Respond(http_->Count() - 1, 200, body);
        EXPECT_EQ(code, -1) << body;
        EXPECT_EQ(manager.CurrentInnerToken, token) << body;
    }
    int successes = 0;
    manager.RefreshInnerToken(Core::ResultCallable<>([&] { ++successes; }));
    // The request wraps the real one, whose body is JSON text inside a string; that is why it is
    // searched as text and not by key.
    const auto envelope = http_->Last().Json();
    EXPECT_NE(envelope["url"].get<std::string>().find("/v1/account/refresh_token"),
              std::string::npos);
    EXPECT_NE(envelope["body"].get<std::string>().find(R"("refresh_token":"r-8")"),
              std::string::npos);
    const auto fresh = Token("u-8", 5, "r-9");
    http_->Respond(http_->Count() - 1, 200, Core::EncodeJson(*fresh));
    EXPECT_EQ(successes, 1);
    // The values are compared, not the pointers, since the new token is decoded from the response.
    // The refresh has to reach memory, the sealed slot and the login record together, or a later
    // start or switch would use the old refresh token.
    EXPECT_EQ(manager.CurrentInnerToken->Value(), fresh->Value());
    EXPECT_EQ(StoredPlain(), Core::EncodeJson(*fresh));
    EXPECT_EQ(manager.GetLocalRecords()[0]->Token->RefreshToken(), "r-9");
}

TEST_F(AccountSessionTest, TheModuleRaisesItsEventsAndAThrowingHandlerStopsTheRest) {
    AccountService service;
    service.Setup();
    EXPECT_EQ(AccountLines().back(), "初始化成功");
    std::vector<std::string> raised;
    auto a = service.OnLoginEvent().Add([&] {
        raised.push_back("a");
        // The exception stops the handlers after it, so "b" is missing from the list, yet it does
        // not reach SignIn, which runs to its end.
        throw std::runtime_error("handler broke");
    });
    auto b = service.OnLoginEvent().Add([&] { raised.push_back("b"); });
    auto c = service.OnLogoutEvent().Add([&] { raised.push_back("logout"); });
    SignIn(service.Manager, Token("u-9", 9), Profile("u-9"));
    EXPECT_EQ(raised, std::vector<std::string>{"a"});
    EXPECT_EQ(service.ExtraData(), service.Manager.ExtraData);
    EXPECT_EQ(service.InnerToken(), service.Manager.CurrentInnerToken);
    service.Logout();
    // The earlier throw leaves the module usable: the logout event still reaches its handler.
    EXPECT_EQ(raised, (std::vector<std::string>{"a", "logout"}));
    EXPECT_FALSE(service.Profile());
}

}  // namespace
