/*
 * Checks the bridge used where no platform-specific one takes over: it can authorise a guest, but
 * answers other login options and providers with error -1. One bridge runs through a table of
 * operations, each reduced to a string for comparison. The same bridge then regenerates its guest
 * id, which must reach the storage and the next authorisation. A second bridge, initialised
 * afterwards, must read that id back. The order matters, since the table expects the device id and
 * an empty storage key.
 */
#include "sdk/account/DefaultBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/sdk/account/AccountFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;
namespace Core = Quorvel::Sdk::Core;

class DefaultBridgeTest : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The base set-up has to run first; the configuration and the platform information must be
        // registered before a test initialises a bridge.
        RegisterConfiguration();
        Core::ModuleRegister::Service().Register(std::make_shared<testsupport::FakePlatformInfo>());
    }
    std::shared_ptr<Core::IRegisterDataStorage> Storage() {
        return Core::ModuleRegister::Service().Get<Core::IRegisterDataStorage>(
            Core::ServiceIdentifier::DataStorage);
    }
};

// What one authorisation answered: the JSON, or "code message".
std::string Answer(const std::function<void(Core::ResultCallable<ProviderAuthorizePtr>)>& ask) {
    // Stays "(none)" if neither callback runs. The callbacks write to this local and it is
    // returned at once, so the bridge has to answer within the call.
    std::string answer = "(none)";
    ask(Core::ResultCallable<ProviderAuthorizePtr>(
        [&](const ProviderAuthorizePtr& p) { answer = p->InfoJsonObject.dump(); },
        [&](const Core::ServiceError& e) {
            answer = std::to_string(e.Code()) + " " + e.Message();
        }));
    return answer;
}

TEST_F(DefaultBridgeTest, OperationsTable) {
    // The storage key the bridge is expected to use for its guest id.
    const std::string key = "app-42-Mainland_GuestId";
    struct Case {
        const char* name;
        std::function<std::string(DefaultBridge&)> run;
        std::string expected;
    };
    // The entries share one bridge and run in order, so none of them may change the guest id.
    const std::vector<Case> cases = {
        {"the guest id starts as the device id",
         [](DefaultBridge& b) { return b.GuestId(); }, "dev-1234"},
        {"guest authorisation",
         [](DefaultBridge& b) {
             return Answer([&](auto c) { b.Authorize(OptionGuestLogin(), std::move(c)); });
         },
         R"({"channel":"pc","guest_id":"dev-1234"})"},
        {"another option",
         [](DefaultBridge& b) {
             return Answer([&](auto c) { b.Authorize(OptionGoogleLogin(), std::move(c)); });
         },
         "-1 当前平台暂不支持此登录"},
        {"the automatic guest option is not the guest option",
         [](DefaultBridge& b) {
             return Answer([&](auto c) { b.Authorize(OptionAutoGuestLogin(), std::move(c)); });
         },
         "-1 当前平台暂不支持此登录"},
        {"a provider, even -1",
         [](DefaultBridge& b) {
             return Answer([&](auto c) { b.Authorize(AccountProviders::Unknown, std::move(c)); });
         },
         "-1 当前平台暂不支持此账号提供商"},
        {"consumer service",
         [](DefaultBridge& b) {
             try {
                 b.OpenConsumerService("https://help.example");
             } catch (const std::logic_error& e) {
                 // The prefix tells an exception from a normal return. Only std::logic_error is
                 // caught, so another type would fail the test.
                 return std::string("threw ") + e.what();
             }
             return std::string("returned");
         },
         "threw 当前平台不支持打开客服服务"},
        {"toast", [](DefaultBridge& b) { return b.Toast("hi"), std::string(); }, ""},
    };
    DefaultBridge bridge;
    bridge.Initialize();
    for (const auto& c : cases) EXPECT_EQ(c.run(bridge), c.expected) << c.name;
    // The unsupported call is logged as well as thrown.
    EXPECT_EQ(AccountLinesWith("当前平台不支持打开客服服务").size(), 1u);
    EXPECT_EQ(AccountLinesWith("Toast: hi").size(), 1u);
    // Must come before the regeneration: using the device id as guest id doesn't write it to the
    // storage.
    EXPECT_FALSE(Storage()->HasKey(key)) << "nothing stored until regenerated";

    bridge.RegenerateGuestId();
    const std::string fresh = bridge.GuestId();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, "dev-1234");
    EXPECT_EQ(Storage()->Get<std::string>(key, ""), fresh);
    // The raw string stops just after the quote that opens the id; the id and the closing quote
    // and brace are added to it.
    EXPECT_EQ(Answer([&](auto c) { bridge.Authorize(OptionGuestLogin(), std::move(c)); }),
              R"({"channel":"pc","guest_id":")" + fresh + "\"}");
    // A fresh object has no id in memory from the first one, so a match can only come through the
    // storage.
    DefaultBridge later;
    later.Initialize();
    EXPECT_EQ(later.GuestId(), fresh) << "read back from the storage";
}

}  // namespace
