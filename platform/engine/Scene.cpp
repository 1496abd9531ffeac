#include "platform/engine/Scene.h"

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
    components_.push_back(std::move(c));
    try {
        ref.Awake();
    } catch (...) {
        LogCurrentException(player_.Log(), "Awake failed on \"" + name_ + "\"");
    }
}

std::shared_ptr<RepeatingTask> GameObject::Repeat(std::function<void()> action,
                                                  double firstDelaySeconds,
                                                  double intervalSeconds) {
    auto task = std::make_shared<RepeatingTask>();
    task->action_ = std::move(action);
    task->owner_ = weak_from_this();
    task->nextDueMs_ = player_.TimeMs() + firstDelaySeconds * 1000.0;
    task->intervalMs_ = intervalSeconds * 1000.0;
    if (destroyed_ || !task->action_) {
        task->cancelled_ = true;
    } else {
        player_.Scheduler().AddRepeating(task);
    }
    return task;
}

}  // namespace platform
