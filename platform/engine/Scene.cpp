/*
 * Keeps the object tree and turns changes of activity into component callbacks. Attaching a
 * component, SetActive and SetParent all lead to Activate, Deactivate or Wake, which call Awake,
 * OnEnable and OnDisable through the Player's Invoke. Callbacks may change the tree while it is
 * being walked, so the loops work on copies or fixed counts and check the state again. Messages
 * and path lookup use the same child and component lists.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace platform {

Player& Component::GetPlayer() const {
    return owner_->GetPlayer();
}

CancellationToken Component::DestroyToken() const {
    return owner_->DestroyToken();
}

GameObject::GameObject(Player& player, std::string name)
    : player_(player), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
    if (destroyed_)
        throw std::logic_error("AddComponent on destroyed object \"" + name_ + "\"");
    c->owner_ = this;
    Component& ref = *c;
    // Stored before the wake, so Awake already sees the component on its object. The reference
    // stays valid when the vector grows, since only the owning pointers move.
    components_.push_back(std::move(c));
    if (ActiveInHierarchy())
        Wake(ref);
}

// Both flags are set before their callback, so a nested wake does not repeat it. Awake runs once
// in a component's life, OnEnable after each change to active.
void GameObject::Wake(Component& c) {
    if (destroyed_)
        return;
    if (!c.awoken_) {
        c.awoken_ = true;
        player_.Invoke(c, "Awake", [&] { c.Awake(); });
    }
    // Awake may have deactivated the object (or a parent).
    if (!c.enabled_ && !destroyed_ && ActiveInHierarchy()) {
        c.enabled_ = true;
        player_.Invoke(c, "OnEnable", [&] { c.OnEnable(); });
    }
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_)
            return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_ || destroyed_)
        return;
    const bool parentActive = !parent_ || parent_->ActiveInHierarchy();
    activeSelf_ = active;
    // Below an inactive parent only the object's own flag changes; the callbacks come when the
    // parent is activated and Activate reaches this child.
    if (!parentActive)
        return;
    if (active) {
        Activate();
    } else {
        Deactivate();
    }
}

void GameObject::Activate() {
    if (destroyed_ || !ActiveInHierarchy())
        return;
    // Components added by a wake wake themselves (AddComponent).
    const auto count = components_.size();
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        if (destroyed_ || !ActiveInHierarchy())
            return;
        Wake(*components_[i]);
    }
    const auto children = children_;  // a wake may move children
    // A child switched off by itself stays off, together with its subtree.
    for (GameObject* child : children) {
        if (child->parent_ == this && child->activeSelf_)
            child->Activate();
    }
}

void GameObject::Deactivate() {
    for (auto& c : components_) {
        if (!c->enabled_)
            continue;
        // Cleared before the callback, so a nested deactivation does not send OnDisable a second
        // time. Components that were never enabled were skipped above.
        c->enabled_ = false;
        Component& ref = *c;
        player_.Invoke(ref, "OnDisable", [&] { ref.OnDisable(); });
    }
    const auto children = children_;
    for (GameObject* child : children) {
        if (child->parent_ == this && child->activeSelf_)
            child->Deactivate();
    }
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_)
        return;
    if (parent) {
        if (&parent->player_ != &player_ || parent->destroyed_)
            throw std::invalid_argument("SetParent: \"" + parent->name_ +
                                        "\" is destroyed or of another Player");
        // Walks up from the new parent; meeting this object would mean a cycle, in which the loops
        // over parent_ would never end.
        for (const GameObject* o = parent; o; o = o->parent_) {
            if (o == this)
                throw std::invalid_argument("SetParent: \"" + parent->name_ +
                                            "\" is in the subtree of \"" + name_ + "\"");
        }
    }
    // Must be read before relinking, because callbacks are due only when the effective state
    // changes: moving from an active parent to an inactive one deactivates, moving between two
    // active ones calls nothing.
    const bool wasActive = ActiveInHierarchy();
    if (parent_)
        std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (destroyed_)
        return;
    const bool isActive = ActiveInHierarchy();
    if (isActive && !wasActive) {
        Activate();
    } else if (wasActive && !isActive) {
        Deactivate();
    }
}

// Takes one name per step, so "a/b" finds child "a", then its child "b". The first live child of a
// name wins without backtracking: if only a second "a" holds "b", the result is null. Inactive
// children are found too, and an empty path gives the object itself.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const GameObject* next = nullptr;
        for (GameObject* child : at->children_) {
            if (!child->destroyed_ && child->name_ == name) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const GameObject* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
    return path;
}

bool GameObject::Walk(bool includeInactive,
                      const std::function<bool(const GameObject&)>& visit) const {
    // True means go on: a skipped subtree does not end the walk over its siblings. Only visit
    // returning false stops everything.
    if (destroyed_ || (!includeInactive && !ActiveInHierarchy()))
        return true;
    if (!visit(*this))
        return false;
    for (const GameObject* child : children_) {
        if (!child->Walk(includeInactive, visit))
            return false;
    }
    return true;
}

int GameObject::SendMessage(std::string_view name, const MessageValue& value) {
    int handled = 0;
    // Components added by a handler do not get this message, and delivery stops once the object is
    // destroyed.
    const auto count = components_.size();
    for (std::size_t i = 0; i < count && i < components_.size() && !destroyed_; ++i) {
        Component& c = *components_[i];
        player_.Invoke(c, "SendMessage", [&] { handled += c.OnMessage(name, value) ? 1 : 0; });
    }
    return handled;
}

int GameObject::BroadcastMessage(std::string_view name, const MessageValue& value) {
    // Targets are collected first and held weakly, since a handler may destroy, deactivate or move
    // objects still to come. Each is checked again just before its turn. The result counts
    // components that handled the message, not objects.
    std::vector<std::weak_ptr<GameObject>> targets;
    Walk(false, [&](const GameObject& o) {
        targets.push_back(const_cast<GameObject&>(o).weak_from_this());
        return true;
    });
    int handled = 0;
    for (auto& weak : targets) {
        if (auto o = weak.lock(); o && !o->destroyed_ && o->ActiveInHierarchy())
            handled += o->SendMessage(name, value);
    }
    return handled;
}

std::shared_ptr<RepeatingTask> GameObject::Repeat(std::function<void()> action,
                                                  double firstDelaySeconds,
                                                  double intervalSeconds) {
    Timer::Options options;
    options.durationSeconds = intervalSeconds;
    // A negative first delay counts as none: -2 becomes 0.
    options.firstDelaySeconds = std::max(firstDelaySeconds, 0.0);
    options.looping = true;
    options.onComplete = std::move(action);
    options.owner = this;
    return Timer::Register(player_, std::move(options));
}

}  // namespace platform
