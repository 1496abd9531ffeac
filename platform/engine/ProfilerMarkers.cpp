/*
 * Times named spans and sums them per marker into frame counters. Begin stores a clock reading in
 * the marker's slot of openedAt_, and End takes the difference, frees the slot and adds the result
 * to times_. A marker is addressed by its index in the name table, which Find looks up.
 */
#include "platform/engine/ProfilerMarkers.h"

#include "platform/engine/Clock.h"

namespace platform {

const std::array<const char*, 32>& ProfilerMarkers::Names() {
    // The position is the id: the k constants in the header index this table (kWaitForTargetFPS =
    // 30 is "WaitForTargetFPS"), so reordering entries breaks them.
    static const std::array<const char*, 32> names = {
        "CoroutinesDelayedCalls",
        "BehaviourUpdate",
        "LateBehaviourUpdate",
        "FixedBehaviourUpdate",
        "RenderLoop.Draw",
        "Camera.Render",
        "CullScriptable",
        "Gfx.WaitForPresentOnGfxThread",
        "GUI.Repaint",
        "ParticleSystem.Draw",
        "Physics.Processing",
        "Physics.FetchResults",
        "Physics.Simulate",
        "Physics2D.Simulate",
        "Physics2D.InterpolatePoses",
        "Animators.Update",
        "AnimatorControllerPlayable.PrepareFrame",
        "MeshSkinning.Update",
        "ParticleSystem.Update",
        "ParticleSystem.EndUpdateAll",
        "UI.UpdateBatches",
        "Canvas.RenderSubBatch",
        "Canvas.BuildBatch",
        "UI.RenderOverlays",
        "GC.Alloc",
        "GC.Collect",
        "GC.MarkDependencies",
        "Loading.ReadObjectThreaded",
        "Loading.UpdatePreloading",
        "LogStringToConsole",
        "WaitForTargetFPS",
        "Shader.CreateGPUProgram",
    };
    return names;
}


ProfilerMarkers::ProfilerMarkers(const IClock& clock) : clock_(clock), times_(std::vector<const char*>(Names().begin(), Names().end())) {
    // Zero would read as an open span, and Begin would then ignore every marker.
    openedAt_.fill(-1);
}

int ProfilerMarkers::Find(std::string_view name) const {
    const int id = times_.Find(name);
    return id >= 0 && !removed_[static_cast<std::size_t>(id)] ? id : -1;
}

void ProfilerMarkers::RemoveForTest(std::string_view name) {
    if (const int id = times_.Find(name); id >= 0)
        removed_[static_cast<std::size_t>(id)] = true;
}

void ProfilerMarkers::Begin(int id) {
    if (!recording_ || id < 0 || id >= 32 || openedAt_[static_cast<std::size_t>(id)] >= 0)
        return;
    openedAt_[static_cast<std::size_t>(id)] = clock_.RealtimeNs();
}

void ProfilerMarkers::End(int id) {
    if (id < 0 || id >= 32)
        return;
    auto& opened = openedAt_[static_cast<std::size_t>(id)];
    if (opened < 0)
        return;
    const auto elapsed = clock_.RealtimeNs() - opened;
    // The slot is freed even when recording was switched off after Begin; otherwise the marker
    // would stay open and later Begins would be ignored.
    opened = -1;
    if (recording_ && elapsed > 0)
        times_.Add(id, elapsed);
}

}  // namespace platform
