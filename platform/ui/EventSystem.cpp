/*
 * Routes pointer and keyboard input to scene objects. A click is tested against the graphics in
 * drawing order, goes to the nearest object with a click handler at or above the topmost hit, and
 * may end the current selection on the way. Typed text and backspace go to the selected input
 * field, which is one reference shared by the whole process.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Player.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

EventSystem* EventSystem::FindInScene() {
    for (const auto& root : Player::Current().Roots()) {
        if (root->IsDestroyed() || !root->ActiveInHierarchy())
            continue;
        if (auto* found = root->GetComponentInChildren<EventSystem>())
            return found;
    }
    return nullptr;
}

namespace {

// Main thread.
ComponentRef<InputField>& SelectedField() {
    static ComponentRef<InputField> field;
    return field;
}

// Visits an object's own graphics before its children's, so children come later in drawing order.
// An inactive or destroyed object cuts off its whole subtree.
void Visit(GameObject& object, float parentAlpha,
           const std::function<void(Graphic&, float)>& visit) {
    if (object.IsDestroyed() || !object.ActiveInHierarchy())
        return;
    float alpha = parentAlpha;
    for (const CanvasGroup* g : object.GetComponents<CanvasGroup>()) alpha *= g->alpha;
    for (Graphic* graphic : object.GetComponents<Graphic>()) {
        if (graphic->HasWoken())
            visit(*graphic, alpha);
    }
    const auto children = object.Children();
    for (GameObject* child : children) Visit(*child, alpha, visit);
}

}  // namespace

void ForEachGraphicInDrawOrder(const std::function<void(Graphic&, float)>& visit) {
    for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) Visit(canvas->Owner(), 1, visit);
}

InputField* EventSystem::Selected() {
    InputField* field = SelectedField().Get();
    // A field on an inactive object counts as not selected, but the reference is kept, so it can
    // count again once the object is active.
    return field && field->Owner().ActiveInHierarchy() ? field : nullptr;
}

void EventSystem::Select(InputField* field) {
    // Read from the reference and not through Selected(), so a field whose object went inactive
    // still gets its closing events.
    InputField* old = SelectedField().Get();
    if (old == field)
        return;
    // Stored before the events run, so a handler that asks for the selection sees the new one.
    SelectedField() = field;
    if (old) {
        old->onEndEdit.Invoke(old->GetText());
        old->onDeselect.Invoke(old->GetText());
    }
    if (field)
        field->onSelect.Invoke(field->GetText());
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 point) {
    std::vector<GameObject*> hits;
    ForEachGraphicInDrawOrder([&](Graphic& g, float) {
        if (!g.raycastTarget || !CanvasGroup::BlocksRaycasts(g.Owner()))
            return;
        const auto* rt = RectTransform::Of(g.Owner());
        Vector2 local;
        // The local point is used only if the conversion succeeded; a graphic without a
        // RectTransform is never hit.
        if (rt && ScreenPointToLocalPointInRectangle(*rt, point, local) &&
            rt->GetRect().Contains(local))
            hits.push_back(&g.Owner());
    });
    // Drawing order ends with the topmost graphic, and Raycast takes the first entry.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::Raycast(Vector2 point) {
    const auto hits = RaycastAll(point);
    return hits.empty() ? nullptr : hits.front();
}

GameObject* EventSystem::Click(Vector2 point) {
    GameObject* hit = Raycast(point);
    GameObject* target = nullptr;
    std::vector<IPointerClickHandler*> handlers;
    // Climbs until an object has handlers: a click on a label inside a button reaches the button.
    // Graphics below the topmost hit are not tried.
    for (GameObject* o = hit; o && handlers.empty(); o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (auto* h = dynamic_cast<IPointerClickHandler*>(c.get()))
                handlers.push_back(h);
        }
        if (!handlers.empty())
            target = o;
    }
    // Runs before the click handlers, so the old field's end-edit events come first. A click that
    // finds no target also deselects; one on the selected field's own object does not.
    if (InputField* selected = Selected(); selected && &selected->Owner() != target)
        Select(nullptr);
    const PointerEventData event{point};
    for (IPointerClickHandler* h : handlers) h->OnPointerClick(event);
    return target;
}

void EventSystem::Type(std::string_view text) {
    // Without an active selected field the text is dropped.
    if (InputField* field = Selected())
        field->Type(text);
}

void EventSystem::Backspace() {
    if (InputField* field = Selected())
        field->Backspace();
}

}  // namespace platform::ui
