#pragma once
// The pay-config refresh: while a user is signed in, the persistent object
// "Zelto_IAP_Runner" fetches "/pay/config" first after a drawn delay of 5 to
// 29 s, then every 300 s of game time, and keeps the simulation switch.
// Main thread.
#include <memory>

#include "platform/engine/Scene.h"
#include "platform/engine/Timer.h"

namespace Quorvel::Sdk::Payments {

class IAPConfigRunner final : public platform::Component {
public:
    static constexpr const char* kObjectName = "Zelto_IAP_Runner";
    static constexpr double kPeriodSeconds = 300;

    void Awake() override;
    // Nothing while running; else draws the delay and schedules UpdateConfig.
    void StartUpdateConfig();
    void StopUpdateConfig();
    // One refresh.
    void UpdateConfig();
    bool IsRunning() const { return isRunning_; }

private:
    bool isRunning_ = false;
    std::shared_ptr<platform::RepeatingTask> task_;
};

struct LifeCycleManager {
    // Creates the runner once (per Player).
    static IAPConfigRunner& Prepare();
    static void StartUpdateConfig();
    static void StopUpdateConfig();
    // The runner, or null before the first login.
    static IAPConfigRunner* Runner();
};

}  // namespace Quorvel::Sdk::Payments
