/*
 * Holds handlers in three lists and calls them from the matching tick methods, with one-shot timed
 * invokes counted down in OnUpdate. The static entries forward to the installed instance. Removal
 * happens in two steps: Unregister marks the row and queues its callable, and the list's next Tick
 * erases the marked rows before it calls the others. This lets handlers add and remove entries
 * while the list is being walked.
 */
#include "perf/UpdateRegister.h"

#include <algorithm>

namespace Quorvel::Perf {
namespace {

// Returned by reference so that SetInstance and Clear can change the pointer itself; being a local
// static, it is built on first use.
std::shared_ptr<UpdateRegister>& TheInstance() {
    static std::shared_ptr<UpdateRegister> instance;  // main thread
    return instance;
}

}  // namespace

UpdateRegister::UpdateRegister() {
    m_Updates.reserve(64);
    m_RemoveUpdates.reserve(16);
    m_FixedUpdates.reserve(64);
    m_RemoveFixedUpdates.reserve(16);
    m_LateUpdates.reserve(64);
    m_RemoveLateUpdates.reserve(16);
    m_Invokes.reserve(64);
}

std::shared_ptr<UpdateRegister> UpdateRegister::Instance() {
    return TheInstance();
}

void UpdateRegister::SetInstance(std::shared_ptr<UpdateRegister> registry) {
    TheInstance() = std::move(registry);
}

void UpdateRegister::AddUpdate(UpdateDelegate handler) {
    if (auto& r = TheInstance())
        r->RegisterUpdate(std::move(handler));
}
void UpdateRegister::RemoveUpdate(const UpdateDelegate& handler) {
    if (auto& r = TheInstance())
        r->UnregisterUpdate(handler);
}
void UpdateRegister::AddFixedUpdate(UpdateDelegate handler) {
    if (auto& r = TheInstance())
        r->RegisterFixedUpdate(std::move(handler));
}
void UpdateRegister::RemoveFixedUpdate(const UpdateDelegate& handler) {
    if (auto& r = TheInstance())
        r->UnregisterFixedUpdate(handler);
}
void UpdateRegister::AddLateUpdate(UpdateDelegate handler) {
    if (auto& r = TheInstance())
        r->RegisterLateUpdate(std::move(handler));
}
void UpdateRegister::RemoveLateUpdate(const UpdateDelegate& handler) {
    if (auto& r = TheInstance())
        r->UnregisterLateUpdate(handler);
}
void UpdateRegister::AddInvoke(InvokeDelegate handler, float invokeTime) {
    if (auto& r = TheInstance())
        r->RegisterInvoke(std::move(handler), invokeTime);
}

// Marked rows do not count as present, so a handler removed and added again before the next tick
// gets a new row at the end of the list.
void UpdateRegister::Register(std::vector<WrapperUpdate>& list, UpdateDelegate handler) {
    const bool present = std::any_of(list.begin(), list.end(), [&](const WrapperUpdate& w) {
        return !w.IsRemove && w.Handler.SameAs(handler);
    });
    if (!present)
        list.push_back({false, std::move(handler)});
}

void UpdateRegister::Unregister(std::vector<WrapperUpdate>& list,
                                std::vector<WrapperUpdate>& removals,
                                const UpdateDelegate& handler) {
    auto it = std::find_if(list.begin(), list.end(), [&](const WrapperUpdate& w) {
        return !w.IsRemove && w.Handler.SameAs(handler);
    });
    if (it == list.end())
        return;
    // The handler's callable goes to the removal queue: a handler that
    // removes itself keeps running on it until the next tick drops it.
    removals.push_back({true, std::move(it->Handler)});
    it->IsRemove = true;
    // The move emptied only the callable; target and operation are raw pointers that would
    // otherwise stay in the marked row.
    it->Handler = {};
}

// Duplicates are not checked here: the same handler registered twice fires twice.
void UpdateRegister::RegisterInvoke(InvokeDelegate handler, float invokeTime) {
    m_Invokes.push_back({std::move(handler), invokeTime});
}

void UpdateRegister::Tick(std::vector<WrapperUpdate>& list, std::vector<WrapperUpdate>& removals,
                          float delta) {
    // Unregister queues one entry per marked row, so erasing one marked row per entry clears them
    // all; which entry matches which row does not matter.
    for (std::size_t q = 0; q < removals.size(); ++q) {
        auto it = std::find_if(list.begin(), list.end(),
                               [](const WrapperUpdate& w) { return w.IsRemove; });
        if (it != list.end())
            list.erase(it);
    }
    removals.clear();
    const std::size_t count = list.size();
    // Rows are reached by index because a handler may add one and make the vector reallocate. The
    // fixed count leaves out rows added in this pass, and the size check ends the loop if Clear
    // empties the list.
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        if (list[i].IsRemove)
            continue;
        const auto call = list[i].Handler.call;  // stays alive if the handler removes itself
        if (call)
            (*call)(delta);
    }
}

// shared_from_this throws unless a shared_ptr owns the registry, so it cannot be ticked as a plain
// local object.
void UpdateRegister::OnUpdate(float delta) {
    const auto self = shared_from_this();  // a handler may clear and drop the registry
    Tick(m_Updates, m_RemoveUpdates, delta);
    // Counted after the update handlers ran: an invoke they add already loses this frame's delta,
    // while one added by another invoke waits for the next frame.
    const std::size_t count = m_Invokes.size();
    bool fired = false;
    for (std::size_t i = 0; i < count && i < m_Invokes.size(); ++i) {
        auto& invoke = m_Invokes[i];
        if (!invoke.Handler.call)
            continue;
        // With 0.05 s left and ticks of 0.02 s the time goes to 0.03, 0.01 and -0.01, so the call
        // comes in the third tick.
        invoke.invokeTime -= delta;
        if (invoke.invokeTime <= 0) {
            // Moved out before the call because the callback may register another invoke and
            // reallocate the vector, which would leave the reference dangling. The emptied slot
            // also marks the entry as spent.
            const auto call = std::move(invoke.Handler.call);
            fired = true;
            (*call)();
        }
    }
    // Spent entries are erased after the loop so that the indices stay valid during it.
    if (fired) {
        std::erase_if(m_Invokes, [](const WrapperInvoke& w) { return !w.Handler.call; });
    }
}

void UpdateRegister::OnFixUpdate(float delta) {
    const auto self = shared_from_this();
    Tick(m_FixedUpdates, m_RemoveFixedUpdates, delta);
}

void UpdateRegister::OnLateUpdate(float delta) {
    const auto self = shared_from_this();
    Tick(m_LateUpdates, m_RemoveLateUpdates, delta);
}

void UpdateRegister::Clear() {
    m_Updates.clear();
    m_RemoveUpdates.clear();
    m_FixedUpdates.clear();
    m_RemoveFixedUpdates.clear();
    m_LateUpdates.clear();
    m_RemoveLateUpdates.clear();
    // Only the installed registry uninstalls itself. This may release the last reference to the
    // object, so no member may be touched afterwards.
    if (TheInstance().get() == this)
        TheInstance().reset();
}

}  // namespace Quorvel::Perf
