/*
 * Keeps two values per named counter: Add and Set change the running one, Last reads the completed
 * one, and BeginFrame turns the first into the second.
 */
#include "platform/engine/FrameCounters.h"

#include <algorithm>
#include <utility>

namespace platform {

FrameCounters::FrameCounters(std::vector<const char*> names)
    : names_(std::move(names)), running_(names_.size(), 0), last_(names_.size(), 0) {}

int FrameCounters::Find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (name == names_[i])
            return static_cast<int>(i);
    }
    return -1;
}

void FrameCounters::Add(int id, std::int64_t value) {
    if (Valid(id))
        running_[static_cast<std::size_t>(id)] += value;
}

void FrameCounters::Set(int id, std::int64_t value) {
    if (Valid(id))
        running_[static_cast<std::size_t>(id)] = value;
}

std::int64_t FrameCounters::Last(int id) const {
    return Valid(id) ? last_[static_cast<std::size_t>(id)] : 0;
}

void FrameCounters::BeginFrame() {
    // With 7 running and 5 last, the swap gives 5 running and 7 last; the fill then clears the
    // stale 5.
    last_.swap(running_);
    std::fill(running_.begin(), running_.end(), 0);
}

FrameCounters MakeRenderCounters() {
    // The order fixes the ids, from 0 for SetPass calls to 4 for triangles.
    return FrameCounters({kSetPassCallsCount, kDrawCallsCount, kBatchesCount, kVerticesCount,
                          kTrianglesCount});
}

}  // namespace platform
