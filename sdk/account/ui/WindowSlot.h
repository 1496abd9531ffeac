#pragma once
// The one window of a loader (login or binding): made from its resource on
// first use (a root object of the given name, its view C), destroyed on
// Close (deactivated first, the destroy at the end of the frame). The view
// is held weakly: a window destroyed elsewhere reads as no view while
// `isLoaded` stays true until Close. Main thread.
#include "platform/engine/Player.h"
#include "sdk/account/ui/ViewLoader.h"

namespace Quorvel::Sdk::Account {

template <class C>
struct WindowSlot {
    bool isLoaded = false;
    platform::ComponentRef<C> view;

    // Loads the window when none is loaded (`onMade` gets a fresh view);
    // the view, or null.
    template <class F>
    C* Prepare(const char* resource, const char* name, F&& onMade) {
        if (isLoaded)
            return view.Get();
        C* made = InstantiateView<C>(resource, name);
        if (!made)
            return nullptr;
        onMade(*made);
        view = made;
        isLoaded = true;
        return made;
    }

    void Close() {
        if (!isLoaded)
            return;
        if (C* v = view.Get()) {
            v->Owner().SetActive(false);
            v->GetPlayer().Destroy(v->Owner());
        }
        view = nullptr;
        isLoaded = false;
    }
};

}  // namespace Quorvel::Sdk::Account
