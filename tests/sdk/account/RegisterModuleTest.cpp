/*
 * Exercises two promises kept around the SDK's module registry: registering the account module
 * twice leaves one entry, and the contact-us call posts its notification only once a
 * customer-service module is registered. Both tests work on the registry returned by
 * ModuleRegister::Service(), and the account fixture supplies the log lines they count.
 */
#include "sdk/account/RegisterModuleImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/account/AccountService.h"
#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

class RegisterModuleTest : public accounttest::AccountFixture {};

TEST_F(RegisterModuleTest, TheModuleIsRegisteredOnceUnderItsName) {
    RegisterModuleImpl::PreRegisterModule();
    RegisterModuleImpl::PreRegisterModule();
    auto& registry = Core::ModuleRegister::Service();
    const auto module = registry.Get<Core::IRegisterAccountService>(
        "quorvel.sdk.internal.account.service");
    ASSERT_TRUE(module);
    EXPECT_EQ(module, AccountService::Instance());
    EXPECT_EQ(module->Level(), 110);
    int count = 0;
    // Walks the whole list, because Get hands back a single module and would not show a duplicate
    // entry.
    for (const auto& m : registry.Modules())
        count += m->Identifier() == "quorvel.sdk.internal.account.service";
    EXPECT_EQ(count, 1);
}

// The customer-service module as the registry sees it.
class FakeCustomerService final : public Core::IZeltoModule {
public:
    std::string Identifier() const override { return CustomerService::kCustomerServiceModule; }
    int Level() const override { return 1; }
    void Setup() override {}
};

TEST_F(RegisterModuleTest, ContactUsPostsOnlyWithTheCustomerServiceModule) {
    int posts = 0;
    Core::NotificationObserver observer;
    Core::NotificationCenter::Default().AddObserver(
        observer, std::string(CustomerService::kOpenContactUsNotification), [&] { ++posts; });
    std::vector<bool> results;
    CustomerService::OpenContactUs([&](bool ok) { results.push_back(ok); });
    // A null callable is accepted too: both calls log the missing-module line, hence two lines,
    // but only the first adds a result.
    CustomerService::OpenContactUs(nullptr);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(AccountLinesWith("未接入客服服务 SDK").size(), 2u);
    Core::ModuleRegister::Service().Register(std::make_shared<FakeCustomerService>());
    CustomerService::OpenContactUs([&](bool ok) {
        results.push_back(ok);
        // Runs inside OpenContactUs, so the count of 1 shows that observers are notified before
        // the caller hears true.
        EXPECT_EQ(posts, 1) << "after the post";
    });
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(AccountLinesWith("通知打开联系客服界面").size(), 1u);
}

}  // namespace
