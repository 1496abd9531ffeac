// The login pages' link label and its link event on fixed metrics, and the
// mainland page's agreement links: each click opens its page once, only
// http(s) addresses are opened, the row's links are reported, the prompt's
// are not.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/EventSystem.h"
#include "platform/ui/UiDriver.h"
#include "sdk/account/ui/SDKUILinkText.h"
#include "tests/sdk/account/ui/MainlandFixture.h"
#include "tests/support/ui/LinkTextCases.h"

namespace {

using namespace Quorvel::Sdk::Account;
using platform::ui::Vector2;

// Checks link labels at two levels: labels built on a canvas of the test's own and clicked at
// computed points, and the agreement links of the mainland login page. MakeLabel runs a frame so
// the link boxes and mesh are ready, and ClickLocal turns a point inside the label into a screen
// click. Opened addresses collect in opened_ through the fixture's URL opener and reports are read
// with Events(), so a test clears both before measuring a single click. The stored children's page
// is a "javascript:" address, which makes the default page the expected one.
class MainlandLinkTextTest : public accounttest::MainlandFixture {
protected:
    void SetUp() override {
        MainlandFixture::SetUp();
        canvas_ = MakeCanvas();
    }
    SDKUILinkText& MakeLabel(const std::string& text, Vector2 size = {400, 200}) {
        auto object = MakeRect("Label", *canvas_, size);
        auto& label = object->AddComponent<SDKUILinkText>();
        label.fontSize = 20;
        label.text = text;
        P().RunFrames(1);
        return label;
    }
    void ClickLocal(platform::ui::LinkText& label, Vector2 local) {
        auto* rect = label.Owner().GetComponent<platform::ui::RectTransform>();
        platform::ui::EventSystem::Click(rect->LocalToScreen().Apply(local));
    }
    bool Opened(const std::string& url) const { return std::count(opened_.begin(), opened_.end(), url) > 0; }

