#pragma once
// UI events: runtime listeners (AddListener gives an id for RemoveListener;
// RemoveAllListeners removes those only) and the bindings a UI resource set
// (a target object, a component type, a method, and a fixed text, bool or
// number argument, or the event's own). Invoke runs the bindings, then the
// listeners, over a copy taken when it starts: a handler may add or remove
// listeners or destroy its own object. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Scene.h"

namespace platform::ui {

using EventArgument = std::variant<std::monostate, std::string, bool, float>;

struct PersistentCall {
    ObjectRef target;
    std::string component;  // a registered type name, or "GameObject"
    std::string method;
    bool dynamic = false;   // pass the event's own argument
    EventArgument argument;  // the fixed argument otherwise
    // Calls the method when the target and its component still exist.
    void Invoke(const EventArgument& eventArgument) const;
};

using ListenerId = std::uint64_t;

class UIEventBase {
public:
    std::vector<PersistentCall> bindings;

protected:
    void InvokeBindings(const EventArgument& argument) const {
        const auto calls = bindings;
        for (const auto& call : calls) call.Invoke(argument);
    }
};

template <class... Args>
class UIEvent : public UIEventBase {
    static_assert(sizeof...(Args) <= 1);

public:
    using Handler = std::function<void(Args...)>;

    ListenerId AddListener(Handler handler) {
        listeners_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        const auto listeners = listeners_;
        InvokeBindings(ToArgument(args...));
        for (const auto& l : listeners) {
            if (l.second)
                l.second(args...);
        }
    }

private:
    static EventArgument ToArgument() { return std::monostate{}; }
    static EventArgument ToArgument(const std::string& s) { return s; }
    static EventArgument ToArgument(bool b) { return b; }
    static EventArgument ToArgument(float f) { return f; }

    std::vector<std::pair<ListenerId, Handler>> listeners_;
    ListenerId lastId_ = 0;
};

}  // namespace platform::ui
