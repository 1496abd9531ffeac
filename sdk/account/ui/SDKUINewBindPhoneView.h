#pragma once
// Step 1 of the forced phone binding: the number (phone pad, at most 20
// characters), checked on "next": empty or not 11 characters after
// trimming warns for 1 s (ZeltoUIToast), else step 2 with the trimmed
// number. The next button is bound before the view's first frame.
// Main thread.
#include "platform/engine/Scene.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"

namespace Quorvel::Sdk::Account {

class SDKUIBindView;

class SDKUINewBindPhoneView : public platform::Component {
public:
    platform::ComponentRef<SDKUIBindView> mainBindView;
    platform::ComponentRef<platform::ui::InputField> phoneInputField;
    platform::ComponentRef<platform::ui::Button> nextButton;

    void OnNextPageAction();

    static constexpr int kPhoneLength = 11;
    static constexpr int kCharacterLimit = 20;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace Quorvel::Sdk::Account
