#pragma once
// Named per-frame figures of the engine (the profiler markers' elapsed
// nanoseconds, the render counters): what the running frame adds up
// becomes, when the next frame begins, the last completed frame's value
// that readers see. Main thread.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

class FrameCounters {
public:
    explicit FrameCounters(std::vector<const char*> names);

    // The counter's id, or -1 for a name it does not have.
    int Find(std::string_view name) const;
    int Size() const { return static_cast<int>(names_.size()); }
    std::string_view Name(int id) const { return names_[static_cast<std::size_t>(id)]; }

    // Into the running frame (an unknown id is ignored).
    void Add(int id, std::int64_t value);
    void Set(int id, std::int64_t value);
    // The last completed frame's value (0 for an unknown id).
    std::int64_t Last(int id) const;

    // The Player, as a frame begins: the running values become the last
    // frame's, the running ones start from 0.
    void BeginFrame();

private:
    bool Valid(int id) const { return id >= 0 && id < Size(); }

    std::vector<const char*> names_;
    std::vector<std::int64_t> running_;
    std::vector<std::int64_t> last_;
};

// The engine's five render counters, by the names the render category of
// its profiler gives them.
FrameCounters MakeRenderCounters();
inline constexpr const char* kSetPassCallsCount = "SetPass Calls Count";
inline constexpr const char* kDrawCallsCount = "Draw Calls Count";
inline constexpr const char* kBatchesCount = "Batches Count";
inline constexpr const char* kVerticesCount = "Vertices Count";
inline constexpr const char* kTrianglesCount = "Triangles Count";

}  // namespace platform
