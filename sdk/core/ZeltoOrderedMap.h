#pragma once
// A small map that keeps its keys in insertion order: the header and
// parameter maps of the requests. Setting a key that is already held
// replaces its value in place (the key keeps its position).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::Sdk::Core {

template <class V>
class ZeltoOrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    ZeltoOrderedMap() = default;
    ZeltoOrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& [key, value] : entries) Set(key, value);
    }

    void Set(const std::string& key, V value) {
        if (V* held = Find(key)) {
            *held = std::move(value);
        } else {
            entries_.emplace_back(key, std::move(value));
        }
    }
    // Null when the key is not held.
    V* Find(const std::string& key) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    const V* Find(const std::string& key) const {
        return const_cast<ZeltoOrderedMap*>(this)->Find(key);
    }
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }
    bool Remove(const std::string& key) {
        return std::erase_if(entries_, [&](const Entry& e) { return e.first == key; }) > 0;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const ZeltoOrderedMap&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace Quorvel::Sdk::Core
