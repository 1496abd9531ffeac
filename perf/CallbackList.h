#pragma once
// An event of the analyzer with add and remove by identity: a callback is
// named by its target object and operation, so the owner removes it by
// naming them again. Adding an equal callback twice keeps the first.
// Invoke runs over a copy of the list in the order added. Main thread only.
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace Quorvel::Perf {

template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;

    void Add(const void* target, const char* operation, Fn fn) {
        if (Find(target, operation) != entries_.end())
            return;
        entries_.push_back({target, operation, std::move(fn)});
    }
    void Remove(const void* target, const char* operation) {
        if (auto it = Find(target, operation); it != entries_.end())
            entries_.erase(it);
    }
    void Invoke(Args... args) const {
        if (entries_.empty())
            return;
        const auto copy = entries_;
        for (const auto& e : copy) e.fn(args...);
    }
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        const void* target;
        const char* operation;
        Fn fn;
    };
    typename std::vector<Entry>::iterator Find(const void* target, const char* operation) {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.target == target && std::strcmp(e.operation, operation) == 0;
        });
    }
    std::vector<Entry> entries_;
};

}  // namespace Quorvel::Perf
