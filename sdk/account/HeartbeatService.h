#pragma once
// The mainland heartbeat: while a user is signed in, POST /native/heartbeat
// first 0.5 s after the login event, then every 120 s of game time, from the
// persistent object "[ZeltoAccountHeartbeat]". Each request carries the
// token held when it is sent; a failure is only logged. Main thread.
#include <memory>

#include "platform/engine/Scene.h"
#include "platform/engine/Timer.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Account {

class HeartbeatDontDestroy final : public platform::Component {
public:
    static constexpr const char* kObjectName = "[ZeltoAccountHeartbeat]";

    // The component of the one heartbeat object, made on the first call.
    static HeartbeatDontDestroy& Initialize();
    // The live object, null when none.
    static platform::GameObject* Object();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Nothing while running; else schedules the posts (0.5 s, then every
    // repeatRate s).
    void StartRequest();
    // Cancels the schedule.
    void StopRequest();
    void OnPostHeartbeatMessage();

    bool IsRunning() const { return running; }

    float repeatRate = 120;

private:
    std::shared_ptr<Core::IRegisterNetwork> _Network;
    bool running = false;
    std::shared_ptr<platform::RepeatingTask> task_;
};

class HeartbeatService {
public:
    // Mainland only: the object, and the account module's login and logout
    // events.
    void Initialize();
    void OnEnableHeartbeat();
    void OnDisableHearbeat();

    // The live heartbeat component; null overseas (never initialised).
    HeartbeatDontDestroy* Heartbeat() const;

private:
    std::shared_ptr<Core::IRegisterAccountService> _AccountService;
    Core::Subscription loginSubscription_;
    Core::Subscription logoutSubscription_;
};

}  // namespace Quorvel::Sdk::Account
