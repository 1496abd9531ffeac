/*
 * Plays several process starts of the agreement manager against a fake HTTP service and real
 * storage keys. Each start reads the stored versions and addresses, then sends one request whose
 * answer is only written to storage. Storage is thus what carries an answer from one manager to
 * the next, which is why the tests build new managers instead of asking the old one again.
 */
#include "sdk/account/AccountAgreementManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

// The tests write and read storage directly under these two keys, so they must match the manager's
// own keys letter for letter; otherwise seeded versions would go unseen.
const std::string kLocalKey = "zeltoaccountsdk.agreement.version.local-app-42";
const std::string kRemoteKey = "zeltoaccountsdk.agreement.version.remote-app-42";

class AccountAgreementManagerTest : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The page addresses are static state shared by the whole process, so they are set again
        // before each test here and do not depend on what another test left behind.
        AgreementPageSettings::Set(AgreementPageAddresses::Under("https://pages.example/acc"));
        SetUpRegisteredNetwork();
    }
    std::shared_ptr<Core::IRegisterDataStorage> Storage() {
        return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
            Core::ServiceIdentifier::DataStorage);
    }
    // A start of the process: a new manager, set up.
    AccountAgreementManager& Start() {
        managers_.push_back(std::make_unique<AccountAgreementManager>());
        managers_.back()->Initialize();
        return *managers_.back();
    }
    // Holds the managers by pointer, so references handed out by Start stay valid when the vector
    // grows; a test can still question the first manager after starting a second.
    std::vector<std::unique_ptr<AccountAgreementManager>> managers_;
};

TEST_F(AccountAgreementManagerTest, AnUpdateIsNeededWhenTheAnnouncedVersionIsNewer) {
    struct Case {
        std::optional<int> local;
        std::optional<int> remote;
        bool needsUpdate;
    };
    // A missing, zero or negative local version behaves like 1: with nothing stored, remote 1
    // needs no update but remote 2 does. A remote version below the local one, as in 3 against 2,
    // is not an update either.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false}, {std::nullopt, 1, false}, {std::nullopt, 2, true},
        {0, 1, false},  {0, 2, true},   {1, 0, false}, {2, 2, false},
        {3, 2, false},  {2, 3, true},   {-5, 1, false},
    };
    for (const auto& c : cases) {
        auto storage = Storage();
        // Both keys go first, because a case without a value must find its key absent, not left
        // over from the previous case.
        storage->DeleteKey(kLocalKey);
        storage->DeleteKey(kRemoteKey);
        if (c.local)
            storage->Set(kLocalKey, *c.local);
        if (c.remote)
            storage->Set(kRemoteKey, *c.remote);
        auto& manager = Start();
        EXPECT_EQ(manager.CheckIsAgreementUpdate(), c.needsUpdate)
            << c.local.value_or(-99) << " / " << c.remote.value_or(-99);
        // Answered with nothing new, so the next case starts from its own values.
        http_->Respond(http_->Count() - 1, 500, R"({"code":500,"message":"x"})");
    }
}

TEST_F(AccountAgreementManagerTest, AServerAnswerTakesEffectAtTheNextStart) {
    auto& first = Start();
    EXPECT_EQ(first.GetTermsOfUseURL(), "https://pages.example/acc/user_agreement.html?v=1");
    ASSERT_EQ(http_->Count(), 1u);
    EXPECT_NE(http_->At(0).envelope.find("/v1/app/account_agreement_info"), std::string::npos);
    http_->Respond(0, 200,
                   R"({"login_version":3,"used_url":"https://new.example/u",)"
                   R"("secret_url":"","child_url":"https://new.example/c"})");
    EXPECT_EQ(first.GetTermsOfUseURL(), "https://pages.example/acc/user_agreement.html?v=1")
        << "nothing changes in memory";
    EXPECT_FALSE(first.CheckIsAgreementUpdate());
    // The answer carried version 3, yet this manager still reports 0, since it read storage before
    // the answer came.
    EXPECT_EQ(first.RemoteVersionCode(), 0);

    auto& second = Start();
    EXPECT_EQ(second.GetTermsOfUseURL(), "https://new.example/u");
    EXPECT_EQ(second.GetPrivacyProtocolURL(), "https://pages.example/acc/privacy_policy.html?v=1")
        << "an empty address falls back to its default";
    EXPECT_EQ(second.GetChildProtocolURL(), "https://new.example/c");
    EXPECT_TRUE(second.CheckIsAgreementUpdate());
    // Marks the announced version as seen: 3 is written under the local key, so this manager and
    // the next start both compare 3 with 3 and find no update.
    second.UpdatedPrivacyStatus();
    EXPECT_FALSE(second.CheckIsAgreementUpdate());
    EXPECT_EQ(Storage()->Get<int>(kLocalKey, 0), 3);
    EXPECT_EQ(AccountLinesWith("LocalVersionCode: 1,RemoteVersionCode: 3").size(), 1u);
    EXPECT_EQ(AccountLinesWith("IsAccountPrivacyUpdated: True, IsNeedUpdate: True").size(), 1u);

    auto& third = Start();
    EXPECT_FALSE(third.CheckIsAgreementUpdate()) << "the seen version is stored";
}

TEST_F(AccountAgreementManagerTest, AFailedFetchChangesNothing) {
    auto& first = Start();
    http_->FailExchange(0, -3, "refused");
    EXPECT_EQ(AccountLinesWith("AccountAgreementManager=>获取服务端账号条款信息失败 - ").size(), 1u);
    // No remote version may be stored after a failure, or the next start would announce an update
    // that no server sent.
    EXPECT_FALSE(Storage()->HasKey(kRemoteKey));
    auto& second = Start();
    EXPECT_EQ(second.GetTermsOfUseURL(), first.GetTermsOfUseURL());
    EXPECT_FALSE(second.CheckIsAgreementUpdate());
}

TEST_F(AccountAgreementManagerTest, ASecondInitializeOnlyLogs) {
    auto& manager = Start();
    manager.Initialize();
    // The count staying at one shows that the repeated call sends no second request.
    EXPECT_EQ(http_->Count(), 1u);
    EXPECT_EQ(AccountLinesWith("初始化本地账号条款").size(), 2u + 5u)
        << "the first start's own lines name it too";
}

TEST(AgreementPageSettingsTest, AddressesAreHttpsOrLoopback) {
    const auto defaults = AgreementPageAddresses::BuildDefaults();
    for (const auto* url : {&defaults.TermsOfUseURL, &defaults.PrivacyProtocolURL,
                            &defaults.ChildProtocolURL}) {
        EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
        EXPECT_NE(url->find(".html?v="), std::string::npos) << *url;
    }
    EXPECT_THROW(AgreementPageSettings::Set(AgreementPageAddresses::Under("http://pages.example")),
                 std::invalid_argument);
    // Plain http passes for the loopback address only, where pages.example was refused above. The
    // trailing slash of the base does not double up in the built address.
    AgreementPageSettings::Set(AgreementPageAddresses::Under("http://127.0.0.1:8080/x/"));
    EXPECT_EQ(AgreementPageSettings::Get().ChildProtocolURL,
              "http://127.0.0.1:8080/x/child_privacy.html?v=1");
}

}  // namespace
