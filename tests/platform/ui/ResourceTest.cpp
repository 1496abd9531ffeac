// UI resources as data: trees of named objects, components by type name,
// fields and bindings by name, and the errors that name resource, node and
// field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIResource.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;
using platform::ComponentRef;
using platform::ObjectRef;

// Panels are created by type name from JSON, so a test can't hand them a log; they reach it
// through this pointer. It is set only between SetUp and TearDown of ResourceTest, and Panel uses
// it without a null check, so no Panel may wake or be called outside that span.
std::vector<std::string>* gEvents = nullptr;

// Notes what it saw of its fields when it woke, and the bound calls.
class Panel : public platform::Component {
public:
    ComponentRef<Text> label;
    ObjectRef closeButton;
    float speed = 0;
    std::string title;
    Color tint;
    std::vector<ComponentRef<Text>> lines;

    // Reads the bound fields at the moment of waking. An unbound label is written as "unbound"
    // instead of being dereferenced, so a wrong order would show as a different entry and not as a
    // crash.
    void Awake() override {
        gEvents->push_back(Owner().Name() + " wakes: label " + (label ? label->text : "unbound") +
                           ", " + std::to_string(lines.size()) + " lines");
    }
    void Press() { gEvents->push_back("Press"); }
    // The parameter type decides which JSON argument a binding may carry: a string here, a bool
    // for Flag, and none for Press and Close.
    void Name(const std::string& name) { gEvents->push_back("Name " + name); }
    void Flag(bool on) { gEvents->push_back(std::string("Flag ") + (on ? "on" : "off")); }
    void Close() {
        gEvents->push_back("Close");
        // Called while the click that led here is still being handled, so the object must outlive
        // this call. The destruction is complete only after the next frame.
        GetPlayer().Destroy(Owner());
    }
};

// The strings are the names that the JSON uses for fields and methods. Only label is required:
// leaving it out is an error, while the other fields may be absent and then keep their initial
// values.
void RegisterPanel() {
    RegisterType<Panel>("Panel")
        .Required("label", &Panel::label)
        .Field("closeButton", &Panel::closeButton)
        .Field("speed", &Panel::speed)
        .Field("title", &Panel::title)
        .Field("tint", &Panel::tint)
        .Field("lines", &Panel::lines)
        .Method("Press", &Panel::Press)
        .Method("Name", &Panel::Name)
        .Method("Flag", &Panel::Flag)
        .Method("Close", &Panel::Close);
}

// A dialog: a canvas root with the Panel, a label, and a button whose click
// is bound three ways.
const char* kDialog = R"({
  "name": "Dialog",
  "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "sortingOrder": 5},
    {"type": "Panel", "label": "@Body/Label", "closeButton": "@Body/Close", "speed": 2.5,
     "title": "标题", "tint": "#FF000080", "lines": ["@Body/Label", "@Body/Close/Caption"]}
  ],
  "children": [
    {"name": "Body", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]}],
     "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 40], "anchoredPosition": [0, 100]},
        {"type": "Text", "text": "hello", "fontSize": 20, "alignment": "MiddleCenter"}]},
      {"name": "Close", "components": [
        {"type": "RectTransform", "sizeDelta": [120, 40], "anchoredPosition": [0, -100]},
        {"type": "Image", "color": "#3366CC"},
        {"type": "Button", "onClick": [
          {"target": "@", "component": "Panel", "method": "Press"},
          {"target": "@", "component": "Panel", "method": "Name", "argument": "ok"},
          {"target": "@Body/Label", "component": "GameObject", "method": "SetActive",
           "argument": false},
          {"target": "@", "component": "Panel", "method": "Close"}]}],
       "children": [
        {"name": "Caption", "active": false, "components": [
          {"type": "RectTransform"}, {"type": "Text", "text": "关闭"}]}]}
    ]}
  ]
})";

class ResourceTest : public testsupport::UiFixture {
protected:
    // The base fixture comes first, and the log is in place before a test can create a Panel.
    void SetUp() override {
        UiFixture::SetUp();
        gEvents = &events_;
        RegisterPanel();
    }
    // The reverse order: the log stays reachable while the base fixture tears down, and only then
    // is the pointer cleared, before events_ goes away with the fixture.
    void TearDown() override {
        UiFixture::TearDown();
        gEvents = nullptr;
    }
    std::vector<std::string> events_;
};

