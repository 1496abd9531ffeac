// The payment-method selection page from its shipped resource, through the
// test driver: the remembered pick, the toggles per option, the labels, its
// own buttons (the page goes at the end of the frame), a second Prepare.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/FontMetrics.h"
#include "platform/ui/TypeRegistry.h"
#include "platform/ui/UiDriver.h"
#include "sdk/payments/AndroidBridge.h"
#include "sdk/payments/AndroidBridgeV2.h"
#include "sdk/payments/ui/PaymentSelectUI.h"
#include "sdk/payments/ui/UIPayController.h"
#include "tests/sdk/payments/BridgeFixture.h"

#ifndef QUORVEL_PAYMENTS_UI_ASSETS
#error "QUORVEL_PAYMENTS_UI_ASSETS names the payment module's shipped UI assets folder"
#endif

namespace {

using namespace paytest;
using namespace Quorvel::Sdk::Payments;
using platform::ui::UiDriver;

// Relative path used under both the shipped assets folder and the test's own, so the page loads
// from the copy by the same name.
constexpr const char* kResource = "Resources/ZeltoIAP/PayUIController.json";

// Runs the page against the fake HTTP service. A test calls Start with the pay items the server
// should offer, then Pay, which executes an order and answers the configuration fetch so that the
// page opens. Clicks go through the UI driver, and the outcome is read from the last request, the
// stored pick and the step log.
class PaySelectPageTest : public PaymentFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = PaymentFixture::MakeOptions();
        options.facts.screenWidth = 1920;
        options.facts.screenHeight = 1080;
        return options;
    }
    void SetUp() override {
        PaymentFixture::SetUp();
        // copy_file creates no folders, so the parent has to exist first. Working on a copy lets a
        // test rewrite the resource before the page loads it.
        std::filesystem::create_directories((assetsDir_.Path() / kResource).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QUORVEL_PAYMENTS_UI_ASSETS) / kResource,
                                   assetsDir_.Path() / kResource);
        platform::ui::RegisterUiTypes();
        platform::ui::SetDefaultFontMetrics(nullptr);
        RegisterPaymentUiTypes();
        sdk_ = std::make_unique<testsupport::FakePaySdk>();
        // Stored() and the remembered pick go through this storage service, so it is registered
        // and set up before a page can open.
        Core::ModuleRegister::Service().Register(Core::ZeltoDataStorage::Service());
        Core::ZeltoDataStorage::Service()->Setup();
    }
    void TearDown() override {
        // The page belongs to a singleton that outlives the test. One test ends with the page
        // still open, and without this close it would carry over into the next.
        PaymentSelectUI::Instance().Close();
        PaymentFixture::TearDown();
    }
    // The module on `bridge` (null: the platform's) with these pay items
    // from the server configuration.
    void Start(std::vector<int> items, std::shared_ptr<IBridgeMethods> bridge = nullptr) {
        SetUpPayments(std::move(bridge));
        SignIn("u-1");
        // Only kept here. The items reach the module when Pay answers the configuration fetch with
        // them.
        items_ = std::move(items);
        ZeltoIAP::AddPayObserver(log_.Observer());
    }
    // Pays gem_60; the configuration fetch the payment starts is answered.
    void Pay() {
        // The count before Execute is also the index of the first request that Execute sends.
        const std::size_t before = http_->Count();
        ZeltoIAP::Service().Execute(GemOrder());
        // The count is compared first, so PathOf never reads an exchange that was not made. A
        // payment that starts with some other request, or with none, is left unanswered.
        if (http_->Count() > before && PathOf(before).find("init_info") != std::string::npos)
            Answer(before, PayItemsConfig(items_));
        P().RunFrames(1);
    }
    UIPayController* Page() { return PaymentSelectUI::Instance().Controller(); }
    // Counts root objects in the scene. A closed page still counts until the end of the frame,
    // while IsLoaded() turns false at once.
    std::size_t Pages() { return P().FindRoots(PaymentSelectUI::kObjectName).size(); }
    bool Shown(const char* toggle) {
        auto* o = UiDriver::Find(std::string("PaySelectPage/Panel/") + toggle);
        return o && o->ActiveInHierarchy();
    }
    void Click(const char* path) {
        std::string error;
        // A fatal assertion in a helper leaves only the helper. The test goes on after a failed
        // click, so later checks may fail as a consequence.
        ASSERT_TRUE(UiDriver::Click(std::string("PaySelectPage/Panel/") + path, &error)) << error;
    }
    // No value means the key was never written, which differs from a stored 0 (WeChat) or 1
    // (Alipay).
    std::optional<int> Stored() {
        auto storage = Core::ZeltoDataStorage::Service();
        if (!storage->HasKey(UIPayController::kRecordSelectedKey))
            return std::nullopt;
        return storage->Get<int>(UIPayController::kRecordSelectedKey, -1);
    }
    // The last request's body when it is an order creation.
    std::optional<int> CreatedCategory() {
        // Without a create request at the end, the result is empty and compares unequal to any
        // category, so a commit that sent nothing fails the test instead of reading another body.
        if (http_->Count() == 0 || PathOf(http_->Count() - 1) != "/pay/create_order")
            return std::nullopt;
        return CheckedBody(http_->Count() - 1)["pay_category"].get<int>();
    }

    std::unique_ptr<testsupport::FakePaySdk> sdk_;
    std::vector<int> items_;
    StepLog log_;
};

