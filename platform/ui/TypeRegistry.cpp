/*
 * Keeps the table of component types that resources can name, turns JSON values into field values,
 * and runs the event bindings made from them. RegisterUiTypes fills the table and has to run
 * before a resource using these types is read, because ParseBindings looks up methods in it.
 * Bindings are checked in full when parsed, with FieldError for the first mismatch;
 * PersistentCall::Invoke looks everything up again by name at call time and quietly does nothing
 * if something no longer matches. "GameObject" is handled apart from the table in both places.
 */
#include "platform/ui/TypeRegistry.h"

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace platform::ui {
namespace {

// Registered types by name. Main thread (registration at start-up).
std::map<std::string, TypeInfo, std::less<>>& Types() {
    // Created on first use, so registration does not depend on the initialisation order of other
    // statics. The transparent comparator lets Find search with a string_view without building a
    // string.
    static std::map<std::string, TypeInfo, std::less<>> types;
    return types;
}

const char* KindName(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::None:
            return "no argument";
        case ArgumentKind::Text:
            return "a text";
        case ArgumentKind::Bool:
            return "a bool";
        case ArgumentKind::Number:
            return "a number";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// Maps the variant's position to a kind, so the cases must follow the order of the alternatives in
// EventArgument: text, bool, number. Anything else, the empty state included, counts as no
// argument.
ArgumentKind KindOf(const EventArgument& a) {
    switch (a.index()) {
        case 1:
            return ArgumentKind::Text;
        case 2:
            return ArgumentKind::Bool;
        case 3:
            return ArgumentKind::Number;
        default:
            return ArgumentKind::None;
    }
}

// The pseudo-type "GameObject": SetActive(bool) on the target itself.
const MethodInfo* GameObjectMethod(std::string_view name) {
    // Its call member is left empty and must not be invoked; the entry serves only for checking
    // the argument's kind, and Invoke calls SetActive itself.
    static const MethodInfo setActive{ArgumentKind::Bool, {}};
    return name == "SetActive" ? &setActive : nullptr;
}

// Gives null both for an unregistered component and for an unknown method, so callers cannot tell
// the two apart. A found pointer refers to the registry's own entry.
const MethodInfo* FindMethod(std::string_view component, std::string_view method) {
    if (component == "GameObject")
        return GameObjectMethod(method);
    const TypeInfo* type = TypeRegistry::Find(component);
    if (!type)
        return nullptr;
    auto it = type->methods.find(method);
    return it == type->methods.end() ? nullptr : &it->second;
}

}  // namespace

// The pointer stays valid while other types are added, since map nodes do not move; registering
// the same name again changes what it points to.
const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
    auto name = info.name;
    // Assigns the whole TypeInfo, so fields and methods of an earlier registration under this name
    // are dropped, not merged.
    return Types()[name] = std::move(info);
}

void PersistentCall::Invoke(const EventArgument& eventArgument) const {
    GameObject* object = target.Get();
    // Without a target object the call is skipped silently.
    if (!object)
        return;
    // A dynamic binding passes on what the event delivers; otherwise the value stored in the
    // binding is used and the event's is ignored.
    const EventArgument& argument = dynamic ? eventArgument : this->argument;
    if (component == "GameObject") {
        if (method == "SetActive" && argument.index() == 2)
            object->SetActive(std::get<bool>(argument));
        return;
    }
    const TypeInfo* type = TypeRegistry::Find(component);
    const MethodInfo* m = FindMethod(component, method);
    // The kind must match before the call: the wrappers made by TypeBuilder::Method read the
    // argument with std::get, which throws on another alternative.
    if (!type || !m || KindOf(argument) != m->kind)
        return;
    // The component is searched for on each call, not remembered, so one added or removed after
    // loading is taken into account. The wrapper casts it to the registered type, which is why it
    // must come from that type's own find.
    if (Component* c = type->find(*object))
        m->call(*c, argument);
}

namespace detail {

// Accepts "@" alone as well as "@path" and returns the text with its '@'. The view points into the
// JSON value, so it must not outlive it.
std::string_view RequireReference(const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty() ||
        value.get_ref<const std::string&>().front() != '@')
        throw FieldError("expected a reference \"@path\"");
    return value.get_ref<const std::string&>();
}

// Whole numbers are accepted as well as fractions. The value is read as a double and checked to be
// finite before it is narrowed.
float ParseNumber(const Json& value) {
    if (!value.is_number())
        throw FieldError("expected a number");
    const double v = value.get<double>();
    if (!std::isfinite(v))
        throw FieldError("expected a finite number");
    return static_cast<float>(v);
}

int ParseInt(const Json& value) {
    // Tests how the number is written, not its value: 3 passes, 3.0 does not.
    if (!value.is_number_integer())
        throw FieldError("expected a whole number");
    return value.get<int>();
}

bool ParseBool(const Json& value) {
    if (!value.is_boolean())
        throw FieldError("expected true or false");
    return value.get<bool>();
}

std::string ParseText(const Json& value) {
    if (!value.is_string())
        throw FieldError("expected a text");
    return value.get<std::string>();
}

// A value that is not a string and a string that does not parse both end in the same error.
Color ParseColor(const Json& value) {
    if (value.is_string()) {
        if (auto c = ParseHtmlColor(value.get_ref<const std::string&>()))
            return *c;
    }
    throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
}

Vector2 ParseVector2(const Json& value) {
    if (!value.is_array() || value.size() != 2)
        throw FieldError("expected [x, y]");
    // Each element goes through ParseNumber, so a pair such as [1, "2"] is refused too.
    return {ParseNumber(value[0]), ParseNumber(value[1])};
}

std::shared_ptr<Sprite> ParseSprite(const Json& value) {
    const std::string path = ParseText(value);
    // Both ways of failing, a null result and a PngError, become FieldError, the type to which the
    // loader adds the resource, node and field.
    try {
        if (auto sprite = Sprite::Load(path))
            return sprite;
    } catch (const PngError& e) {
        throw FieldError(e.what());
    }
    throw FieldError("no picture \"" + path + "\"");
}

// Builds the whole list before returning it, so an error in one binding means none are handed
// over. The checks run from the outside in: member names, target, component and method, then the
// kind of the argument.
std::vector<PersistentCall> ParseBindings(const Json& value, const ObjectResolver& resolve,
                                          ArgumentKind eventKind) {
    if (!value.is_array())
        throw FieldError("expected a list of bindings");
    std::vector<PersistentCall> calls;
    for (const auto& item : value) {
        if (!item.is_object())
            throw FieldError("a binding is not an object");
        // Unknown members are refused by name, so that a misspelt "argument" is reported as such
        // and not taken for a missing one.
        for (const auto& [key, v] : item.items()) {
            if (key != "target" && key != "component" && key != "method" && key != "argument" &&
                key != "dynamic")
                throw FieldError("unknown binding member \"" + key + "\"");
        }
        PersistentCall call;
        // A missing "target" becomes a null value, which RequireReference refuses. The reference
        // points into the temporary returned by value(), so resolve has to use it within this same
        // statement.
        call.target = ObjectRef(&resolve(RequireReference(item.value("target", Json()))));
        call.component = ParseText(item.value("component", Json()));
        call.method = ParseText(item.value("method", Json()));
        const MethodInfo* method = FindMethod(call.component, call.method);
        if (!method)
            throw FieldError("unknown method \"" + call.method + "\" of \"" + call.component + "\"");
        // Find cannot give null here: for a component other than "GameObject", FindMethod has
        // already found its type. This check makes sure that the target really carries the
        // component.
        if (call.component != "GameObject" && !TypeRegistry::Find(call.component)->find(*call.target.Get()))
            throw FieldError("\"" + item["target"].get<std::string>() + "\" has no " + call.component);
        call.dynamic = item.value("dynamic", false);
        if (call.dynamic) {
            // A dynamic binding has no fixed value to check, so the event's own kind must equal
            // the method's. An "argument" given next to "dynamic": true is not read.
            if (method->kind != eventKind)
                throw FieldError("method \"" + call.method + "\" takes " + KindName(method->kind) +
                                 ", the event gives " + KindName(eventKind));
        } else if (auto a = item.find("argument"); a != item.end()) {
            if (a->is_string())
                call.argument = a->get<std::string>();
            else if (a->is_boolean())
                call.argument = a->get<bool>();
            else if (a->is_number())
                call.argument = static_cast<float>(a->get<double>());
            else
                throw FieldError("an argument is a text, a bool or a number");
        }
        // No conversion takes place between kinds: for SetActive, true is accepted, while 1 is a
        // number and "true" a text, and both are refused. A missing "argument" leaves the call's
        // default to be compared.
        if (!call.dynamic && KindOf(call.argument) != method->kind)
            throw FieldError("method \"" + call.method + "\" takes " + KindName(method->kind));
        calls.push_back(std::move(call));
    }
    return calls;
}

}  // namespace detail

