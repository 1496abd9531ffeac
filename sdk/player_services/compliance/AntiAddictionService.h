#pragma once
// Real-name verification and the minors' play-time rules for the signed-in
// user: the full check (with the real-name view), the view-less check, the
// 120 s poll, the countdown and the health dialogs, and the observers that
// tell the game. Also the SDK module "quorvel.sdk.internal.compliance.service"
// (level 0). Main thread: CerModel, the observers, the poll and the view
// belong to it; transport answers and Android-side notifications arrive
// there (debug-checked where they enter).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "sdk/core/Event.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/Services.h"
#include "sdk/player_services/compliance/AntiAddictionHeartbeat.h"
#include "sdk/player_services/compliance/PlatformService.h"
#include "sdk/player_services/compliance/RealnameModels.h"

namespace Quorvel::Sdk::Compliance {

class SDKUIComplianceView;

// Filled by the game; unset actions are skipped.
class AntiAddictionObserver {
public:
    std::function<void(std::shared_ptr<const RealnameCerResult>, std::shared_ptr<const ZComplianceError>)>
        OnRealnameCerResultAction;
    std::function<void()> OnRetryRealnameAuthAction;
    std::function<void()> OnNotDuringGameTimeAction;
    std::function<void()> OnNotDuringGameTimeConfirmAction;
    std::function<void()> OnSwitchOtherAction;
};
using ObserverPtr = std::shared_ptr<AntiAddictionObserver>;

class AntiAddictionService final : public IRealnameAuthentication, public Core::IRegisterCompliance {
public:
    static constexpr const char* kViewResource = "Compliance/ComplianceUI";
    static constexpr const char* kViewName = "RealnameAuthView";
    static constexpr const char* kNotSignedIn = "当前未登录账号，无法执行此功能";

    explicit AntiAddictionService(std::unique_ptr<IPlatformComplianceService> platform = nullptr);
    ~AntiAddictionService() override;

    // IZeltoModule
    std::string Identifier() const override { return Core::ServiceIdentifier::ComplianceService; }
    int Level() const override { return Core::ModuleLevel::ComplianceService; }
    void Setup() override;

    // IRegisterCompliance
    bool IsAdults() override;
    void OpenAlert(const std::string& title, const std::string& content, const std::string& buttonText,
                   std::function<void()> onClick) override;

    // IRealnameAuthentication
    void CommitInfoAuth(const std::string& name, const std::string& idNumber,
                        Core::ResultCallable<RealnameCerResult> callable) override;
    void SwitchOtherAccount() override;
    void OnSuccessAuth() override;

    // The game's operations.
    void ExecuteAntiAddiction();
    void StartChildProtectionRules();
    std::shared_ptr<const RealnameCerResult> GetCurrentRealnameCer();
    void AddObserver(const ObserverPtr& observer);
    void RemoveObserver(const ObserverPtr& observer);
    void RemoveAllObserver();
    void ExecuteRealnameCertification(const RealnameInfo& info);
    void FetchRealnameCertificationResult();

    PlatformService PService;
    std::optional<RealnameCerResult> CerModel;
    bool IsLoaded = false;
    platform::ComponentRef<SDKUIComplianceView> _view;
    // The poll component, made anew when its object is gone.
    AntiAddictionHeartbeat& Heartbeat();

private:
    enum class Mode { Full, ViewLess };
    // Signed-in test with the model read when missing; false: observers told.
    bool CheckSignedIn();
    void ReadModelFromExtraData();
    void OnLogin();
    void OnLogout();
    void OpenView();
    void CloseView();
    void StartCountdown(Mode mode, std::int64_t remain);
    void StopCountdown();
    void SetPollAction(Mode mode);
    void StartPoll();
    void StopPoll();
    void ConfirmNotPlayable();
    // The method, run only while this service lives.
    std::function<void()> Bound(void (AntiAddictionService::*method)());
    void HandlePollAnswer(Mode mode, const RealnameCerResult& answer);
    void NoPlayTimeStep();
    void FullTimeUp();
    void FullWarning(int seconds);
    void NotifyResult(std::shared_ptr<const RealnameCerResult> result, std::shared_ptr<const ZComplianceError> error);
    void NotifyEach(std::function<void()> AntiAddictionObserver::*action);
    std::shared_ptr<const RealnameCerResult> ModelPointer() const;
    template <class T>
    void SendRequest(std::shared_ptr<Core::ZeltoRequestAbstract<T>> request, Core::ResultCallable<T> callable);

    std::vector<ObserverPtr> _observers;
    // Pending answers and actions reach the service through this handle.
    std::shared_ptr<AntiAddictionService*> alive_ = std::make_shared<AntiAddictionService*>(this);
    platform::ComponentRef<AntiAddictionHeartbeat> heartbeat_;
    Core::Subscription login_, logout_;
    Core::NotificationObserver initObserver_;  // last: unsubscribe first
};

class InnerApi {
public:
    explicit InnerApi(std::shared_ptr<AntiAddictionService> service) : AntiService(std::move(service)) {}
    std::shared_ptr<AntiAddictionService> AntiService;
    void StartChildProtectionRules() { AntiService->StartChildProtectionRules(); }
    void ExecuteRealnameCertification(const RealnameInfo& info) { AntiService->ExecuteRealnameCertification(info); }
    void FetchRealnameCertificationResult() { AntiService->FetchRealnameCertificationResult(); }
};

class ZeltoCompliance {
public:
    static constexpr const char* Version = "2.6.0";
    static std::shared_ptr<AntiAddictionService> AntiService();
    static InnerApi& API();

    static void ExecuteAntiAddiction() { AntiService()->ExecuteAntiAddiction(); }
    static std::shared_ptr<const RealnameCerResult> GetCurrentRealnameCer() {
        return AntiService()->GetCurrentRealnameCer();
    }
    static void AddObserver(const ObserverPtr& o) { AntiService()->AddObserver(o); }
    static void RemoveObserver(const ObserverPtr& o) { AntiService()->RemoveObserver(o); }
    static void RemoveAllObserver() { AntiService()->RemoveAllObserver(); }
};

// The load-time hook: creates the facade's service and registers it.
void RegisterComplianceModules();
// Registers the view's component types with the UI layer.
void RegisterComplianceUiTypes();

}  // namespace Quorvel::Sdk::Compliance
