#pragma once
// Loading the account module's UI resources: a missing or broken resource
// is one error line of the account log and no view. Main thread.
#include <exception>
#include <memory>
#include <string>

#include "platform/engine/Player.h"
#include "platform/ui/UIResource.h"

namespace Quorvel::Sdk::Account {

// The resource at `path`, or null (logged).
std::shared_ptr<const platform::ui::UIResource> LoadView(const char* path);
void LogViewError(const std::string& text);

// A new root object of the resource named `name`, and its component C
// (searched in the whole tree); null (logged) when it cannot be made.
template <class C>
C* InstantiateView(const platform::ui::UIResource& resource, const char* name) {
    try {
        auto object = resource.Instantiate();
        object->SetName(name);
        if (C* component = object->GetComponentInChildren<C>(true))
            return component;
        platform::Player::Current().Destroy(*object);
        LogViewError("UI resource \"" + resource.Path() + "\" has no component of its view");
    } catch (const std::exception& e) {
        LogViewError(e.what());
    }
    return nullptr;
}

template <class C>
C* InstantiateView(const char* path, const char* name) {
    auto resource = LoadView(path);
    return resource ? InstantiateView<C>(*resource, name) : nullptr;
}

}  // namespace Quorvel::Sdk::Account
