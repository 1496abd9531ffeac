/*
 * Runs asynchronous operations from the engine's frame update. Start moves an operation to
 * Processing and hands it to a driver unless it finished at once; a component on a scene object
 * then ticks the running operations on each Update until Succeed or Fail settles them. The list of
 * running operations is kept apart from that object, so it outlasts the object's destruction.
 */
#include "platform/assets/AsyncOperation.h"

#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"

namespace platform::assets {

const char* ToString(OperationStatus status) {
    switch (status) {
        case OperationStatus::None:
            return "None";
        case OperationStatus::Processing:
            return "Processing";
        case OperationStatus::Succeeded:
            return "Succeeded";
        case OperationStatus::Failed:
            return "Failed";
    }
    return "None";
}

void AsyncOperation::Start() {
    if (status_ != OperationStatus::None)
        return;
    // Set before OnStart, since OnStart may already succeed or fail; setting it afterwards would
    // overwrite that outcome.
    status_ = OperationStatus::Processing;
    OnStart();
    if (!IsDone())
        detail::DriveOperation(shared_from_this());
}

void AsyncOperation::Tick() {
    if (status_ == OperationStatus::Processing)
        OnUpdate();
}

void AsyncOperation::Succeed() {
    // The first outcome stands: a later Succeed or Fail changes neither the status nor the error.
    if (IsDone())
        return;
    status_ = OperationStatus::Succeeded;
    error_.clear();
}

void AsyncOperation::Fail(std::string error) {
    if (IsDone())
        return;
    status_ = OperationStatus::Failed;
    error_ = std::move(error);
}

namespace detail {

namespace {

// Running operations and the scene object whose Update ticks them. Main
// thread only.
struct Driver {
    std::weak_ptr<GameObject> object;
    std::vector<std::shared_ptr<AsyncOperation>> running;

    void TickAll() {
        // Operations started during a tick join the next frame's round.
        auto round = running;
        // Looping over the copy also keeps the iteration valid when a tick starts an operation and
        // so appends to the running list.
        for (auto& op : round) op->Tick();
        std::erase_if(running, [](const auto& op) { return op->IsDone(); });
    }
};

Driver& TheDriver() {
    static Driver driver;
    return driver;
}

class OperationDriver final : public Component {
public:
    void Update() override { TheDriver().TickAll(); }
};

}  // namespace

void DriveOperation(std::shared_ptr<AsyncOperation> op) {
    Driver& d = TheDriver();
    auto object = d.object.lock();
    // The weak pointer does not keep the object alive. When it is gone or destroyed, a new one
    // takes over, and operations still in the list resume with its updates.
    if (!object || object->IsDestroyed()) {
        Player& player = Player::Current();
        object = player.CreateObject("[AssetSystem]");
        // Without this a scene load would destroy the object and ticking would stop until another
        // operation started.
        player.DontDestroyOnLoad(*object);
        object->AddComponent<OperationDriver>();
        d.object = object;
    }
    d.running.push_back(std::move(op));
}

}  // namespace detail

}  // namespace platform::assets
