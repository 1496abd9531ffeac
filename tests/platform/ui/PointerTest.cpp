// The pointer the frame's updates see, the raycast of every target under a
// point, the screen's orientation and the rich-text package's reflection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ComponentReflection.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;

// Records what each Update sees of the pointer.
class PointerProbe : public platform::Component {
public:
    // Reads the pointer before it presses, so an entry reflects what was pending when the frame
    // began. A press made further down in the same call can't show in that frame's entry.
    // MousePosition's x is cut to an int, which makes x = 30 read "down 30".
    void Update() override {
        seen.push_back(Input::GetMouseButtonDown(0) ? "down " + std::to_string(int(Input::MousePosition().x))
                                                    : "up");
        if (pressInUpdate) {
            // Cleared before the press so that the probe presses once, not in every later frame.
            pressInUpdate = false;
            Input::PressPointer({7, 7});
        }
    }
    std::vector<std::string> seen;
    bool pressInUpdate = false;
};

class PointerTest : public testsupport::UiFixture {};

// Each RunFrame adds one entry to probe.seen, so the six calls below must give six entries in
// order. A press is held until the next frame, is visible for that frame alone and is gone in the
// one after.
TEST_F(PointerTest, AClickGoesDownInTheNextFrameOnly) {
    auto& probe = P().CreateObject("Probe")->AddComponent<PointerProbe>();
    P().RunFrame(16);
    UiDriver::ClickAt({10, 20});
    UiDriver::ClickAt({30, 40});  // two before one frame: one press, at the last point
    P().RunFrame(16);
    P().RunFrame(16);
    probe.pressInUpdate = true;  // a press during a frame shows in the next
    P().RunFrame(16);
    P().RunFrame(16);
    P().RunFrame(16);
    // Frame 2 shows the second click (x = 30), and frame 3 is already "up". Frame 4 logs "up" and
    // then presses at x = 7, so "down 7" belongs to frame 5.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"up", "down 30", "up", "up", "down 7", "up"}));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
}

// On the 800x600 screen the Panel covers x 200..600 and y 150..450, and the Button and Label cover
// x 350..450 and y 280..320 inside it. Children come before their parents in the list because they
// are drawn over them.
TEST_F(PointerTest, RaycastAllListsEveryTargetTopMostFirst) {
    auto canvas = MakeCanvas();
    auto panel = MakeRect("Panel", *canvas, {400, 300});
    panel->AddComponent<Image>();
    auto button = MakeRect("Button", *panel, {100, 40});
    button->AddComponent<Image>();
    auto label = MakeRect("Label", *button, {100, 40});
    label->AddComponent<Text>().text = "OK";
    auto ghost = MakeRect("Ghost", *panel, {100, 40});
    // Ghost is a later sibling of Button at the same place, so it would head the list if it took
    // raycasts. Its absence below shows that raycastTarget is honoured.
    ghost->AddComponent<Image>().raycastTarget = false;
    auto top = MakeCanvas("Top", 5);
    // Centred at (400 - 395, 300 - 295) = (5, 5) and 10 wide, so it covers 0..10 on both axes and
    // holds the point (2, 2).
    MakeRect("Corner", *top, {10, 10}, {-395, -295})->AddComponent<Image>();

    const auto names = [](const std::vector<platform::GameObject*>& hits) {
        std::vector<std::string> out;
        for (auto* o : hits) out.push_back(o->Name());
        return out;
    };
    EXPECT_EQ(names(EventSystem::RaycastAll({400, 300})), (std::vector<std::string>{"Label", "Button", "Panel"}));
    // The single raycast has to agree with the first entry of the full list.
    EXPECT_EQ(EventSystem::Raycast({400, 300}), label.get());
    EXPECT_EQ(names(EventSystem::RaycastAll({250, 200})), (std::vector<std::string>{"Panel"}));
    EXPECT_EQ(names(EventSystem::RaycastAll({2, 2})), (std::vector<std::string>{"Corner"}));
    // x = 100 lies right of the Corner, which ends at 10, and left of the Panel, which starts at
    // 200.
    EXPECT_TRUE(EventSystem::RaycastAll({100, 10}).empty());
}

// The rows run in order on one screen, each starting from the size the row before left. Width and
// height swap only when the shape changes: Portrait turns 800x600 into 600x800, PortraitUpsideDown
// and AutoRotation leave that alone, and LandscapeRight turns it back. Reordering the rows changes
// the sizes to expect.
TEST_F(PointerTest, ATurnBetweenPortraitAndLandscapeSwapsTheSize) {
    const struct {
        ScreenOrientation orientation;
        int width, height;
    } turns[] = {
        {ScreenOrientation::LandscapeLeft, 800, 600},  // already landscape
        {ScreenOrientation::Portrait, 600, 800},
        {ScreenOrientation::PortraitUpsideDown, 600, 800},
        {ScreenOrientation::AutoRotation, 600, 800},
        {ScreenOrientation::LandscapeRight, 800, 600},
    };
    for (const auto& t : turns) {
        Screen::SetOrientation(t.orientation);
        EXPECT_EQ(Screen::Orientation(), t.orientation);
        EXPECT_EQ(Screen::Width(), t.width);
        EXPECT_EQ(Screen::Height(), t.height);
    }
}

TEST_F(PointerTest, TheRichLabelsTextReadsByNameAndMissingPiecesGiveNone) {
    auto object = P().CreateObject("Label");
    object->AddComponent<RichLabel>().text = "<b>Go</b>";
    // Goes from module to type to component to property and returns the name of the first step
    // that gives null. The module is looked up again on each call, so unregistering it shows at
    // once and no old pointer is kept.
    const auto read = [&](const platform::GameObject& o, const char* property) -> std::string {
        const auto* module = ComponentReflection::LoadModule(RichLabel::kModuleName);
        if (!module)
            return "no module";
        const auto* type = module->GetType(RichLabel::kFullTypeName);
        if (!type)
            return "no type";
        const auto* component = type->GetComponent(o);
        if (!component)
            return "no component";
        const auto* p = type->GetProperty(property);
        return p ? p->GetValue(*component) : "no property";
    };
    EXPECT_EQ(read(*object, "text"), "<b>Go</b>");
    EXPECT_EQ(read(*object, "color"), "no property");
    EXPECT_EQ(read(*P().CreateObject("Plain"), "text"), "no component");
    // Types are found by their full name only. The result of LoadModule is used unchecked here, so
    // this line has to stay before the module is unregistered.
    EXPECT_EQ(ComponentReflection::LoadModule(RichLabel::kModuleName)->GetType("RichLabel"), nullptr);
    // Only the lookup goes away. The object and its RichLabel live on, which is why the same
    // object reads its text again once the types are registered.
    ComponentReflection::UnregisterModule(RichLabel::kModuleName);
    EXPECT_EQ(read(*object, "text"), "no module");
    RegisterUiTypes();
    EXPECT_EQ(read(*object, "text"), "<b>Go</b>");
}

}  // namespace
