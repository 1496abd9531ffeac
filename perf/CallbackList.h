#pragma once
// An event of the analyzer with add and remove by identity: a callback is
// named by its target object and operation, so the owner removes it by
// naming them again. Adding an equal callback twice keeps the first.
// Invoke runs over the list as it was when the invoke began, in the order
// added: changes make a new list (copy on write), so an invoke takes no
// copy and allocates nothing. Main thread only.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvel::Perf {

template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;

    void Add(const void* target, const char* operation, Fn fn) {
        if (Find(target, operation) != End())
            return;
        auto next = entries_ ? std::make_shared<List>(*entries_) : std::make_shared<List>();
        next->push_back({target, operation, std::move(fn)});
        entries_ = std::move(next);
    }
    void Remove(const void* target, const char* operation) {
        const auto it = Find(target, operation);
        if (it == End())
            return;
        auto next = std::make_shared<List>(*entries_);
        next->erase(next->begin() + (it - entries_->begin()));
        entries_ = std::move(next);
    }
    void Invoke(Args... args) const {
        const auto list = entries_;  // a change during the invoke makes a new list
        if (!list)
            return;
        for (const auto& e : *list) e.fn(args...);
    }
    bool Empty() const { return !entries_ || entries_->empty(); }
    std::size_t Size() const { return entries_ ? entries_->size() : 0; }
    void Clear() { entries_.reset(); }

private:
    struct Entry {
        const void* target;
        const char* operation;
        Fn fn;
    };
    using List = std::vector<Entry>;
    typename List::const_iterator End() const {
        return entries_ ? entries_->end() : typename List::const_iterator{};
    }
    typename List::const_iterator Find(const void* target, const char* operation) const {
        if (!entries_)
            return End();
        return std::find_if(entries_->begin(), entries_->end(), [&](const Entry& e) {
            return e.target == target && std::strcmp(e.operation, operation) == 0;
        });
    }
    std::shared_ptr<const List> entries_;
};

}  // namespace Quorvel::Perf
