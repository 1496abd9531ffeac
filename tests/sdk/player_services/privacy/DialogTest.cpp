// The consent dialog from its shipped resource: texts by IsUpdate, the event
// system, rotation, its own buttons, a second OpenUI; the language-menu view
// on a test resource.
#include <gtest/gtest.h>

#include "host/android/CoreClasses.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UIResource.h"
#include "sdk/core/ZeltoInitializer.h"
#include "sdk/player_services/privacy/SDKUIAgreementMainlandView.h"
#include "sdk/player_services/privacy/SDKUIAgreementView.h"
#include "sdk/player_services/privacy/ZeltoPrivacy.h"
#include "tests/sdk/player_services/privacy/PrivacyFixture.h"
#include "tests/support/ui/UiFixture.h"

#ifndef QUORVEL_PRIVACY_ASSETS
#error "QUORVEL_PRIVACY_ASSETS names the privacy module's shipped assets folder"
#endif

namespace {

using namespace privacytest;
using platform::ui::ScreenOrientation;

// Opens the shipped consent dialog in a test player with a 1920x1080 screen and checks it by its
// objects, by clicks sent through the event system and by the stored keys. The assets folder and
// the registered view types must be in place before the dialog is loaded. A test stores its state,
// calls Start, then OpenUI, and runs a frame so that layout and rotation are applied. Closing
// clears the loaded flag at once, but the object itself goes only with the next frame.
class DialogTest : public PrivacyFixtureOf<testsupport::UiFixture> {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = PrivacyFixtureOf::MakeOptions();
        options.assetsFolder = QUORVEL_PRIVACY_ASSETS;
        options.facts.screenWidth = 1920;
        options.facts.screenHeight = 1080;
        return options;
    }
    void SetUp() override {
        PrivacyFixtureOf::SetUp();
        RegisterPrivacyUiTypes();
    }
    // Call it after any Store, since initializing reads the stored consent and versions. The
    // reference is to the service held by ZeltoPrivacy, the same one that View asks for the
    // dialog.
    AgreementService& Start() {
        ZeltoPrivacy::Initialize(PrivacyInit(std::string(kAppId), kChannel));
        return ZeltoPrivacy::Agreement();
    }
    // Looked up anew on each call, because a dialog that was closed and opened again has a
    // different view.
    SDKUIAgreementMainlandView& View() {
        auto* view = ZeltoPrivacy::Agreement().UI.ViewScriptMainland.Get();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    platform::GameObject* Find(const std::string& path) { return View().Owner().Find(path); }
    // Looks at the whole chain of parents, so an object on a hidden page is not shown. A path that
    // does not exist also gives false; the paths expected hidden in these tests are expected shown
    // elsewhere in them, which pins their names.
    bool Shown(const std::string& path) {
        auto* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
    // A click on a button as laid out (a frame first: a page just shown is
    // laid out by the canvas update).
    void ClickButton(const std::string& path) {
        P().RunFrames(1);
        auto* rect = Find(path)->GetComponent<platform::ui::RectTransform>();
        // Goes by screen position instead of calling the button's handler, so the button must
        // really be reachable there. The assertion leaves only this helper; the calling test runs
        // on to its own checks.
        ASSERT_NE(platform::ui::EventSystem::Click(rect->LocalToScreen().Apply({0, 0})), nullptr) << path;
    }
    // Counts root objects by the dialog's name: 1 while it is open, 0 once a frame has passed
    // after closing.
    std::size_t Dialogs() { return P().FindRoots(AgreementUI::kObjectName).size(); }
};

// Nothing is stored, so no update is known and the dialog shows the first-time title and content,
// with the update pair hidden.
TEST_F(DialogTest, FirstConsentTextsOnly) {
    auto& agreement = Start();
    ASSERT_FALSE(agreement.IsUpdate());
    agreement.OpenUI({});
    P().RunFrames(1);
    EXPECT_TRUE(Shown("Body/FirstView/MainTitle"));
    EXPECT_TRUE(Shown("Body/FirstView/MainContent"));
    EXPECT_FALSE(Shown("Body/FirstView/UpdateTitle"));
    EXPECT_FALSE(Shown("Body/FirstView/UpdateContent"));
}

TEST_F(DialogTest, UpdateTextsOnly) {
    Store(AgreementService::kZeltoSDKAgreement, "false");
    // Local 1 below remote 2 is what makes IsUpdate true and swaps the texts. With consent "false"
    // the start sends no request that could change the versions.
    Store(AgreementService::kZeltoSDKAgreementLocalVersion, "1");
    Store(AgreementService::kZeltoSDKAgreementRemoteVersion, "2");
    auto& agreement = Start();
    ASSERT_TRUE(agreement.IsUpdate());
    agreement.OpenUI({});
    P().RunFrames(1);
    EXPECT_FALSE(Shown("Body/FirstView/MainTitle"));
    EXPECT_FALSE(Shown("Body/FirstView/MainContent"));
    EXPECT_TRUE(Shown("Body/FirstView/UpdateTitle"));
    EXPECT_TRUE(Shown("Body/FirstView/UpdateContent"));
}

// The search starts at the dialog's own object, so it finds an event system only if the dialog
// brought one along. The first half has an empty scene, the second a scene object that already
// carries one.
TEST_F(DialogTest, AnEventSystemIsMadeOnlyWhenTheSceneHasNone) {
    auto& agreement = Start();
    agreement.OpenUI({});
    P().RunFrames(1);
    ASSERT_NE(Find("EventSystem"), nullptr);
    EXPECT_NE(Find("EventSystem")->GetComponent<platform::ui::StandaloneInputModule>(), nullptr);
    agreement.UI.Close();
    // The first dialog must be fully gone before the next opens, or its event system could count
    // as the scene's and spoil the second half.
    P().RunFrames(1);

    auto own = P().CreateObject("SceneEvents");
    own->AddComponent<platform::ui::EventSystem>();
    agreement.OpenUI({});
    P().RunFrames(1);
    EXPECT_EQ(Find("EventSystem"), nullptr);
}

TEST_F(DialogTest, ARotationIsAppliedInTheNextFrame) {
    // Set before the dialog opens, so the first frame already lays out the landscape form: 250 at
    // the sides, 20 at the top.
    platform::ui::Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    auto& agreement = Start();
    agreement.OpenUI({});
    P().RunFrames(1);
    auto& view = View();
    EXPECT_EQ(view.layoutGroup->padding.left, 250);
    EXPECT_EQ(view.layoutGroup->padding.top, 20);
    EXPECT_TRUE(Shown("Body/FirstView/LandscapeBadge"));
    EXPECT_FALSE(Shown("Body/FirstView/PortraitBadge"));

    // Portrait and landscape alternate on purpose. Each turn then changes the padding, which the
    // check before the frame relies on: two landscape turns in a row would find 250 already there.
    // AutoRotation is expected to give landscape on this wide screen.
    const struct {
        ScreenOrientation orientation;
        bool portrait;
    } turns[] = {{ScreenOrientation::Portrait, true},
                 {ScreenOrientation::LandscapeRight, false},
                 {ScreenOrientation::PortraitUpsideDown, true},
                 {ScreenOrientation::AutoRotation, false}};
    for (const auto& turn : turns) {
        platform::ui::Screen::SetOrientation(turn.orientation);
        // Turning from landscape to Portrait must still read 250 here and 44 only after the frame,
        // because the view picks the change up in its update and not in the setter.
        EXPECT_NE(view.layoutGroup->padding.left, turn.portrait ? 44 : 250) << "not before the frame";
        P().RunFrames(1);
        EXPECT_EQ(view.layoutGroup->padding.left, turn.portrait ? 44 : 250);
        EXPECT_EQ(view.layoutGroup->padding.right, turn.portrait ? 44 : 250);
        EXPECT_EQ(view.layoutGroup->padding.bottom, turn.portrait ? 10 : 20);
        EXPECT_EQ(Shown("Body/FirstView/PortraitBadge"), turn.portrait);
        EXPECT_EQ(Shown("Body/FirstView/LandscapeBadge"), !turn.portrait);
    }
}

TEST_F(DialogTest, AgreeOnItsOwnButtonStoresConsentAnswersOnceAndTheDialogGoes) {
    // Agreeing starts an update request, so an answer has to be ready. Version 0 is not above the
    // local version, so it cannot withdraw the consent just given.
    Answer(200, R"({"version": 0})");
    auto& agreement = Start();
    int confirmed = 0;
    agreement.OpenUI([&] { ++confirmed; });
    P().RunFrames(1);
    ASSERT_EQ(Dialogs(), 1u);
    ClickButton("Body/FirstView/Buttons/Agree");
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(agreement.IsAgreementAccepted);
    EXPECT_EQ(StoredKeys()[AgreementService::kZeltoSDKAgreement], "true");
    // False straight after the click, although the dialog object still exists until the frame
    // ends.
    EXPECT_FALSE(agreement.UI.IsLoaded);
    P().RunFrames(1);
    EXPECT_EQ(Dialogs(), 0u) << "destroyed at the end of the frame";
    // Checked again after the frame, to show that taking the dialog down does not answer a second
    // time.
    EXPECT_EQ(confirmed, 1);
}

// The first Disagree only swaps pages and Back swaps them again; neither answers the game. The
// final count of 1 covers this, since an answer from either would have raised it.
TEST_F(DialogTest, DisagreeGoesThroughTheSecondPage) {
    auto& agreement = Start();
    int confirmed = 0;
    agreement.OpenUI([&] { ++confirmed; });
    P().RunFrames(1);
    ClickButton("Body/FirstView/Buttons/Disagree");
    EXPECT_TRUE(Shown("Body/SecondView"));
    EXPECT_FALSE(Shown("Body/FirstView"));
    ClickButton("Body/SecondView/Buttons/Back");
    EXPECT_TRUE(Shown("Body/FirstView"));
    ClickButton("Body/FirstView/Buttons/Disagree");
    ClickButton("Body/SecondView/Buttons/Disagree");
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(agreement.IsAgreementAccepted);
    // As no consent was stored before, this also shows that refusing does not write a "false".
    EXPECT_EQ(StoredKeys().count(AgreementService::kZeltoSDKAgreement), 0u);
}

// While a dialog is loaded, another OpenUI neither makes a second object nor replaces the
// handlers, so the callback that would push 2 is dropped and never runs.
TEST_F(DialogTest, ASecondOpenWhileOpenKeepsTheDialogAndItsHandlers) {
    Answer(200, R"({"version": 0})");
    auto& agreement = Start();
    std::vector<int> calls;
    agreement.OpenUI([&] { calls.push_back(1); });
    P().RunFrames(1);
    agreement.OpenUI([&] { calls.push_back(2); });
    P().RunFrames(1);
    EXPECT_EQ(Dialogs(), 1u);
    ClickButton("Body/FirstView/Buttons/Agree");
    EXPECT_EQ(calls, std::vector<int>{1}) << "the open dialog keeps its own handlers";
    EXPECT_FALSE(agreement.UI.OnAgreeHandler) << "cleared by the close";
}

// Destroys the dialog's object from outside, as a scene might, so that Close finds no live view.
// It must still reset IsLoaded, or the next OpenUI would be taken for a second one and show
// nothing.
TEST_F(DialogTest, CloseAfterTheViewIsGoneOnlyClearsTheFlag) {
    auto& agreement = Start();
    agreement.OpenUI([] {});
    P().RunFrames(1);
    P().Destroy(View().Owner());
    // Destruction is completed by the frame; without it Close would still find the view and take
    // its usual path.
    P().RunFrames(1);
    agreement.UI.Close();
    EXPECT_FALSE(agreement.UI.IsLoaded);
    EXPECT_TRUE(agreement.UI.OnAgreeHandler) << "handlers are cleared only with a live view";
}

// The language-menu view, which the dialog never loads, on a test resource.
class LanguageViewTest : public PrivacyFixtureOf<testsupport::UiFixture> {
protected:
    // This fixture keeps the default player options, so the screen size is set here instead. Wider
    // than high makes the view start in landscape.
    void SetUp() override {
        PrivacyFixtureOf::SetUp();
        RegisterPrivacyUiTypes();
        platform::ui::Screen::SetSize(1920, 1080);
    }
    void Start() { ZeltoPrivacy::Initialize(PrivacyInit(std::string(kAppId), kChannel)); }
};

TEST_F(LanguageViewTest, SwitchesAndRestoresTheLanguage) {
    using Quorvel::Sdk::Core::PlatformLanguage;
    // The localization service is looked up through the module register, so the core classes and
    // modules have to be registered before it is asked for.
    host::android::RegisterCoreClasses();
    Quorvel::Sdk::Core::RegisterCoreModules();
    auto localization = Quorvel::Sdk::Core::ModuleRegister::Service().Get<Quorvel::Sdk::Core::IRegisterLocalization>(
        Quorvel::Sdk::Core::ServiceIdentifier::Localization);
    ASSERT_TRUE(localization);
    // The baseline that the view must bring back. It is set before the view exists, so that it is
    // the language found when the view starts.
    localization->SetLanguage(PlatformLanguage::English);
    Start();
    // A small stand-alone tree for the view. Values with "@" name objects by path and fill the
    // view's fields; the menu starts inactive, so opening it is visible in the checks.
    WriteResource("Test/LanguageView.json", R"({"name": "V", "components": [
        {"type": "RectTransform"}, {"type": "Canvas"},
        {"type": "SDKUIAgreementView", "layoutGroup": "@Body", "firstView": "@Body/First",
         "secondView": "@Body/Second", "firstPortraitButtonGroup": "@Body/First/P",
         "firstLandscapeButtonGroup": "@Body/First/L", "languageOptions": "@Menu"}],
      "children": [
        {"name": "Body", "components": [{"type": "RectTransform"}, {"type": "VerticalLayoutGroup"}],
         "children": [{"name": "First", "components": [{"type": "RectTransform"}],
                       "children": [{"name": "P", "components": [{"type": "RectTransform"}]},
                                    {"name": "L", "components": [{"type": "RectTransform"}]}]},
                      {"name": "Second", "components": [{"type": "RectTransform"}]}]},
        {"name": "Menu", "active": false, "components": [{"type": "RectTransform"}]}]})");
    auto root = platform::ui::UIResource::Instantiate("Test/LanguageView");
    P().RunFrames(1);
    auto* view = root->GetComponent<SDKUIAgreementView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->layoutGroup->padding.left, 240) << "landscape screen";
    EXPECT_TRUE(root->Find("Body/First/L")->ActiveSelf());
    EXPECT_FALSE(root->Find("Body/First/P")->ActiveSelf());
    // Only opens the menu. Choosing a language afterwards both applies it and closes the menu
    // again.
    view->OnSwitchLanguageAction();
    EXPECT_TRUE(root->Find("Menu")->ActiveSelf());
    view->SwitchRussianLanguage();
    EXPECT_FALSE(root->Find("Menu")->ActiveSelf());
    EXPECT_EQ(localization->CurrentLanguage(), PlatformLanguage::Russian);
    view->FirstDisagreeAction();
    EXPECT_TRUE(root->Find("Body/Second")->ActiveSelf());
    view->BackMainPage();
    EXPECT_TRUE(root->Find("Body/First")->ActiveSelf());
    P().Destroy(*root);
    // The restore happens as the view is destroyed, which needs this frame; before it the language
    // would still be Russian.
    P().RunFrames(1);
    EXPECT_EQ(localization->CurrentLanguage(), PlatformLanguage::English) << "restored on destroy";
}

}  // namespace
