/*
 * Sends a heartbeat request at a fixed interval between login and logout. HeartbeatService listens
 * to the account events and starts or stops a component on an engine object that survives scene
 * changes. The object is found through a shared weak pointer, so both classes cope with it having
 * been destroyed.
 */
#include "sdk/account/HeartbeatService.h"

#include "platform/engine/Player.h"
#include "sdk/account/AccountRequests.h"
#include "sdk/account/AccountSend.h"
#include "sdk/account/Logger.h"
#include "sdk/core/ModuleRegister.h"

namespace Quorvel::Sdk::Account {
namespace {

// Delay before the first heartbeat; later ones follow at repeatRate.
constexpr double kFirstDelaySeconds = 0.5;

// The heartbeat object; expires with it (or with its Player). Main thread.
std::weak_ptr<platform::GameObject>& DontDestroy() {
    static std::weak_ptr<platform::GameObject> object;
    return object;
}

}  // namespace

// Can be called repeatedly: while the object lives, the existing component is returned and no
// second one is made.
HeartbeatDontDestroy& HeartbeatDontDestroy::Initialize() {
    auto object = DontDestroy().lock();
    // The pointer can still lock while the engine has already marked the object destroyed, so both
    // conditions are tested.
    if (!object || object->IsDestroyed()) {
        object = platform::Player::Current().CreateObject(kObjectName);
        DontDestroy() = object;
        return object->AddComponent<HeartbeatDontDestroy>();
    }
    return *object->GetComponent<HeartbeatDontDestroy>();
}

platform::GameObject* HeartbeatDontDestroy::Object() {
    auto object = DontDestroy().lock();
    return object && !object->IsDestroyed() ? object.get() : nullptr;
}

void HeartbeatDontDestroy::Awake() {
    GetPlayer().DontDestroyOnLoad(Owner());
}

void HeartbeatDontDestroy::Start() {
    _Network = Core::ModuleRegister::Service().Get<Core::IRegisterNetwork>(
        Core::ServiceIdentifier::Network);
}

// Cancels the repeating task, whose callback uses this component, and empties the shared pointer
// so that the next Initialize creates a new object.
void HeartbeatDontDestroy::OnDestroy() {
    StopRequest();
    DontDestroy().reset();
}

// The flag keeps a second login without a logout from adding another repeating task, which would
// double the heartbeats.
void HeartbeatDontDestroy::StartRequest() {
    if (running)
        return;
    task_ = Owner().Repeat([this] { OnPostHeartbeatMessage(); }, kFirstDelaySeconds, repeatRate);
    running = true;
}

// Also fine when nothing is running; resetting the flag lets a later login start again.
void HeartbeatDontDestroy::StopRequest() {
    if (task_)
        task_->Cancel();
    task_.reset();
    running = false;
}

void HeartbeatDontDestroy::OnPostHeartbeatMessage() {
    Logger::Info("开始发起心跳上报中");
    if (!_Network)  // the first frame has not run yet
        Start();
    SendAccountRequest<Core::ZeltoVoid>(
        _Network, std::make_shared<PostHeartbeatRequest>(),
        Core::ResultCallable<Core::ZeltoVoid>(
            [](const Core::ZeltoVoid&) { Logger::Info("上报心跳成功"); },
            [](const Core::ServiceError& error) {
                Logger::Warning(CodeAndMessage("上报心跳失败 - {0} | {1}", error));
            }));
}

// The object is created even without an account service, but then nothing subscribes and no
// heartbeat starts.
void HeartbeatService::Initialize() {
    HeartbeatDontDestroy::Initialize();
    _AccountService = Core::ModuleRegister::Service().Get<Core::IRegisterAccountService>(
        Core::ServiceIdentifier::AccountService);
    if (!_AccountService)
        return;
    loginSubscription_ = _AccountService->OnLoginEvent().Add([this] { OnEnableHeartbeat(); });
    logoutSubscription_ = _AccountService->OnLogoutEvent().Add([this] { OnDisableHearbeat(); });
}

// Looked up on each event instead of being kept, as the object may have been destroyed since; the
// callers skip a null result.
HeartbeatDontDestroy* HeartbeatService::Heartbeat() const {
    if (!_AccountService)
        return nullptr;
    auto* object = HeartbeatDontDestroy::Object();
    return object ? object->GetComponent<HeartbeatDontDestroy>() : nullptr;
}

void HeartbeatService::OnEnableHeartbeat() {
    Logger::Info("开始心跳上报");
    if (auto* heartbeat = Heartbeat())
        heartbeat->StartRequest();
}

void HeartbeatService::OnDisableHearbeat() {
    Logger::Info("结束心跳上报");
    if (auto* heartbeat = Heartbeat())
        heartbeat->StopRequest();
}

}  // namespace Quorvel::Sdk::Account
