#include "sdk/core/NotificationCenter.h"

#include <algorithm>

#include "platform/base/Format.h"

namespace Quorvel::Sdk::Core {

NotificationObserver::~NotificationObserver() {
    NotificationCenter::Default().RemoveObserverAll(*this);
    state_->gate.Close();
}

NotificationCenter& NotificationCenter::Default() {
    static auto* center = new NotificationCenter();  // lives until the process ends
    return *center;
}

void NotificationCenter::AddObserver(const NotificationObserver& observer, const std::string& name,
                                     std::function<void()> handler) {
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

void NotificationCenter::RemoveObserver(const NotificationObserver& observer,
                                        const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(name);
    if (it == handlers_.end())
        return;
    std::erase_if(it->second, [&](const Entry& e) { return e.observer == observer.State(); });
    if (it->second.empty())
        handlers_.erase(it);
}

void NotificationCenter::RemoveObserverAll(const NotificationObserver& observer) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> emptied;
    for (auto& [name, entries] : handlers_) {
        std::erase_if(entries, [&](const Entry& e) { return e.observer == observer.State(); });
        if (entries.empty())
            emptied.push_back(name);
    }
    for (const auto& name : emptied) handlers_.erase(name);
}

void NotificationCenter::Post(const std::string& name, NotificationPayload data) {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(name);
        if (it == handlers_.end())
            return;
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
