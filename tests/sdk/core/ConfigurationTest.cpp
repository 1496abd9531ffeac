/*
 * Checks how the SDK's configuration is held, decoded and served to its modules. The plain tests
 * cover the game's own object and the JSON form of the server's settings. The fixture tests wrap
 * the game's object in an InternalConfiguration, change the object afterwards and expect the
 * wrapper to follow. The last one fixes the order of a fetch: store, post the notification, then
 * answer the caller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

// The name decides which entry is replaced; the tag tells two entries of the same name apart.
class NamedConfig final : public IExtraConfig {
public:
    NamedConfig(std::string name, int tag) : name_(std::move(name)), tag(tag) {}
    std::string Name() const override { return name_; }

private:
    std::string name_;

public:
    int tag;
};

TEST(ZeltoConfigurationTest, AddExtraConfigKeepsOneEntryPerNameTheNewestLast) {
    ZeltoConfiguration config("app", ServiceTarget::Overseas);
    EXPECT_EQ(config.Environment, ServiceEnvironment::Release);
    config.AddExtraConfig(std::make_shared<NamedConfig>("WeChat", 1));
    config.AddExtraConfig(std::make_shared<NamedConfig>("Other", 2));
    config.AddExtraConfig(std::make_shared<NamedConfig>("wechat", 3));  // another name: case counts
    // Replaces tag 1 and goes to the end: 1, 2, 3 becomes 2, 3, 4, not 4, 2, 3.
    config.AddExtraConfig(std::make_shared<NamedConfig>("WeChat", 4));

    std::vector<int> tags;
    for (const auto& c : config.ExtraConfigs)
        tags.push_back(static_cast<const NamedConfig&>(*c).tag);
    EXPECT_EQ(tags, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ToString(ServiceTarget::Mainland), "Mainland");
    EXPECT_EQ(ToString(ServiceTarget::Overseas), "Overseas");
    // A value outside the enum is printed as its number.
    EXPECT_EQ(ToString(static_cast<ServiceTarget>(7)), "7");
}

TEST(AppServerConfigTest, NullAndMissingMembersKeepTheirDefaults) {
    // Covers null for a flag and for a list, members left out of an item, and an unknown member
    // ("extra"), which is ignored.
    auto config = DecodeJson<AppServerConfig>(
        R"({"nppa_enable":null,"provide_user_info_enable":true,"app_auth_item":null,
            "app_pay_item":[{"category":3},{"enable":true,"extra":1}]})");
    EXPECT_FALSE(config.EnableNPPA);
    EXPECT_TRUE(config.EnablePrivacyProfile);
    EXPECT_TRUE(config.AuthItems.empty());
    ASSERT_EQ(config.PayItems.size(), 2u);
    EXPECT_EQ(config.PayItems[0].Category, 3);
    EXPECT_FALSE(config.PayItems[0].Enable);
    EXPECT_EQ(config.PayItems[1].Category, 0);
    EXPECT_TRUE(config.PayItems[1].Enable);

    config.AuthItems.push_back({9, true, true});
    // Encoding writes members that hold their defaults too, in a fixed order, so the text can be
    // compared whole.
    EXPECT_EQ(
        EncodeJson(config),
        R"({"nppa_enable":false,"provide_user_info_enable":true,"app_auth_item":[{"category":9,"enable":true,)"
        R"("minigame_union_enable":true}],"app_pay_item":[{"category":3,"enable":false},{"category":0,"enable":true}]})");
}

class InternalConfigurationTest : public testsupport::SdkFixture {};

TEST_F(InternalConfigurationTest, ReadsTheGamesObjectAtEveryAccess) {
    auto base = std::make_shared<ZeltoConfiguration>("app", ServiceTarget::Mainland);
    base->Channel = "official";
    InternalConfiguration configuration(base);
    // Added after the wrapper was built, as is the environment below; a copy taken in the
    // constructor would miss both.
    base->AddExtraConfig(std::make_shared<NamedConfig>("WeChat", 1));
    base->Environment = ServiceEnvironment::Internal;

    EXPECT_EQ(configuration.AppID(), "app");
    EXPECT_EQ(configuration.Channel(), "official");
    EXPECT_EQ(configuration.Environment(), ServiceEnvironment::Internal);
    EXPECT_EQ(configuration.SdkServiceTarget(), ServiceTarget::Mainland);
    auto extras = configuration.ExraConfigs();
    extras.clear();
    // Clearing the list the caller holds must leave the configuration's entry in place.
    EXPECT_EQ(configuration.ExraConfigs().size(), 1u);
    EXPECT_FALSE(configuration.IsUpdated());
    EXPECT_EQ(configuration.ServerConfig(), nullptr);
}

TEST_F(InternalConfigurationTest, InvitationStoresAndPostsADefaultConfigurationBeforeTheCaller) {
    auto base = std::make_shared<ZeltoConfiguration>("app", ServiceTarget::Mainland);
    base->Environment = ServiceEnvironment::Invitation;
    InternalConfiguration configuration(base);
    std::vector<std::string> journal;
    NotificationObserver observer;
    NotificationCenter::Default().AddObserver(
        observer, NotificationSdkKeys::ServerConfigUpdated, [&](const AppServerConfigPtr& c) {
            // "posted" needs IsUpdated() to be true already, so the configuration is stored before
            // observers hear of it; "?" marks a broken order.
            journal.push_back(c && configuration.IsUpdated() ? "posted" : "?");
        });

    configuration.FetchServerConfig(
        ResultCallable<AppServerConfigPtr>([&](const AppServerConfigPtr& c) {
            // Compares pointers: the caller gets the stored object itself.
            journal.push_back(c == configuration.ServerConfig() ? "caller" : "?");
        }));

    // Checked without running a frame, so the answer has to arrive inside FetchServerConfig.
    EXPECT_EQ(journal, (std::vector<std::string>{"posted", "caller"}));
    ASSERT_NE(configuration.ServerConfig(), nullptr);
    EXPECT_TRUE(configuration.ServerConfig()->PayItems.empty());
}

}  // namespace
