#pragma once
// UI resources: "<path>.json" files under the resources root
// (EngineResources), each a tree of named objects:
//   {"name": "AlertView", "active": true,
//    "components": [{"type": "RectTransform", "sizeDelta": [600, 400]},
//                   {"type": "SDKUIAlert", "titleLabel": "@Panel/Title"}],
//    "children": [ ...nodes... ]}
// Components are added by registered type name (TypeRegistry.h) and their
// fields bound by name when the resource is instantiated, before any
// component wakes; the tree then joins its parent and wakes (see Scene.h).
// An unknown type, field or method, a missing or mistyped required field or
// a bad reference fails the instantiation with a UiResourceError naming the
// resource path, the node and the field; nothing of it stays in the scene.
// Parsed files are cached by file and modification time; every
// instantiation makes new objects. Main thread.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/engine/LoadedObjects.h"
#include "platform/engine/Scene.h"

namespace platform::ui {

class UiResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UIResource {
public:
    // The resource at `path`; null when there is none. A file that is not
    // JSON, or not a tree of nodes, throws UiResourceError.
    static std::shared_ptr<const UIResource> Load(std::string_view path);
    // Loads (throwing UiResourceError when there is none) and instantiates.
    static std::shared_ptr<GameObject> Instantiate(std::string_view path, GameObject* parent = nullptr);

    // A new tree under `parent` (null: a root object).
    std::shared_ptr<GameObject> Instantiate(GameObject* parent = nullptr) const;
    const std::string& Path() const { return path_; }

    // Listed as a loaded TextAsset of `textBytes` while it lives.
    UIResource(std::string path, Json root, std::int64_t textBytes = 0);

private:
    std::string path_;
    Json root_;
    LoadedObjectRegistration registration_;
};

}  // namespace platform::ui
