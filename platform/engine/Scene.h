#pragma once
// Scene objects and components. Main thread only.
//
// A GameObject is owned by its Player (shared_ptr); callers may keep a
// shared_ptr or weak_ptr, but a destroyed object has no components left and
// IsDestroyed() is true. Destroy() is deferred to the end of the frame; then
// the destroy token fires (waits tied to it end at once), OnDisable and
// OnDestroy run on each component that woke, and the components are freed.
// Destroying an object destroys its children with it.
//
// Objects form trees (SetParent). An object is active in the hierarchy when
// it and every parent are active. A component wakes (Awake, then OnEnable)
// the first time its object is active in the hierarchy: at once in
// AddComponent on an active object, else when SetActive or SetParent makes
// it active, depth first in child order, the activity checked again before
// each wake (a parent that deactivates a child in its Awake stops the
// child's). Later switches of the activity call OnDisable / OnEnable on the
// components that woke. Inactive objects get no Start, Update, FixedUpdate
// or LateUpdate.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Timer.h"

namespace platform {

class Player;
class GameObject;

// The value a named message carries (none, a bool, a number or a text).
using MessageValue = std::variant<std::monostate, bool, double, std::string>;

namespace detail {
class Scheduler;
}

class Component {
public:
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}
    // A named message with its value (GameObject::SendMessage /
    // BroadcastMessage); true when the component handles it.
    virtual bool OnMessage(std::string_view /*name*/, const MessageValue& /*value*/) { return false; }

    GameObject& Owner() const { return *owner_; }
    Player& GetPlayer() const;
    // Fires when the owner is destroyed.
    CancellationToken DestroyToken() const;
    bool HasWoken() const { return awoken_; }

private:
    friend class GameObject;
    friend class Player;
    GameObject* owner_ = nullptr;
    bool awoken_ = false;
    bool enabled_ = false;  // OnEnable ran and no OnDisable since
    bool started_ = false;
};

// Scene tree order: an object, then its children in order (pre-order).
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Player& player, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Player& GetPlayer() const { return player_; }

    // Constructs the component and attaches it; it wakes at once when the
    // object is active in the hierarchy. Throws std::logic_error on a
    // destroyed object.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> list;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()))
                list.push_back(t);
        }
        return list;
    }
    // Self first, then the descendants depth first in child order; inactive
    // objects only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Walk(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> list;
        Walk(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) list.push_back(t);
            return true;
        });
        return list;
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_) {
            if (T* t = o->GetComponent<T>())
                return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Tree.
    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    // Moves the object under `parent` (null: a root), as its last child.
    // Throws std::invalid_argument for a parent in its own subtree, one of
    // another Player or a destroyed one.
    void SetParent(GameObject* parent);
    // The descendant at a '/'-separated path of child names ("Panel/Label"),
    // inactive ones included; null when there is none.
    GameObject* Find(std::string_view path) const;
    // "Root/Panel/Label".
    std::string Path() const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Calls OnMessage(name) on the components of this object (SendMessage)
    // or of it and its descendants active in the hierarchy (BroadcastMessage);
    // how many handled it.
    int SendMessage(std::string_view name, const MessageValue& value = {});
    int BroadcastMessage(std::string_view name, const MessageValue& value = {});

    CancellationToken DestroyToken() const { return destroySource_.Token(); }
    bool IsDestroyed() const { return destroyed_; }
    bool IsPersistent() const { return persistent_; }

    // Runs `action` first after `firstDelaySeconds`, then every
    // `intervalSeconds` of scaled game time, until cancelled or destroyed.
    std::shared_ptr<RepeatingTask> Repeat(std::function<void()> action, double firstDelaySeconds,
                                          double intervalSeconds);

private:
    friend class Player;
    void Attach(std::unique_ptr<Component> c);
    // Calls visit(object) in tree order while it returns true.
    bool Walk(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    // Wakes or enables the components of this subtree that are active in
    // the hierarchy now (checked again before every object).
    void Activate();
    // OnDisable on the enabled components of this subtree.
    void Deactivate();
    void Wake(Component& c);

    Player& player_;
    std::string name_;
    std::vector<std::unique_ptr<Component>> components_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;  // owned by the Player
    CancellationTokenSource destroySource_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool persistent_ = false;
};

// Holds another component without owning it: null once its object is
// destroyed (objects free their components only when destroyed).
template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* component)  // NOLINT: implicit like a pointer
        : component_(component) {
        if (component)
            object_ = component->Owner().weak_from_this();
    }
    T* Get() const {
        auto o = object_.lock();
        return o && !o->IsDestroyed() ? component_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    std::weak_ptr<GameObject> object_;
    T* component_ = nullptr;
};

// A scene object held without owning it; null once destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* object) {  // NOLINT: implicit like a pointer
        if (object)
            object_ = object->weak_from_this();
    }
    GameObject* Get() const {
        auto o = object_.lock();
        return o && !o->IsDestroyed() ? o.get() : nullptr;
    }
    GameObject* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    std::weak_ptr<GameObject> Weak() const { return object_; }

private:
    std::weak_ptr<GameObject> object_;
};

}  // namespace platform
