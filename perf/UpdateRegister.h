#pragma once
// The analyzer's per-frame callback registry: per-frame, fixed-step and late
// lists with deferred removal, and timed invokes. A handler removed during a
// tick is skipped from then on and leaves its list at the start of the
// list's next tick; one added during a tick is first called in the next;
// Clear during a tick ends that tick's pass (the tick keeps the registry
// alive). Main thread only; no lock.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace Quorvel::Perf {

class UpdateRegister : public std::enable_shared_from_this<UpdateRegister> {
public:
    // A callback with an identity: equal when target and operation are.
    template <class Fn>
    struct Delegate {
        const void* target = nullptr;
        const char* operation = "";
        std::shared_ptr<const Fn> call;  // shared: it may remove itself while running

        Delegate() = default;
        Delegate(const void* t, const char* op, Fn fn)
            : target(t), operation(op), call(std::make_shared<const Fn>(std::move(fn))) {}
        bool SameAs(const Delegate& o) const {
            return target == o.target && std::strcmp(operation, o.operation) == 0;
        }
    };
    using UpdateDelegate = Delegate<std::function<void(float)>>;  // delta seconds
    using InvokeDelegate = Delegate<std::function<void()>>;

    struct WrapperUpdate {
        bool IsRemove = false;
        UpdateDelegate Handler;  // none once marked
    };
    struct WrapperInvoke {
        InvokeDelegate Handler;
        float invokeTime = 0;  // seconds left
    };

    UpdateRegister();

    // The live registry (the host's), or none.
    static std::shared_ptr<UpdateRegister> Instance();
    static void SetInstance(std::shared_ptr<UpdateRegister> registry);

    // Static entries: nothing without a live registry.
    static void AddUpdate(UpdateDelegate handler);
    static void RemoveUpdate(const UpdateDelegate& handler);
    static void AddFixedUpdate(UpdateDelegate handler);
    static void RemoveFixedUpdate(const UpdateDelegate& handler);
    static void AddLateUpdate(UpdateDelegate handler);
    static void RemoveLateUpdate(const UpdateDelegate& handler);
    static void AddInvoke(InvokeDelegate handler, float invokeTime);

    void RegisterUpdate(UpdateDelegate handler) { Register(m_Updates, std::move(handler)); }
    void UnregisterUpdate(const UpdateDelegate& h) { Unregister(m_Updates, m_RemoveUpdates, h); }
    void RegisterFixedUpdate(UpdateDelegate handler) {
        Register(m_FixedUpdates, std::move(handler));
    }
    void UnregisterFixedUpdate(const UpdateDelegate& h) {
        Unregister(m_FixedUpdates, m_RemoveFixedUpdates, h);
    }
    void RegisterLateUpdate(UpdateDelegate handler) { Register(m_LateUpdates, std::move(handler)); }
    void UnregisterLateUpdate(const UpdateDelegate& h) {
        Unregister(m_LateUpdates, m_RemoveLateUpdates, h);
    }
    // Fires once, in the first per-frame tick that brings its time to 0 or
    // below, and then leaves the list.
    void RegisterInvoke(InvokeDelegate handler, float invokeTime);

    void OnUpdate(float delta);
    void OnFixUpdate(float delta);
    void OnLateUpdate(float delta);
    // Empties the six update and removal lists and drops the instance; the
    // timed invokes stay.
    void Clear();

    const std::vector<WrapperUpdate>& Updates() const { return m_Updates; }
    const std::vector<WrapperUpdate>& LateUpdates() const { return m_LateUpdates; }
    const std::vector<WrapperUpdate>& FixedUpdates() const { return m_FixedUpdates; }
    std::size_t InvokeCount() const { return m_Invokes.size(); }

private:
    static void Register(std::vector<WrapperUpdate>& list, UpdateDelegate handler);
    static void Unregister(std::vector<WrapperUpdate>& list, std::vector<WrapperUpdate>& removals,
                           const UpdateDelegate& handler);
    void Tick(std::vector<WrapperUpdate>& list, std::vector<WrapperUpdate>& removals, float delta);

    std::vector<WrapperUpdate> m_Updates;
    std::vector<WrapperUpdate> m_RemoveUpdates;
    std::vector<WrapperUpdate> m_FixedUpdates;
    std::vector<WrapperUpdate> m_RemoveFixedUpdates;
    std::vector<WrapperUpdate> m_LateUpdates;
    std::vector<WrapperUpdate> m_RemoveLateUpdates;
    std::vector<WrapperInvoke> m_Invokes;
};

}  // namespace Quorvel::Perf