    std::shared_ptr<platform::GameObject> canvas_;
};

TEST_F(MainlandLinkTextTest, TheSharedCasesOpenTheAccountAgreementPages) {
    testsupport::RunLinkTextCases(
        [this](const std::string& text, Vector2 size) -> platform::ui::LinkText& { return MakeLabel(text, size); },
        [this](platform::ui::LinkText& label, Vector2 local) { ClickLocal(label, local); }, opened_,
        [](const std::string& id) {
            // Maps a link id to the address its click should open. Ids other than "usage" and
            // "privacy" expect the default children's page, because the stored one is not http(s).
            return id == "usage"     ? PageUrl(AgreementPage::TermsOfUse)
                   : id == "privacy" ? PageUrl(AgreementPage::PrivacyProtocol)
                                     : AgreementPageSettings::Get().ChildProtocolURL;  // the default instead
        },
        [this](platform::ui::LinkText& label) {
            // Removes the label and runs a frame, so that it cannot take clicks meant for the next
            // case.
            P().Destroy(label.Owner());
            P().RunFrames(1);
        });
    // The manager still returns the stored address unchanged, so the refusal happens on opening;
    // it is logged once over all the shared cases.
    EXPECT_EQ(PageUrl(AgreementPage::ChildProtocol), kRefusedChildPage);
    EXPECT_FALSE(Opened(kRefusedChildPage));
    EXPECT_EQ(Logs().Matching("协议页面地址不是 http(s) 地址").size(), 1u);
}

// The event passes on the name exactly as written in the tag, "#" included, and text between two
// links raises nothing.
TEST_F(MainlandLinkTextTest, TheLinkEventRaisesTheClickedLinksNameOnce) {
    auto& label = MakeLabel("ab<a i=#usage>cdef</a>g<a i=#privacy>hijk</a>");
    auto& event = label.Owner().AddComponent<SDKUILinkEvent>();
    std::vector<std::string> raised;
    event.onLinkClick.AddListener([&](const std::string& name) { raised.push_back(name); });
    ASSERT_EQ(label.m_HrefInfos.size(), 2u);
    ClickLocal(label, label.m_HrefInfos[0].boxes[0].Center());
    EXPECT_EQ(raised, std::vector<std::string>{"#usage"});
    const auto& mesh = label.Mesh();
    // Centre of the letter "g", from two opposite corners of its quad. With four vertices per
    // visible letter, a to f take 0 to 23 and "g" starts at 24; the tags take none.
    const Vector2 g{(mesh.vertices[24].position.x + mesh.vertices[26].position.x) / 2,
                    (mesh.vertices[24].position.y + mesh.vertices[26].position.y) / 2};
    ClickLocal(label, g);  // between the links
    ClickLocal(label, label.m_HrefInfos[1].boxes[0].Center());
    EXPECT_EQ(raised, (std::vector<std::string>{"#usage", "#privacy"}));
    EXPECT_TRUE(opened_.empty()) << "the label's default action has no page for \"#usage\"";
}

TEST_F(MainlandLinkTextTest, AnActionThatRedrawsTheLabelStillGetsTheClickedName) {
    auto& label = MakeLabel("ab<a i=usage>cdef</a>");
    std::vector<std::string> names;
    label.Set_TextLinkFuncCB([&](const std::string& id) {
        label.text = "<a i=other>xy</a>";
        label.Rebuild();  // the clicked link's record is gone
        // Stored after the rebuild on purpose: if the id still pointed into the replaced link
        // record, it would no longer read "usage" here.
        names.push_back(id);
    });
    ASSERT_EQ(label.m_HrefInfos.size(), 1u);
    ClickLocal(label, label.m_HrefInfos[0].boxes[0].Center());
    EXPECT_EQ(names, std::vector<std::string>{"usage"});
}

// The same link names go through two handlers: the row's opens the page and reports a button
// click, the prompt's opens the page without a report.
TEST_F(MainlandLinkTextTest, TheAgreementRowsLinksAreReportedAndOpenedOnceThePromptsOnlyOpened) {
    OpenOn();
    ASSERT_TRUE(Visible("NewLoginView/Agree/Sentence"));
    // Drops what opening the window reported, so that only the click's own event is left to
    // compare.
    ClearEvents();
    std::string error;
    ASSERT_TRUE(platform::ui::UiDriver::ClickLink("#usage", &error)) << error;
    EXPECT_EQ(opened_, std::vector<std::string>{PageUrl(AgreementPage::TermsOfUse)});
    EXPECT_EQ(Events(), std::vector<std::string>{"button_click 验证码登录/用户协议"});

    // Expected results per link; an empty string means no event or no page. "usage" without "#"
    // and the unknown "#faq" do nothing in either handler.
    const struct {
        const char* link;
        std::string row, prompt;  // event of the row's link; what opens
        std::string url;
    } cases[] = {
        {"#usage", "button_click 验证码登录/用户协议", "", PageUrl(AgreementPage::TermsOfUse)},
        {"#privacy", "button_click 验证码登录/隐私协议", "", PageUrl(AgreementPage::PrivacyProtocol)},
        {"#child", "button_click 验证码登录/儿童隐私协议", "", AgreementPageSettings::Get().ChildProtocolURL},
        {"usage", "", "", ""},
        {"#faq", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Each link runs once per handler, with both records cleared in between. "#privacy", for
        // example, opens one page both times but leaves an event only for the row.
        for (const bool row : {true, false}) {
            opened_.clear();
            ClearEvents();
            if (row)
                Page().OnClickOpenLink(c.link);
            else
                Page().OnAlertTipsClickOpenLink(c.link);
            // Compares the whole list, so opening the right page twice fails as well.
            EXPECT_EQ(opened_, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
            const std::string expected = row ? c.row : c.prompt;
            EXPECT_EQ(Events(), expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
        }
    }
    EXPECT_FALSE(Opened(kRefusedChildPage));
}

}  // namespace
