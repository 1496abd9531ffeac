/*
 * Delivers named payloads to the handlers subscribed in this process. Both AddObserver overloads
 * end in Subscribe, which files the handler under its name in one map; Post copies that name's
 * list and runs the copy, entering the observer's gate before each call. Entries share the
 * observer's state object and never point at the NotificationObserver itself, so a copied entry
 * stays valid after the observer is gone. Removal drops lists that become empty, which keeps Names
 * to names still in use.
 */
#include "sdk/core/NotificationCenter.h"

#include <algorithm>
#include <iterator>

#include "platform/base/Format.h"

namespace Quorvel::Sdk::Core {

NotificationObserver::~NotificationObserver() {
    NotificationCenter::Default().RemoveObserverAll(*this);
    // Removal alone is not enough: a Post that copied its list earlier still holds this state, and
    // only the closed gate makes it skip the handler.
    state_->gate.Close();
}

NotificationCenter& NotificationCenter::Default() {
    static auto* center = new NotificationCenter();  // lives until the process ends
    return *center;
}

void NotificationCenter::AddObserver(const NotificationObserver& observer, const std::string& name,
                                     std::function<void()> handler) {
    // The wrapper itself is never empty, so Post's own empty check cannot catch a missing handler;
    // the test has to sit inside.
    Subscribe(observer, name, [handler = std::move(handler)](const NotificationPayload&) {
        if (handler)
            handler();
    });
}

void NotificationCenter::AddObserver(const NotificationObserver& observer, const std::string& name,
                                     Handler handler) {
    Subscribe(observer, name, std::move(handler));
}

void NotificationCenter::Subscribe(const NotificationObserver& observer, const std::string& name,
                                   Handler handler) {
    std::lock_guard lock(mutex_);
    auto& entries = handlers_[name];
    for (const auto& entry : entries) {
        if (entry.observer == observer.State())
            return;
    }
    entries.push_back({observer.State(), std::move(handler)});
}

namespace {

// Moves the entries of `observer` out of `entries`, in order, into `removed`.
template <class Entries, class State>
void TakeEntriesOf(Entries& entries, const State& observer, Entries& removed) {
    // kept ends the entries that stay: taking B from [A, B, C] gives [A, C, B] with kept at B. The
    // tail is moved out first, so erase destroys only moved-from entries under the lock.
    auto kept = std::stable_partition(entries.begin(), entries.end(),
                                      [&](const auto& e) { return e.observer != observer; });
    std::move(kept, entries.end(), std::back_inserter(removed));
    entries.erase(kept, entries.end());
}

}  // namespace

// Removed handlers are freed after the lock is released: a handler may hold
// the last reference to an owner whose destructor unsubscribes too.
void NotificationCenter::RemoveObserver(const NotificationObserver& observer,
                                        const std::string& name) {
    std::vector<Entry> removed;  // declared before the lock: freed after it
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(name);
    if (it == handlers_.end())
        return;
    TakeEntriesOf(it->second, observer.State(), removed);
    if (it->second.empty())
        handlers_.erase(it);
}

void NotificationCenter::RemoveObserverAll(const NotificationObserver& observer) {
    std::vector<Entry> removed;  // declared before the lock: freed after it
    std::lock_guard lock(mutex_);
    for (auto it = handlers_.begin(); it != handlers_.end();) {
        TakeEntriesOf(it->second, observer.State(), removed);
        it = it->second.empty() ? handlers_.erase(it) : std::next(it);
    }
}

void NotificationCenter::Post(const std::string& name, NotificationPayload data) {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(name);
        if (it == handlers_.end())
            return;
        // mutex_ is not recursive, so handlers that subscribe or remove must run after it is
        // released. One added during this post is first called by the next.
        entries = it->second;
    }
    for (const auto& entry : entries) {
        detail::GatePass pass(entry.observer->gate);
        if (!pass)
            continue;
        try {
            if (entry.handler)
                entry.handler(data);
        } catch (...) {
            Logger::Error(platform::Format("Notification handler error: {0}",
                                           ExceptionMessage(std::current_exception())));
        }
    }
}

std::vector<std::string> NotificationCenter::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& entry : handlers_) names.push_back(entry.first);
    return names;
}

}  // namespace Quorvel::Sdk::Core
