#pragma once
// The public toast (resource "CoreUI/Toast"): a message with an optional
// warning icon, no length limit and no layout step. Its opacity is 0 from
// its wake; Show / ShowWarning start its sequence, which ends by
// destroying its object.
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace Quorvel::Sdk::Account {

class XUIToast : public platform::Component {
public:
    platform::ComponentRef<platform::ui::CanvasGroup> canvasGroup;
    platform::ObjectRef warningIcon;
    platform::ComponentRef<platform::ui::Text> label;

    static constexpr float kFadeDuration = 0.3f;

    void Show(const std::string& text, float duration);
    void ShowWarning(const std::string& text, float duration);
    void Awake() override;

private:
    void Start(const std::string& text, float duration, bool warning);
    platform::Task<void> Sequence(float duration, platform::CancellationToken token);

    platform::Routine sequence_;
};

}  // namespace Quorvel::Sdk::Account