TEST_F(PaySelectPageTest, FirstUseTurnsWeChatOnAndShowsTheProduct) {
    // Pay item 3 is Alipay and 4 is WeChat. Sandbox is not among the items, so its toggle stays
    // hidden.
    Start({3, 4});
    Pay();
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Pages(), 1u);
    EXPECT_TRUE(Shown("WeChat"));
    EXPECT_TRUE(Shown("Alipay"));
    EXPECT_FALSE(Shown("Sandbox"));
    EXPECT_TRUE(Page()->wechatToggle->IsOn());
    EXPECT_FALSE(Page()->alipayToggle->IsOn());
    EXPECT_EQ(Stored(), 0) << "the turning-on of the creation step is stored";
    // The product's price of 600 is shown divided by 100.
    EXPECT_EQ(Page()->priceText->text, "￥6.00");
    EXPECT_EQ(Page()->productNameText->text, "60 宝石");
    const auto shows = Events("page_show");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].properties["curr_page"], "支付方式选择");
    EXPECT_EQ(Events("charge_start").size(), 1u) << "before the page";
    P().RunFrames(3);
    EXPECT_EQ(Events("page_show").size(), 1u) << "the first frame only";
}

TEST_F(PaySelectPageTest, AlipayIsRememberedAfterAClose) {
    Start({3, 4});
    Pay();
    Click("Alipay");
    EXPECT_TRUE(Page()->alipayToggle->IsOn());
    EXPECT_FALSE(Page()->wechatToggle->IsOn()) << "one exclusive group";
    EXPECT_EQ(Stored(), 1);
    Click("Alipay");
    EXPECT_TRUE(Page()->alipayToggle->IsOn()) << "a click does not turn the group's on toggle off";
    Click("Close");
    // The two spaces are right: the order had no id yet when the user cancelled, and the log
    // prints the empty id between them.
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -2003"}));
    EXPECT_FALSE(PaymentSelectUI::Instance().IsLoaded());
    EXPECT_EQ(Pages(), 1u) << "destroyed at the end of the frame";
    P().RunFrames(1);
    EXPECT_EQ(Pages(), 0u);
    EXPECT_TRUE(HasPayLine("用户取消选择支付方式 UI 交互"));
    EXPECT_FALSE(ZeltoIAP::Bridge().IsPaying());

    // No toggle is clicked on this second page, so category 3 in the request can only come from
    // the pick stored before the close.
    Pay();
    ASSERT_NE(Page(), nullptr);
    EXPECT_TRUE(Page()->alipayToggle->IsOn());
    EXPECT_FALSE(Page()->wechatToggle->IsOn());
    Click("Commit");
    EXPECT_EQ(CreatedCategory(), 3);
    EXPECT_TRUE(HasPayLine("用户选择支付方式 - 支付宝支付"));
}

TEST_F(PaySelectPageTest, AlipayTwiceWithWeChatRememberedPaysWeChat) {
    // Item 3 twice offers Alipay alone. Visibility and the on state are separate: WeChat is on
    // from first use although its toggle is hidden, and the commit follows the on state, giving
    // category 4.
    Start({3, 3});
    Pay();
    ASSERT_NE(Page(), nullptr);
    EXPECT_FALSE(Shown("WeChat"));
    EXPECT_TRUE(Shown("Alipay"));
    EXPECT_TRUE(Page()->wechatToggle->IsOn()) << "hidden, and on";
    Click("Commit");
    EXPECT_EQ(CreatedCategory(), 4);
}

