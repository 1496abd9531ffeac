#pragma once
// Scene objects and components. Main thread only.
//
// A GameObject is owned by its Player (shared_ptr); callers may keep a
// shared_ptr or weak_ptr, but a destroyed object has no components left and
// IsDestroyed() is true. Destroy() is deferred to the end of the frame; then
// the destroy token fires (waits tied to it end at once), OnDestroy runs on
// each component, and the components are freed.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Cancellation.h"

namespace platform {

class Player;
class GameObject;

namespace detail {
class Scheduler;
}

class Component {
public:
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

    GameObject& Owner() const { return *owner_; }
    Player& GetPlayer() const;
    // Fires when the owner is destroyed.
    CancellationToken DestroyToken() const;

private:
    friend class GameObject;
    friend class Player;
    GameObject* owner_ = nullptr;
    bool started_ = false;
};

// A repeating main-thread task on scaled game time, owned by a GameObject:
// it ends when cancelled or when its owner is destroyed.
class RepeatingTask {
public:
    void Cancel() { cancelled_ = true; }
    bool IsCancelled() const { return cancelled_; }

private:
    friend class Player;
    friend class GameObject;
    friend class detail::Scheduler;
    std::function<void()> action_;
    double nextDueMs_ = 0;
    double intervalMs_ = 0;
    bool cancelled_ = false;
    std::weak_ptr<GameObject> owner_;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Player& player, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return name_; }
    Player& GetPlayer() const { return player_; }

    // Constructs the component, attaches it and calls Awake at once. Throws
    // std::logic_error on a destroyed object.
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

    Player& player_;
    std::string name_;
    std::vector<std::unique_ptr<Component>> components_;
    CancellationTokenSource destroySource_;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool persistent_ = false;
};

}  // namespace platform
