#pragma once
// The consent dialog's view: first-consent or update texts, portrait or
// landscape layout (applied again in the frame after a rotation), and the
// four button handlers the resource binds. Main thread only.
#include <functional>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"

namespace Quorvel::Sdk::Privacy {

// Makes a child "EventSystem" (event system and input module) of `owner`
// when the scene has none.
void EnsureEventSystem(platform::GameObject& owner);
// Portrait and portrait upside down use the portrait layout.
bool IsPortrait(platform::ui::ScreenOrientation orientation);

class SDKUIAgreementMainlandView final : public platform::Component {
public:
    platform::ComponentRef<platform::ui::LayoutGroup> layoutGroup;
    platform::ObjectRef firstView;
    platform::ObjectRef secondView;
    platform::ComponentRef<platform::ui::Text> mainTitleLabel;
    platform::ComponentRef<platform::ui::Text> mainContentLabel;
    platform::ComponentRef<platform::ui::Text> updateTitleLabel;
    platform::ComponentRef<platform::ui::Text> updateContentLabel;
    std::vector<platform::ObjectRef> portraitList;
    std::vector<platform::ObjectRef> landscapeList;

    platform::ui::RectOffset portraitRectOffset;
    platform::ui::RectOffset landscapeRectOffset;
    std::function<void()> OnClickAgreeAction;
    std::function<void()> OnClickDisagreeAction;

    void Awake() override;
    void Start() override;   // the first frame
    void Update() override;  // follows rotations

    void OnAgreeAction();
    void OnDisagreeAcion();
    void OnGotoSecondViewAction();
    void OnBackToFirstViewAction();

    platform::ui::ScreenOrientation CurrentOrientation() const { return orientation_; }

private:
    void ApplyOrientation();
    platform::ui::ScreenOrientation orientation_ = platform::ui::ScreenOrientation::Unknown;
};

}  // namespace Quorvel::Sdk::Privacy