TEST_F(PaySelectPageTest, AfterItsOwnConfirmThePageGoesAtTheFrameEnd) {
    Start({3, 4});
    Pay();
    // Held across the page's end so that its components can still be asked for afterwards.
    const auto root = P().FindRoots(PaymentSelectUI::kObjectName).at(0);
    Click("Commit");
    EXPECT_FALSE(PaymentSelectUI::Instance().IsLoaded());
    EXPECT_EQ(Pages(), 1u) << "still there until the end of the frame";
    EXPECT_EQ(CreatedCategory(), 4);
    P().RunFrames(1);
    EXPECT_EQ(Pages(), 0u);
    EXPECT_EQ(root->GetComponent<UIPayController>(), nullptr) << "its components are gone";
    EXPECT_TRUE(HasPayLine("用户选择支付方式 - 微信支付"));
    // The last exchange is the create request. Its answer supplies the id o-1, and only then do
    // the Create and Paying steps and the SDK call follow.
    Answer(http_->Count() - 1, R"({"ret_code":0,"order_id":"o-1"})");
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Create o-1", "Paying o-1"}));
    EXPECT_EQ(sdk_->CallsOf("ExecutePayment").at(0).type, 4);
}

TEST_F(PaySelectPageTest, WithoutACurrentOrderAndASecondPrepare) {
    Start({3, 4});
    auto& page = PaymentSelectUI::Instance();
    // The page is opened directly on a bridge that has executed no order, so the price and name
    // texts show their fallbacks.
    auto bridge = std::make_shared<AndroidBridgeV2>();
    bridge->UpdatePaymentOptions(PaymentOptions::ToPaymentOptions({{3, true}}));
    page.Open(bridge.get());
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->priceText->text, "0.00");
    EXPECT_EQ(Page()->productNameText->text, "unknown");
    UIPayController* first = Page();

    // Neither opening with another bridge nor a further Prepare replaces the page: the controller,
    // its handler and the single root stay as they were.
    auto other = std::make_shared<AndroidBridgeV2>();
    page.Open(other.get());
    page.Prepare();
    EXPECT_EQ(Page(), first);
    EXPECT_EQ(first->Handler, bridge.get()) << "the open page keeps its handler";
    EXPECT_EQ(Pages(), 1u);
    page.Close();
    P().RunFrames(1);
    EXPECT_EQ(Pages(), 0u);
}

TEST_F(PaySelectPageTest, WithoutTheGroupBothOnPaysWeChat) {
    // Edits the copied resource before Start, so the page is built without the exclusive group.
    // Each toggle's reference to the group goes as well as the group component itself.
    auto resource = platform::OrderedJson::parse(std::ifstream(assetsDir_.Path() / kResource));
    for (auto& node : resource["children"][1]["children"]) {
        for (auto& component : node["components"]) component.erase("group");
    }
    auto& panel = resource["children"][1]["components"];
    // Relies on the group being the last component of this node. If the resource's order changes,
    // this line removes something else.
    panel.erase(panel.end() - 1);  // the ToggleGroup
    // The temporary stream is flushed and closed at the end of the statement, so the whole file is
    // on disk before the page reads it.
    std::ofstream(assetsDir_.Path() / kResource) << resource.dump();
    Start({3, 4});
    Pay();
    // Without a group this turns Alipay on and leaves WeChat on. With both on, the commit picks
    // WeChat.
    Click("Alipay");
    EXPECT_TRUE(Page()->alipayToggle->IsOn());
    EXPECT_TRUE(Page()->wechatToggle->IsOn());
    Click("Commit");
    EXPECT_EQ(CreatedCategory(), 4);
}

TEST_F(PaySelectPageTest, TheFirstGenerationCloseLeavesThePageOpen) {
    Start({3, 4}, std::make_shared<AndroidBridge>());
    Core::AppServerConfig config;
    config.PayItems = {{3, true}, {4, true}};
    // This bridge fetches no configuration when a payment starts, so the items are pushed to it
    // directly, and Execute is called without the Pay helper.
    ZeltoIAP::Bridge().OnServerInfoUpdated(config);
    ZeltoIAP::Service().Execute(GemOrder());
    P().RunFrames(1);
    EXPECT_EQ(http_->Count(), 0u) << "no configuration fetch";
    ASSERT_NE(Page(), nullptr);
    Click("Close");
    EXPECT_EQ(log_.steps, (std::vector<std::string>{"Failed  -2003"}));
    // A deferred destruction would be over after one frame, so the page still being there after
    // two shows that none was requested.
    P().RunFrames(2);
    EXPECT_TRUE(PaymentSelectUI::Instance().IsLoaded());
    EXPECT_EQ(Pages(), 1u);
}

}  // namespace