TEST_F(ResourceTest, BuildsANamedTreeWithFieldsBoundBeforeAnyWake) {
    // The file is written with its .json extension and instantiated without it.
    WriteResource("Test/Dialog.json", kDialog);
    auto dialog = UIResource::Instantiate("Test/Dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Name(), "Dialog");
    auto* panel = dialog->GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    // One entry, so the Panel woke once. It sits on the root, yet it already sees the text of a
    // child that the JSON lists after it, so the whole tree is built and bound before Awake runs.
    // The second line refers to the inactive Caption, which shows that references reach inactive
    // objects too.
    EXPECT_EQ(events_, (std::vector<std::string>{"Dialog wakes: label hello, 2 lines"}));
    EXPECT_EQ(panel->label.Get(), dialog->Find("Body/Label")->GetComponent<Text>());
    EXPECT_EQ(panel->closeButton.Get(), dialog->Find("Body/Close"));
    EXPECT_FLOAT_EQ(panel->speed, 2.5f);
    EXPECT_EQ(panel->title, "标题");
    // The last two digits, 80, are hexadecimal for 128, so alpha is 128/255, about 0.502. The
    // comparison is exact, and writing 0.5 here would fail.
    EXPECT_EQ(panel->tint, (Color{1, 0, 0, 128 / 255.0f}));
    // Find returns inactive objects as well; otherwise this would dereference null.
    EXPECT_FALSE(dialog->Find("Body/Close/Caption")->ActiveSelf());
    EXPECT_EQ(dialog->GetComponent<Canvas>()->sortingOrder, 5);
    EXPECT_EQ(dialog->Find("Body/Label")->GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);

    // Each instantiation makes new objects.
    auto second = UIResource::Instantiate("Test/Dialog");
    EXPECT_NE(second.get(), dialog.get());
    EXPECT_EQ(P().FindRoots("Dialog").size(), 2u);
}

TEST_F(ResourceTest, BoundClickRunsInOrderAndMayDestroyItsOwnObject) {
    WriteResource("Test/Dialog.json", kDialog);
    auto dialog = UIResource::Instantiate("Test/Dialog");
    P().RunFrame(16);
    // Drops the entry from waking, so that the list below holds only what the click caused.
    events_.clear();
    std::string error;
    ASSERT_TRUE(UiDriver::Click("Dialog/Body/Close", &error)) << error;
    // Four calls are bound but three entries appear. The third call is SetActive on the Label's
    // object, which logs nothing and is checked on the next line.
    EXPECT_EQ(events_, (std::vector<std::string>{"Press", "Name ok", "Close"}));
    // The dialog can still be searched after Close, because Destroy has not yet taken effect. It
    // is reported destroyed after the next frame, and the shared pointer held here keeps the
    // object valid for that check.
    EXPECT_FALSE(dialog->Find("Body/Label")->ActiveSelf());
    P().RunFrame(16);
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_TRUE(P().FindRoots("Dialog").empty());
}

// Each case breaks one thing in an otherwise valid resource, so the message can come from that
// fault alone. The first one, for example, gives a correct label beside the misspelt one, so the
// complaint is about the unknown field and not about a missing one.
TEST_F(ResourceTest, ErrorsNameTheResourceTheNodeAndTheField) {
    struct Case {
        const char* what;
        std::string json;
        // Looked for as a part of the error text, so a case may leave out the prefix with the
        // resource and node.
        std::string message;
    };
    const std::string label =
        R"({"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]})";
    // Puts the given text straight after the Panel's type, so it must be empty or start with a
    // comma. root("") yields a Panel with no fields at all.
    const auto root = [&](const std::string& panelFields) {
        return R"({"name": "Root", "components": [{"type": "Panel")" + panelFields +
               R"(}], "children": [)" + label + "]}";
    };
    const std::vector<Case> cases = {
        {"a misnamed field", root(R"(, "label": "@Label", "lable": "@Label")"),
         "UI resource \"Test/Bad\", node \"Root\", field \"lable\": unknown field of Panel"},
        {"a required field missing", root(""),
         "UI resource \"Test/Bad\", node \"Root\", field \"label\": required field of Panel is "
         "missing"},
        {"a bad path", root(R"(, "label": "@Lable")"),
         "UI resource \"Test/Bad\", node \"Root\", field \"label\": no object at \"@Lable\""},
        {"a reference to the wrong component", root(R"(, "label": "@")"),
         "field \"label\": \"@\" (Root) has no component of the field's type"},
        {"a mistyped field", root(R"(, "label": "@Label", "speed": "fast")"),
         "field \"speed\": expected a number"},
        {"an unknown type",
         R"({"name": "Root", "children": [{"name": "Child", "components": [{"type": "Txet"}]}]})",
         "UI resource \"Test/Bad\", node \"Root/Child\", field \"type\": unknown component type "
         "\"Txet\""},
        {"an unknown method",
         R"({"name": "Root", "components": [{"type": "Panel", "label": "@Label"},
            {"type": "Button", "onClick": [{"target": "@", "component": "Panel",
            "method": "Presss"}]}], "children": [)" +
             label + "]}",
         "node \"Root\", field \"onClick\": unknown method \"Presss\" of \"Panel\""},
        {"an argument of the wrong kind",
         R"({"name": "Root", "components": [{"type": "Panel", "label": "@Label"},
            {"type": "Button", "onClick": [{"target": "@", "component": "Panel",
            "method": "Flag", "argument": "yes"}]}], "children": [)" +
             label + "]}",
         "field \"onClick\": method \"Flag\" takes a bool"},
        {"a node without a name", R"({"name": "Root", "children": [{"components": []}]})",
         "UI resource \"Test/Bad\", node \"Root\", field \"name\": every node needs a name"},
        {"not JSON", "{", "UI resource \"Test/Bad\": not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteResource("Test/Bad.json", c.json);
        // Every case rewrites the same file, perhaps within one tick of the file clock, so the
        // time is set by hand. events_ grows by at least one in each round, which moves the first
        // case by 0 seconds, the second by 1 and so on. Without this, a case could be served the
        // content of the one before.
        std::filesystem::last_write_time(
            assetsDir_.Path() / "Resources/Test/Bad.json",
            std::filesystem::file_time_type::clock::now() + std::chrono::seconds(events_.size()));
        events_.push_back(c.what);  // a new modification time for every case
        try {
            UIResource::Instantiate("Test/Bad");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const UiResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Nothing of a failed instantiation woke or stays.
    P().RunFrame(16);
    // Every case that parses names its root "Root", so this one lookup covers them all.
    EXPECT_TRUE(P().FindRoots("Root").empty());
    EXPECT_THROW(UIResource::Instantiate("Test/Missing"), UiResourceError);
    EXPECT_THROW(UIResource::Instantiate("../Test/Bad"), UiResourceError);
    // Load reports a missing resource with null, where Instantiate throws for the same path, so a
    // caller can ask for a resource that may not exist.
    EXPECT_EQ(UIResource::Load("Test/Missing"), nullptr);
}

}  // namespace
