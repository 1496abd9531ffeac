#pragma once
// The real-name view ("Compliance/ComplianceUI"): a name and an ID number,
// a commit and a switch-account button, and the commit handler that keeps
// the commit button's state. Main thread only.
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/Color.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"
#include "sdk/player_services/compliance/RealnameModels.h"

namespace Quorvel::Sdk::Compliance {

class SDKUIComplianceCommitHandler final : public platform::Component {
public:
    platform::ComponentRef<platform::ui::InputField> nameInputField;
    platform::ComponentRef<platform::ui::InputField> idInputField;
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ObjectRef nameInputFieldNormalState, nameInputFieldFocusedState;
    platform::ObjectRef idInputFieldNormalState, idInputFieldFocusedState;

    platform::ComponentRef<platform::ui::Text> buttonText;
    platform::ui::Color normalColor;
    bool isLocked = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void UpdateInputState();
    void LockState();
    void UnlockState();
    // Focus handlers; the argument is the event's text (unused).
    void OnNameInputFieldNormalState(const std::string&);
    void OnNameInputFieldFocusedState(const std::string&);
    void OnIdInputFieldNormalState(const std::string&);
    void OnIdInputFieldFocusedState(const std::string&);
};

class SDKUIComplianceView final : public platform::Component {
public:
    static constexpr const char* PageName = "实名认证";

    platform::ComponentRef<platform::ui::InputField> nameInputField;
    platform::ComponentRef<platform::ui::InputField> idInputField;
    platform::ComponentRef<platform::ui::Button> commitButton;
    platform::ComponentRef<platform::ui::Button> switchButton;
    platform::ComponentRef<SDKUIComplianceCommitHandler> commitHandler;
    // Set by the service; cleared when the view is destroyed.
    IRealnameAuthentication* RealnameAuthImpl = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnCommitAction();
    void OnSwitchAction();

private:
    platform::ui::ListenerId commitListener_ = 0, switchListener_ = 0;
};

}  // namespace Quorvel::Sdk::Compliance
