#pragma once
// The engine's built-in profiler markers: 32 names (the engine's own, with
// "UI.UpdateBatches" and "UI.RenderOverlays" for its UI system's batch
// update and overlay render), each timed by Begin/End (or a Scope) on the
// real-time clock and read as the elapsed nanoseconds of the last
// completed frame. The Player marks its own phases; the other markers stay
// 0 unless the game marks them (or adds figures of its own with Add).
// Begin and End do nothing, and read no clock, while recording is off
// (the default). Main thread.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/FrameCounters.h"

namespace platform {

class IClock;

class ProfilerMarkers {
public:
    static const std::array<const char*, 32>& Names();

    explicit ProfilerMarkers(const IClock& clock);

    // The marker's id, or -1 for a name the engine does not know.
    int Find(std::string_view name) const;
    // Tests: an engine build without this marker (Find no longer finds it).
    void RemoveForTest(std::string_view name);

    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }

    // Times one span of the marker into the running frame. An End without
    // its Begin, and a Begin while the marker is open, are ignored.
    void Begin(int id);
    void End(int id);
    // Adds elapsed nanoseconds into the running frame, recording or not.
    void Add(int id, std::int64_t ns) { times_.Add(id, ns); }
    // Nanoseconds of the marker in the last completed frame.
    std::int64_t LastFrameNs(int id) const { return times_.Last(id); }

    void BeginFrame() { times_.BeginFrame(); }

    class Scope {
    public:
        Scope(ProfilerMarkers& markers, int id) : markers_(markers), id_(id) { markers_.Begin(id_); }
        ~Scope() { markers_.End(id_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ProfilerMarkers& markers_;
        int id_;
    };

    // Ids of the markers the Player sets.
    static constexpr int kCoroutinesDelayedCalls = 0;
    static constexpr int kBehaviourUpdate = 1;
    static constexpr int kLateBehaviourUpdate = 2;
    static constexpr int kFixedBehaviourUpdate = 3;
    static constexpr int kRenderLoopDraw = 4;
    static constexpr int kWaitForTargetFPS = 30;

private:
    const IClock& clock_;
    FrameCounters times_;
    std::array<std::int64_t, 32> openedAt_{};  // -1: not open
    std::array<bool, 32> removed_{};
    bool recording_ = false;
};

}  // namespace platform