namespace {

// Registers the fields both layout groups take from LayoutGroup, so G must derive from it. The
// type enters the registry when the temporary builder is destroyed at the end of the statement.
template <class G>
void RegisterLayoutGroup(std::string name,
                         const std::vector<std::pair<std::string, TextAnchor>>& anchors) {
    RegisterType<G>(std::move(name))
        .template Setter<std::vector<float>>(
            "padding",
            [](G& g, std::vector<float> p) {
                // The conversion to a list of floats accepts any length, so the count is checked
                // here, before the elements are read by index.
                if (p.size() != 4)
                    throw FieldError("expected [left, right, top, bottom]");
                g.padding = {p[0], p[1], p[2], p[3]};
            })
        .Enum("childAlignment", &LayoutGroup::childAlignment, anchors)
        .Field("spacing", &LayoutGroup::spacing)
        .Field("childControlWidth", &LayoutGroup::childControlWidth)
        .Field("childControlHeight", &LayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
}

}  // namespace

// Each statement below builds one type and adds it to the registry at its semicolon, when the
// temporary builder is destroyed. The names given here are the ones resources use, so renaming one
// breaks the resources that mention it. Running this again replaces the entries.
void RegisterUiTypes() {
    RegisterType<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("localScale", &RectTransform::localScale)
        .Field("localRotationZ", &RectTransform::localRotationZ);
    RegisterType<Canvas>("Canvas").Field("sortingOrder", &Canvas::sortingOrder);
    RegisterType<CanvasScaler>("CanvasScaler")
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    RegisterType<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    RegisterType<Image>("Image")
        .Field("color", &Image::color)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("sprite", &Image::sprite);
    // Shared by Text and both layout groups. Each Enum setter captures its own copy, so the table
    // may go out of scope when this function returns.
    const std::vector<std::pair<std::string, TextAnchor>> anchors = {
        {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
    // The colour and raycast flag sit beside the text's own members; Field also takes members of a
    // base class, since it casts to the member's class when setting.
    RegisterType<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("raycastTarget", &Text::raycastTarget)
        .Field("fontSize", &Text::fontSize)
        .Field("richText", &Text::richText)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold)
        .Enum("alignment", &Text::alignment, anchors);
    RegisterType<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick);
    // "isOn" is set through SetIsOnWithoutNotify, whereas bindings reach the toggle through the
    // registered method SetIsOn, which takes the kind of argument its signature dictates.
    RegisterType<Toggle>("Toggle")
        .Field("interactable", &Toggle::interactable)
        .Setter<bool>("isOn", [](Toggle& t, bool on) { t.SetIsOnWithoutNotify(on); })
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("group", &Toggle::group)
        .Field("graphic", &Toggle::graphic)
        .Method("SetIsOn", &Toggle::SetIsOn);
    RegisterType<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    // As with the toggle, the initial "text" goes through a WithoutNotify function instead of a
    // plain member. The enum names are matched exactly, case included, and an unknown one raises
    // FieldError.
    RegisterType<InputField>("InputField")
        .Field("interactable", &InputField::interactable)
        .Field("characterLimit", &InputField::characterLimit)
        .Enum("keyboardType", &InputField::keyboardType,
              {{"Default", KeyboardType::Default},
               {"PhonePad", KeyboardType::PhonePad},
               {"NumberPad", KeyboardType::NumberPad}})
        .Enum("contentType", &InputField::contentType,
              {{"Standard", ContentType::Standard},
               {"IntegerNumber", ContentType::IntegerNumber},
               {"Password", ContentType::Password},
               {"Pin", ContentType::Pin}})
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Setter<std::string>("text",
                             [](InputField& f, std::string t) { f.SetTextWithoutNotify(t); })
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Field("onSelect", &InputField::onSelect)
        .Field("onDeselect", &InputField::onDeselect);
    RegisterLayoutGroup<VerticalLayoutGroup>("VerticalLayoutGroup", anchors);
    RegisterLayoutGroup<HorizontalLayoutGroup>("HorizontalLayoutGroup", anchors);
    // One table for both axes of ContentSizeFitter.
    const std::vector<std::pair<std::string, ContentSizeFitter::FitMode>> fits = {
        {"Unconstrained", ContentSizeFitter::FitMode::Unconstrained},
        {"MinSize", ContentSizeFitter::FitMode::MinSize},
        {"PreferredSize", ContentSizeFitter::FitMode::PreferredSize}};
    // Registered without fields or methods: a resource can name this type and the next, but there
    // is nothing on them to set or bind.
    RegisterType<EventSystem>("EventSystem");
    RegisterType<StandaloneInputModule>("StandaloneInputModule");
    RegisterType<ContentSizeFitter>("ContentSizeFitter")
        .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, fits)
        .Enum("verticalFit", &ContentSizeFitter::verticalFit, fits);
    RegisterType<RichLabel>("RichLabel").Field("text", &RichLabel::text);
    // Registers the rich-text package's module separately from the widgets above.
    RegisterRichTextModule();
}

}  // namespace platform::ui
