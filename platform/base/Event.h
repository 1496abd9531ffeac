#pragma once
// Events and subscriptions (the project's one form of an event).
//
// A handler lives as long as the Subscription returned when it was added:
// destroying (or resetting) the Subscription removes the handler, and if the
// handler is running on another thread at that moment, waits until it has
// returned (as std::stop_callback does; a call on the destroying thread
// itself is not waited for). So a handler never runs after its owner is
// gone. Owners keep their Subscriptions as their last members.
//
// Raise copies the handler list under the lock and calls the handlers outside
// it, in the order they were added; a handler added during a raise runs from
// the next one. A handler whose Subscription is reset or destroyed is not
// called any more, also later in a raise under way (its owner may be going).
// An exception of a handler stops the raise and reaches its caller. Any
// thread may add, remove and raise.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/CallGate.h"

namespace platform {

namespace detail {

using CallGate = platform::CallGate;
using GatePass = platform::GatePass;

struct SlotBase {
    CallGate gate;
};

class SlotList {
public:
    virtual ~SlotList() = default;
    virtual void Remove(const SlotBase* slot) = 0;
};

}  // namespace detail

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SlotList> list, std::shared_ptr<detail::SlotBase> slot)
        : list_(std::move(list)), slot_(std::move(slot)) {}
    Subscription(Subscription&& o) noexcept = default;
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            list_ = std::move(o.list_);
            slot_ = std::move(o.slot_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Removes the handler; waits for its calls in progress on other threads.
    void Reset() {
        if (!slot_)
            return;
        if (auto list = list_.lock())
            list->Remove(slot_.get());
        slot_->gate.Close();
        slot_.reset();
        list_.reset();
    }
    bool IsActive() const { return slot_ != nullptr; }

private:
    std::weak_ptr<detail::SlotList> list_;
    std::shared_ptr<detail::SlotBase> slot_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : list_(std::make_shared<List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; it stays while the returned Subscription lives.
    [[nodiscard]] Subscription Add(Handler handler) {
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(handler);
        list_->Append(slot);
        return Subscription(list_, std::move(slot));
    }

    void Raise(Args... args) const {
        auto slots = list_->Snapshot();
        for (const auto& slot : *slots) {
            detail::GatePass pass(slot->gate);
            if (pass && slot->handler)
                slot->handler(args...);
        }
    }

    bool HasHandlers() const { return !list_->Snapshot()->empty(); }

private:
    struct Slot : detail::SlotBase {
        Handler handler;
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;

    class List final : public detail::SlotList {
    public:
        void Append(std::shared_ptr<Slot> slot) {
            std::lock_guard lock(mutex_);
            auto next = std::make_shared<Slots>(*slots_);
            next->push_back(std::move(slot));
            slots_ = std::move(next);
        }
        void Remove(const detail::SlotBase* slot) override {
            std::lock_guard lock(mutex_);
            auto next = std::make_shared<Slots>(*slots_);
            std::erase_if(*next, [slot](const auto& s) { return s.get() == slot; });
            slots_ = std::move(next);
        }
        std::shared_ptr<const Slots> Snapshot() const {
            std::lock_guard lock(mutex_);
            return slots_;
        }

    private:
        mutable std::mutex mutex_;  // guards slots_; any thread adds, removes and raises
        std::shared_ptr<const Slots> slots_ = std::make_shared<Slots>();  // replaced whole
    };

    std::shared_ptr<List> list_;
};

}  // namespace platform
