// Golden images of the account windows: the login window's overseas pages,
// the binding window's forms and the additional-info form, drawn with the
// real font at 960x540. One case per image; to rewrite them after a
// deliberate change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_account --gtest_filter='*WindowGolden*'
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "sdk/account/ui/AdditionalInfoView.h"
#include "sdk/account/ui/BindViewUI.h"
#include "sdk/account/ui/LoginUI.h"
#include "tests/sdk/account/ui/LoginWindowFixture.h"
#include "tests/sdk/account/ui/MockBindHandler.h"
#include "tests/support/ui/Golden.h"

#ifndef QUORVEL_GOLDEN_DIR
#error "QUORVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace {

using namespace Quorvel::Sdk::Account;
using Quorvel::Sdk::Core::ServiceTarget;

// Draws each account window in a fixed state and compares the picture with a stored image. A row
// of kShots names the image, the service target, the window's root and a function that brings the
// window into its state; the single parameterized test applies the row, runs frames and renders.
// This forward declaration lets Shot hold a pointer to a function taking the fixture, while the
// fixture in turn takes Shot as its parameter.
class WindowGolden;

struct Shot {
    // Serves as the image name, the printed parameter and the test name suffix, so it must be
    // unique and use only letters, digits and underscores, as gtest requires.
    const char* golden;
    ServiceTarget target;
    const char* root;  // the window's root object
    void (*show)(WindowGolden&);
};

// gtest finds this by argument-dependent lookup and shows the image name on failure instead of the
// raw bytes of the struct.
void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.golden; }

class WindowGolden : public accounttest::LoginWindowFixture, public testing::WithParamInterface<Shot> {
public:
    void SetUp() override {
        LoginWindowFixture::SetUp();
        // Created after the base fixture's SetUp and released before its TearDown, so the screen
        // exists only while the fixture is set up.
        screen_.emplace();
        // A gMock bool method returns false by default; here the handler reports a forced binding
        // in every case.
        ON_CALL(bindHandler_, IsForedBindPhone).WillByDefault(testing::Return(true));
    }
    void TearDown() override {
        // Runs after every case, including those that never opened this form, because the form is
        // opened through a static call and no member closes it.
        AdditionalInfoView::Close();
        screen_.reset();
        LoginWindowFixture::TearDown();
    }

    // The show functions are free functions and lambdas, not members, so they drive the fixture
    // through these public forwarders.
    void Open(const LoginUIPage& page) { OpenOn(page); }
    void Items(const std::vector<int>& enabled) { configuration_->SetItems(enabled); }
    // Typing and clicks below the case's window root.
    void Enter(const std::string& below, const std::string& text) { Type(below, text); }
    void Press(const std::string& below) { Click(below); }
    BindViewUI& Bind() { return bind_; }
    void Run(int frames) { Frames(frames); }

    std::optional<testsupport::GoldenScreen> screen_;
    testing::NiceMock<accounttest::MockBindHandler> bindHandler_;
    // Declared after bindHandler_, which it is built from; members are destroyed in reverse order,
    // so the handler also outlives it.
    BindViewUI bind_{bindHandler_};
};

// The forced binding's first step with a whole number typed.
void ForcedStepOne(WindowGolden& t) {
    t.Bind().OpenForedPhoneUI();
    t.Run(1);
    t.Enter("NewBindPhoneView/Phone", "13812345678");
}

const Shot kShots[] = {
    {"login_select", ServiceTarget::Overseas, LoginUI::kObjectName,
     [](WindowGolden& t) {
         t.Items({6, 5, 1, 2, 3, 4});  // own account, guest, Facebook, Twitter, Google, Apple
         t.Open(LoginUIPage::SelectPage());
     }},
    {"login_password", ServiceTarget::Overseas, LoginUI::kObjectName,
     [](WindowGolden& t) {
         t.Open(LoginUIPage::PwdLoginPage(""));
         t.Enter("PwdView/Email", "ann@example.com");
         t.Enter("PwdView/PwdRow/Password", "password-1");
     }},
    {"login_register", ServiceTarget::Overseas, LoginUI::kObjectName,
     [](WindowGolden& t) {
         t.Open(LoginUIPage::RegisterPage());
         t.Enter("RegisterView/Email", "ann@example.com");
         t.Enter("RegisterView/PwdRow/Password", "password-1");
     }},
    {"bind_phone_form", ServiceTarget::Mainland, BindViewUI::kObjectName,
     [](WindowGolden& t) {
         t.Bind().OpenPhoneUI();
         t.Run(1);
         t.Enter("OldBindView/Phone", "13800000000");
     }},
    {"bind_forced_step1", ServiceTarget::Mainland, BindViewUI::kObjectName, ForcedStepOne},
    {"bind_forced_step2", ServiceTarget::Mainland, BindViewUI::kObjectName,
     [](WindowGolden& t) {
         // The second step is reached as a user would reach it, by filling in the first and
         // pressing Next.
         ForcedStepOne(t);
         t.Press("NewBindPhoneView/Next");
         // Three digits for six boxes, so the picture shows a code that is still incomplete.
         t.Enter("NewSendCodeView/CodeInput", "135");
     }},
    {"additional_info", ServiceTarget::Overseas, AdditionalInfoView::kObjectName,
     [](WindowGolden&) { AdditionalInfoView::Open(AdditionalInfoView::kFemale, "1990-01-01"); }},
};

TEST_P(WindowGolden, Shows) {
    // Target and root come before show: the window opens under that target, and typing and clicks
    // resolve their paths below that root.
    configuration_->target = GetParam().target;
    windowRoot_ = GetParam().root;
    GetParam().show(*this);
    // Gives the last input and the layout frames to take effect before the picture is taken.
    Frames(2);
    testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, GetParam().golden);
}

// Names each case after its image, for example Windows/WindowGolden.Shows/login_select, so a
// filter can pick a single picture.
INSTANTIATE_TEST_SUITE_P(Windows, WindowGolden, testing::ValuesIn(kShots),
                         [](const testing::TestParamInfo<Shot>& info) { return std::string(info.param.golden); });

}  // namespace
