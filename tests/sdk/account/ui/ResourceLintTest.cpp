// Every shipped UI resource instantiates, with the view its code expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/UIResource.h"
#include "sdk/account/ui/AdditionalInfoView.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/LimitPages.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/LoginUI.h"
#include "sdk/account/ui/SDKUIBindView.h"
#include "sdk/account/ui/SDKUINewBindPhoneView.h"
#include "sdk/account/ui/SDKUINewPhoneView.h"
#include "sdk/account/ui/SDKUIEmailOrPhonePwdView.h"
#include "sdk/account/ui/SDKUILoginController.h"
#include "sdk/account/ui/SDKUILoginSelectView.h"
#include "sdk/account/ui/SDKUIRegisterAndRetrieveView.h"
#include "sdk/account/ui/SDKUIToast.h"
#include "sdk/account/ui/ToastUI.h"
#include "sdk/account/ui/XUIToast.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;

// Checks the shipped JSON resources against the code that loads them. One test walks the Resources
// folder on disk and instantiates each file found there. The others start from the kResource paths
// in the code and look inside the created object for its view component, its child references and
// their active state. Nothing is opened through the UI classes here, so the state checked is the
// one the resource itself gives.
class ShippedResources : public accounttest::AccountUiFixture {};

TEST_F(ShippedResources, EveryOneInstantiates) {
    const auto root = std::filesystem::path(QUORVEL_ACCOUNT_UI_ASSETS) / "Resources";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json")
            continue;
        // Instantiate takes the path below Resources, without extension and with forward slashes
        // on every platform: Resources/a/b.json is passed as "a/b".
        auto relative = std::filesystem::relative(entry.path(), root).replace_extension().generic_string();
        SCOPED_TRACE(relative);
        EXPECT_NO_THROW(platform::ui::UIResource::Instantiate(relative));
        ++count;
    }
    // Without a lower bound, a folder with no JSON files would pass, as the loop would check
    // nothing.
    EXPECT_GE(count, 4);
    // A problem that is logged rather than thrown gets past EXPECT_NO_THROW, so one frame runs and
    // the log is searched as well.
    P().RunFrame(16);
    EXPECT_TRUE(Logs().Matching("failed").empty());
}

TEST_F(ShippedResources, EachHoldsTheViewOfItsCode) {
    const struct {
        const char* path;
        // The lambdas below capture nothing, so each converts to a plain function pointer and the
        // table needs no std::function.
        bool (*hasView)(const platform::GameObject&);
    } cases[] = {
        {ToastUI::kResource, [](const platform::GameObject& o) { return o.GetComponent<SDKUIToast>() != nullptr; }},
        {ZeltoUIToast::kResource, [](const platform::GameObject& o) { return o.GetComponent<XUIToast>() != nullptr; }},
        {Alert::kResource, [](const platform::GameObject& o) { return o.GetComponent<SDKUIAlert>() != nullptr; }},
        {Loader::kResource, [](const platform::GameObject& o) { return o.GetComponent<SDKUILoading>() != nullptr; }},
        {LoginUI::kResource,
         [](const platform::GameObject& o) { return o.GetComponent<SDKUILoginController>() != nullptr; }},
        {BindViewUI::kResource,
         [](const platform::GameObject& o) { return o.GetComponent<SDKUIBindView>() != nullptr; }},
        {AdditionalInfoView::kResource,
         [](const platform::GameObject& o) { return o.GetComponent<SDKUIAdditionalInfoView>() != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto object = platform::ui::UIResource::Instantiate(c.path);
        EXPECT_TRUE(c.hasView(*object));
    }
}

TEST_F(ShippedResources, TheLoginWindowHoldsEveryPageInactive) {
    auto window = platform::ui::UIResource::Instantiate(LoginUI::kResource);
    const auto& c = *window->GetComponent<SDKUILoginController>();
    // Get() gives pointers of different view types. The array holds them as the common base
    // Component, so one loop can check them all.
    const platform::Component* views[] = {c.loginSelectView.Get(), c.registerAndRetrieveView.Get(),
                                          c.emailOrPhonePwdView.Get(), c.loginLimitView.Get(),
                                          c.coolDownTipsView.Get(), c.antiAddictionView.Get()};
    for (const auto* view : views) {
        // ASSERT rather than EXPECT: the lines below dereference the view, so an unset reference
        // has to end the test here.
        ASSERT_NE(view, nullptr);
        SCOPED_TRACE(view->Owner().Name());
        EXPECT_FALSE(view->Owner().ActiveSelf());
        // A page that is inactive in the resource must not have woken on instantiation; its wake
        // is left for when it is first shown.
        EXPECT_FALSE(view->HasWoken());
        EXPECT_EQ(view->Owner().Parent(), window.get());
    }
}

TEST_F(ShippedResources, TheBindingWindowHoldsBothStepsInactiveAndSixDigitBoxes) {
    auto window = platform::ui::UIResource::Instantiate(BindViewUI::kResource);
    const auto& form = *window->GetComponent<SDKUIBindView>();
    ASSERT_NE(form.oldBindView.Get(), nullptr);
    // The old form is referenced as an object, not as a component, and is the one part that starts
    // active.
    EXPECT_TRUE(form.oldBindView->ActiveSelf());
    // The two steps have different view types, and a braced list needs a single element type,
    // hence the casts to the base.
    for (const platform::Component* step : {static_cast<const platform::Component*>(form.newBindPhoneView.Get()),
                                            static_cast<const platform::Component*>(form.newSendCodeView.Get())}) {
        ASSERT_NE(step, nullptr);
        EXPECT_FALSE(step->Owner().ActiveSelf());
        EXPECT_FALSE(step->HasWoken());
    }
    EXPECT_EQ(form.newSendCodeView->numberBtn.size(), 6u);
}

}  // namespace
