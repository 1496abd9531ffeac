#pragma once
// Small widget steps the login and binding pages share: showing and hiding
// a widget's object, binding and unbinding clicks (unbinding removes every
// runtime listener, leaving the resource's bindings), emptying a field.
// Each does nothing for a missing widget. Main thread.
#include <functional>
#include <initializer_list>

#include "platform/engine/Scene.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"

namespace Quorvel::Sdk::Account::PageWidgets {

inline void SetShown(const platform::ObjectRef& object, bool shown) {
    if (auto* o = object.Get())
        o->SetActive(shown);
}

template <class C>
void SetShown(const platform::ComponentRef<C>& widget, bool shown) {
    if (auto* w = widget.Get())
        w->Owner().SetActive(shown);
}

inline void Bind(const platform::ComponentRef<platform::ui::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get())
        b->onClick.AddListener(std::move(action));
}

inline void UnbindAll(std::initializer_list<const platform::ComponentRef<platform::ui::Button>*> buttons) {
    for (const auto* button : buttons) {
        if (auto* b = button->Get())
            b->onClick.RemoveAllListeners();
    }
}

inline void Clear(const platform::ComponentRef<platform::ui::InputField>& field) {
    if (auto* f = field.Get())
        f->SetText("");
}

}  // namespace Quorvel::Sdk::Account::PageWidgets
