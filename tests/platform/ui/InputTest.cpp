// Clicks, events and typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;
using platform::GameObject;

// Records its name on each click, so a test can tell which handlers ran and in what order. It
// holds a reference to the log, which must outlive the component.
class ClickCounter : public platform::Component, public IPointerClickHandler {
public:
    explicit ClickCounter(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void OnPointerClick(const PointerEventData&) override { log_.push_back(name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class InputTest : public testsupport::UiFixture {
protected:
    // A button (image and button) of 100x40 at the canvas centre, with a
    // label child over it.
    Button& MakeButton(GameObject& parent, const std::string& name) {
        auto object = MakeRect(name, parent, {100, 40});
        object->AddComponent<Image>();
        auto& button = object->AddComponent<Button>();
        auto label = MakeRect("Label", *object, {100, 40});
        label->AddComponent<Text>().text = name;
        // The name is copied into the listener because the parameter is gone by the time a click
        // comes. Tests compare the log with entries such as "click OK".
        button.onClick.AddListener([this, name] { log_.push_back("click " + name); });
        return button;
    }
    std::vector<std::string> log_;
};

TEST_F(InputTest, ClicksReachTheTopMostTargetAndDoNothingOnDeadWidgets) {
    // A change made to a working button before the click, and the log expected afterwards. An
    // empty list means that the click must not reach the button.
    struct Case {
        const char* name;
        std::function<void(GameObject& canvas, Button& button)> change;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a live button, hit through its label", [](GameObject&, Button&) {}, {"click OK"}},
        {"an inactive button",
         [](GameObject&, Button& b) { b.Owner().SetActive(false); },
         {}},
        {"a non-interactable button", [](GameObject&, Button& b) { b.interactable = false; }, {}},
        {"a canvas group that is not interactable",
         [](GameObject& canvas, Button&) { canvas.AddComponent<CanvasGroup>().interactable = false; },
         {}},
        {"a blocker drawn above it",
         [this](GameObject& canvas, Button&) {
             // The fully transparent colour is deliberate: an image takes clicks by its rectangle,
             // not by what can be seen of it.
             MakeRect("Blocker", canvas, {800, 600})->AddComponent<Image>().color = Color::Clear();
         },
         {}},
        {"a blocker whose group lets clicks through",
         [this](GameObject& canvas, Button&) {
             // The same full-size cover as in the case before, but its group opts out of raycasts,
             // so the click goes on to the button.
             auto blocker = MakeRect("Blocker", canvas, {800, 600});
             blocker->AddComponent<Image>();
             blocker->AddComponent<CanvasGroup>().blocksRaycasts = false;
         },
         {"click OK"}},
        {"a higher canvas over it",
         [this](GameObject&, Button&) {
             // The cover sits on another canvas with order 10, so it is the order between canvases
             // that decides, not the order of siblings.
             auto top = MakeCanvas("Top", 10);
             MakeRect("Cover", *top, {800, 600})->AddComponent<Image>();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty scene, since a blocker or canvas left from the previous one
        // would catch the click.
        RestartPlayer();
        log_.clear();
        auto canvas = MakeCanvas();
        Button& button = MakeButton(*canvas, "OK");
        c.change(*canvas, button);
        // The centre of the 800x600 area, where the button and its label both lie.
        UiDriver::ClickAt({400, 300});
        EXPECT_EQ(log_, c.expected);
    }
}

TEST_F(InputTest, ClicksBubbleToTheNearestObjectWithHandlersAndReachEachOfThem) {
    auto canvas = MakeCanvas();
    auto row = MakeRect("Row", *canvas, {400, 100});
    // Two handlers on one object: both must run, in the order they were added.
    row->AddComponent<ClickCounter>(log_, "row first");
    row->AddComponent<ClickCounter>(log_, "row second");
    // This handler is further up the same chain. It must stay silent, because bubbling stops at
    // the first object that has a handler.
    canvas->AddComponent<ClickCounter>(log_, "canvas");
    auto icon = MakeRect("Icon", *row, {50, 50});
    icon->AddComponent<Image>();
    // The icon is what gets hit, but it has no handler. The returned object is the one that
    // handled the click, here its parent.
    EXPECT_EQ(UiDriver::ClickAt({400, 300}), row.get());
    EXPECT_EQ(log_, (std::vector<std::string>{"row first", "row second"}));
    log_.clear();
    // The row spans x 200 to 600 and y 250 to 350, so this point misses it. The canvas has a
    // handler but no graphic to hit, so it gets no click either.
    EXPECT_EQ(UiDriver::ClickAt({10, 10}), nullptr);  // no target there
    EXPECT_TRUE(log_.empty());
}

TEST_F(InputTest, AClickFiresTheEventTriggersPointerClickEntries) {
    auto canvas = MakeCanvas();
    auto target = MakeRect("Target", *canvas, {100, 100});
    target->AddComponent<Image>();
    auto& trigger = target->AddComponent<EventTrigger>();
    // The trigger list is optional and starts unset, so it has to be created before entries are
    // added.
    trigger.triggers.emplace();
    trigger.triggers->push_back({EventTriggerType::PointerClick, {[this](BaseEventData& e) {
                                     log_.push_back(e.type == EventTriggerType::PointerClick ? "click" : "?");
                                 }}});
    // A click must run only the entries of its own type, so this one should leave nothing in the
    // log.
    trigger.triggers->push_back({EventTriggerType::PointerDown, {[this](BaseEventData&) { log_.push_back("down"); }}});
    EXPECT_EQ(UiDriver::ClickAt({400, 300}), target.get());
    EXPECT_EQ(log_, (std::vector<std::string>{"click"}));
}

TEST_F(InputTest, RemoveAllListenersKeepsTheResourceBindings) {
    auto canvas = MakeCanvas();
    Button& button = MakeButton(*canvas, "OK");
    auto target = MakeRect("Target", *canvas, {10, 10});
    // A binding as a resource file would carry it: target, component name, method name and
    // argument, kept apart from listeners added in code.
    PersistentCall hide;
    hide.target = target.get();
    hide.component = "GameObject";
    hide.method = "SetActive";
    hide.argument = false;
    button.onClick.bindings.push_back(hide);
    int extra = 0;
    // One listener is removed by its id and a second by RemoveAllListeners. Both would raise
    // extra, so zero proves that neither was left.
    const auto id = button.onClick.AddListener([&] { ++extra; });
    button.onClick.RemoveListener(id);
    button.onClick.AddListener([&] { ++extra; });
    button.onClick.RemoveAllListeners();
    button.onClick.Invoke();
    EXPECT_EQ(extra, 0);
    // The listener that MakeButton added is gone as well, so Invoke runs nothing but the binding.
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(target->ActiveSelf());  // the binding ran
    // Bindings are not part of this count.
    EXPECT_EQ(button.onClick.ListenerCount(), 0u);
}

TEST_F(InputTest, TypingHonoursTheLimitAndReportsOnlyRealChanges) {
    auto canvas = MakeCanvas();
    auto fieldObject = MakeRect("Phone", *canvas, {300, 40});
    fieldObject->AddComponent<Image>();
    auto label = MakeRect("Text", *fieldObject, {300, 40});
    auto& text = label->AddComponent<Text>();
    auto placeholder = MakeRect("Placeholder", *fieldObject, {300, 40});
    placeholder->AddComponent<Text>().text = "手机号";
    auto& field = fieldObject->AddComponent<InputField>();
    field.textComponent = &text;
    field.placeholder = placeholder.get();
    field.characterLimit = 4;
    field.contentType = ContentType::IntegerNumber;
    std::vector<std::string> changes, edits;
    field.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field.onEndEdit.AddListener([&](const std::string& t) { edits.push_back(t); });
    // The label and placeholder were assigned directly after the component was added, so the field
    // is told to refresh them before the first check.
    field.ForceLabelUpdate();
    EXPECT_TRUE(placeholder->ActiveSelf());

    UiDriver::Type("12");  // nothing selected: nothing typed
    EXPECT_TRUE(field.GetText().empty());
    ASSERT_TRUE(UiDriver::Click("Canvas/Phone"));
    EXPECT_TRUE(field.IsFocused());
    // The integer type drops the letter, leaving 12. Typing 345 then adds 3 and 4 and stops at the
    // limit of 4 characters.
    UiDriver::Type("1a2");
    UiDriver::Type("345");
    UiDriver::Type("6");  // at the limit: no change, no event
    // Setting the text it already has must not raise an event.
    field.SetText("1234");
    EXPECT_EQ(field.GetText(), "1234");
    // One event per Type call that changed the text, not one per character. The refused 6 and the
    // repeated SetText add none.
    EXPECT_EQ(changes, (std::vector<std::string>{"12", "1234"}));
    EXPECT_EQ(text.text, "1234");
    EXPECT_FALSE(placeholder->ActiveSelf());

    UiDriver::ClickAt({5, 5});  // elsewhere: the field ends its edit
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(edits, (std::vector<std::string>{"1234"}));

    field.contentType = ContentType::Password;
    field.characterLimit = 0;
    // Four characters in eight UTF-8 bytes. Four stars show that masking counts characters, and
    // the full text shows that a limit of 0 does not cut it down to nothing.
    field.SetText("密码ab");
    EXPECT_EQ(text.text, "****");
    EXPECT_EQ(field.GetText(), "密码ab");
}

}  // namespace
