// The dialog's link text on fixed metrics: link records, boxes and clicks
// with its default action (the agreement pages through OpenUrl), then with
// Set_TextLinkFuncCB's; a long unclosed link.
#include <gtest/gtest.h>

#include "platform/engine/OpenUrl.h"
#include "platform/ui/EventSystem.h"
#include "sdk/player_services/privacy/ZeltoLinkText.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"
#include "tests/sdk/player_services/privacy/PrivacyFixture.h"
#include "tests/support/ui/LinkTextCases.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace privacytest;
using platform::ui::HrefInfo_;
using platform::ui::Vector2;

// Builds link labels on a canvas with fixed metrics and clicks them by position through the event
// system. SetUp replaces the URL opener with one that records addresses, so a default click ends
// in opened_ and starts no browser. Drawing a label fills its link records and boxes, which is why
// MakeLabel runs a frame before a test reads or clicks them.
class LinkTextTest : public PrivacyFixtureOf<testsupport::UiFixture> {
protected:
    void SetUp() override {
        PrivacyFixtureOf::SetUp();
        RegisterPrivacyUiTypes();
        platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        ZeltoPrivacy::Initialize(PrivacyInit(std::string(kAppId), kChannel));
        auto& agreement = ZeltoPrivacy::Agreement();
        agreement.SetTermsOfUseURL("https://game.test/terms");
        agreement.SetPrivacyProtocolURL("https://game.test/privacy");
        agreement.SetChildProtocolURL("javascript:alert(1)");  // never opened
        canvas_ = MakeCanvas();
    }
    void TearDown() override {
        // The recorder captures this fixture, so it has to be taken out before the fixture is
        // destroyed; a later open would otherwise use a dead object.
        platform::SetUrlOpener({});
        PrivacyFixtureOf::TearDown();
    }
    // Text and font size are set before the frame runs, so the label comes back with its mesh and
    // link boxes ready.
    ZeltoLinkText& MakeLabel(const std::string& text, Vector2 size = {400, 200}) {
        auto object = MakeRect("Label", *canvas_, size);
        auto& label = object->AddComponent<ZeltoLinkText>();
        label.fontSize = 20;
        label.text = text;
        P().RunFrames(1);
        return label;
    }
    // A click at the centre of a box (label-local), through the event system.
    void ClickLocal(ZeltoLinkText& label, Vector2 local) {
        auto* rect = label.Owner().GetComponent<platform::ui::RectTransform>();
        platform::ui::EventSystem::Click(rect->LocalToScreen().Apply(local));
    }
    static Vector2 Centre(const platform::ui::Rect& box) { return box.Center(); }

    std::shared_ptr<platform::GameObject> canvas_;
    std::vector<std::string> opened_;
};

TEST_F(LinkTextTest, RecordsBoxesAndClicksWithTheDefaultActionThenTheGamesAction) {
    // The shared cases get their label, click and cleanup steps from here, and a table from link
    // id to expected address: usage gives the terms, privacy the privacy page, other ids an empty
    // string.
    testsupport::RunLinkTextCases(
        [this](const std::string& text, Vector2 size) -> platform::ui::LinkText& { return MakeLabel(text, size); },
        [this](platform::ui::LinkText& label, Vector2 local) {
            ClickLocal(static_cast<ZeltoLinkText&>(label), local);
        },
        opened_,
        [](const std::string& id) -> std::string {
            return id == "usage" ? "https://game.test/terms" : id == "privacy" ? "https://game.test/privacy" : "";
        },
        [this](platform::ui::LinkText& label) {
            P().Destroy(label.Owner());
            P().RunFrames(1);
        });
}

TEST_F(LinkTextTest, LinksAreBlueAndAClickBetweenLinksDoesNothing) {
    auto& label = MakeLabel("ab<a i=usage>cdef</a>g<a i=privacy>hijk</a>");
    EXPECT_EQ(label.m_OutputText,
              "ab<color=#0000ffff>cdef</color>g<color=#0000ffff>hijk</color>");
    const auto& mesh = label.Mesh();
    // Tags produce no vertices: 2 + 4 + 1 + 4 visible letters at 4 vertices each make 44. So
    // vertex 8 starts "c", the first linked letter, and vertex 0 belongs to the plain "a".
    ASSERT_EQ(mesh.vertices.size(), 44u);
    EXPECT_EQ(mesh.vertices[8].color, (platform::ui::Color{0, 0, 1, 1}));
    EXPECT_NE(mesh.vertices[0].color, (platform::ui::Color{0, 0, 1, 1}));
    // The glyph "g" (vertices 24 to 27) lies between the links.
    const Vector2 g{(mesh.vertices[24].position.x + mesh.vertices[26].position.x) / 2,
                    (mesh.vertices[24].position.y + mesh.vertices[26].position.y) / 2};
    ClickLocal(label, g);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(LinkTextTest, TheGamesActionReplacesTheDefaultAndRebuilds) {
    auto& label = MakeLabel("x<a i=usage>terms</a>");
    std::vector<std::string> clicked;
    label.text = "<a i=help>faq</a>";  // not drawn yet: the old boxes stay
    // Rebuilds the records at once, without a frame: the new text gives the name "help", while the
    // boxes come from the glyphs already drawn for the old text.
    label.Set_TextLinkFuncCB([&](const std::string& id) { clicked.push_back(id); });
    ASSERT_EQ(label.m_HrefInfos.size(), 1u) << "rebuilt with the last vertex list";
    EXPECT_EQ(label.m_HrefInfos[0].name, "help");
    ClickLocal(label, Centre(label.m_HrefInfos[0].boxes[0]));
    EXPECT_EQ(clicked, std::vector<std::string>{"help"});
    // The game's action replaces the default one instead of running beside it, so no page is
    // opened.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(LinkTextTest, ALongUnclosedLinkIsDrawnAsItStands) {
    // Each round adds 11 characters, so the text stops at 20009 with 1819 opened links and not one
    // closing tag.
    std::string text = "<a i=usage>";
    while (text.size() < 20000) text += "<a i=x>abc ";
    // Linear scanning, no backtracking regular expression: the benchmark
    // holds the time.
    const auto links = platform::ui::linkmarkup::IndexLinks(text, 80000);
    // A link counts only once it is closed, so there are no records and the opening tags stay in
    // the plain text as ordinary characters.
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(platform::ui::linkmarkup::PlainText(text), text);
    auto& label = MakeLabel(text);
    EXPECT_TRUE(label.m_HrefInfos.empty());
}

}  // namespace
