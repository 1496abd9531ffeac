/*
 * Drives the UI from paths and screen points. Click runs Find, IsVisible and CenterOf, then sends
 * the point through ClickAt, so the event system decides what receives it; ClickLink takes its
 * point from a link target and ends in ClickAt too. Focus, Blur and Type use no pointer and act on
 * the field or the selection directly.
 */
#include "platform/ui/UiDriver.h"

#include "platform/engine/Player.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform::ui {
namespace {

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

GameObject* UiDriver::Find(std::string_view path) {
    const auto slash = path.find('/');
    const std::string root(path.substr(0, slash));
    // "Root/Panel/Button" splits into "Root" and "Panel/Button"; a path without a slash leaves an
    // empty rest.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Roots may share a name, so the search goes on until one of them holds the rest. Visibility
    // is not considered here.
    for (const auto& candidate : Player::Current().FindRoots(root)) {
        if (GameObject* found = candidate->Find(rest))
            return found;
    }
    return nullptr;
}

bool UiDriver::IsVisible(const GameObject& object) {
    return !object.IsDestroyed() && object.ActiveInHierarchy() &&
           CanvasGroup::EffectiveAlpha(object) > 0;
}

std::optional<Vector2> UiDriver::CenterOf(const GameObject& object) {
    const auto* rt = RectTransform::Of(object);
    if (!rt)
        return std::nullopt;
    // The centre is taken in the object's own space and then mapped to the screen.
    return rt->LocalToScreen().Apply(rt->GetRect().Center());
}

GameObject* UiDriver::ClickAt(Vector2 point) {
    // The press informs code that reads Input; the event system's click runs the handlers.
    Input::PressPointer(point);
    return EventSystem::Click(point);
}

bool UiDriver::Click(std::string_view path, std::string* error) {
    GameObject* object = Find(path);
    if (!object || !IsVisible(*object)) {
        SetError(error, "\"" + std::string(path) + "\" is not visible");
        return false;
    }
    const auto center = CenterOf(*object);
    if (!center) {
        SetError(error, "\"" + std::string(path) + "\" has no rectangle");
        return false;
    }
    GameObject* handled = ClickAt(*center);
    // The click counts when it reached the object or an object above it.
    for (const GameObject* o = object; o && handled; o = o->Parent()) {
        if (o == handled)
            return true;
    }
    // The other direction: the handler may sit below the named object, as when the path names a
    // panel and a button covers its centre. When nothing handled the click, both loops are skipped
    // and the error says "nothing".
    for (const GameObject* o = handled; o; o = o->Parent()) {
        if (o == object)
            return true;
    }
    SetError(error, "the click on \"" + std::string(path) + "\" reached " +
                        (handled ? "\"" + handled->Path() + "\"" : std::string("nothing")));
    return false;
}

bool UiDriver::Focus(std::string_view path, std::string* error) {
    GameObject* object = Find(path);
    InputField* field = object ? object->GetComponent<InputField>() : nullptr;
    // A missing object also gives a null field, so the object is dereferenced only when it exists.
    if (!field || !IsVisible(*object) || !field->IsInteractable()) {
        SetError(error, "no usable input field at \"" + std::string(path) + "\"");
        return false;
    }
    field->ActivateInputField();
    return true;
}

void UiDriver::Blur() {
    EventSystem::Select(nullptr);
}

void UiDriver::Type(std::string_view text) {
    EventSystem::Type(text);
}

bool UiDriver::ClickLink(std::string_view name, std::string* error) {
    std::optional<Vector2> point;
    for (const auto& root : Player::Current().Roots()) {
        for (ILinkTarget* target : root->GetComponentsInChildren<ILinkTarget>()) {
            // The assignment is intended: the first target that returns a point wins, and the
            // check after the inner loop ends the outer one.
            if ((point = target->LinkPoint(name)))
                break;
        }
        if (point)
            break;
    }
    if (!point) {
        SetError(error, "no visible link named \"" + std::string(name) + "\"");
        return false;
    }
    // True means that the link was found and its point clicked; what the click reached is not
    // examined.
    ClickAt(*point);
    return true;
}

std::vector<std::string> UiDriver::VisibleTexts() {
    std::vector<std::string> texts;
    ForEachGraphicInDrawOrder([&](Graphic& g, float alpha) {
        // Other graphics, fully transparent texts and empty strings are left out.
        if (auto* text = dynamic_cast<Text*>(&g); text && alpha > 0 && !text->text.empty())
            texts.push_back(text->text);
    });
    return texts;
}

}  // namespace platform::ui
