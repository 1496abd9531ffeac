/*
 * Declares a consent view whose object references are filled from a UI resource and whose two
 * outcomes are reported through actions set by its owner. The lifecycle overrides keep the
 * orientation and language state, and the public handlers are what the buttons call.
 */
#pragma once
// A second consent view with a language menu. Nothing loads it (the dialog
// uses SDKUIAgreementMainlandView); it is kept working and tested. Main
// thread only.
#include <functional>

#include "platform/engine/Scene.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "sdk/core/PlatformLanguage.h"

namespace Quorvel::Sdk::Privacy {

class SDKUIAgreementView final : public platform::Component {
public:
    platform::ComponentRef<platform::ui::LayoutGroup> layoutGroup;
    platform::ObjectRef firstView;
    // Each page has a portrait and a landscape button group; ApplyOrientation shows one and hides
    // the other.
    platform::ObjectRef firstPortraitButtonGroup;
    platform::ObjectRef firstLandscapeButtonGroup;
    platform::ObjectRef secondView;
    platform::ObjectRef secondPortraitButtonGroup;
    platform::ObjectRef secondLandscapeButtonGroup;
    platform::ComponentRef<platform::ui::Text> titleLabel;
    platform::ComponentRef<platform::ui::Text> updatedTitleLabel;
    platform::ComponentRef<platform::ui::Text> contentText;
    platform::ComponentRef<platform::ui::Text> updatedContentText;
    // The second page's texts are the same for first consent and update; the code does not switch
    // them.
    platform::ComponentRef<platform::ui::Text> secondTitleLabel;
    platform::ComponentRef<platform::ui::Text> secondContentText;
    // Button texts of the resource (not written by code).
    platform::ComponentRef<platform::ui::Text> languageBtnText, agreePortraitBtnText, cancelPortraitBtnText,
        agreeLandscapeBtnText, cancelLandscapeBtnText, backPortraitBtnText, secondCancelPortraitBtnText,
        backLandscapeBtnText, secondCancelLandscapeBtnText;
    platform::ObjectRef languageOptions;
    // An empty action is allowed: the button press then does nothing.
    std::function<void()> OnAgreeAction;
    std::function<void()> OnDisagreeAction;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnSwitchLanguageAction();
    void SwitchChineseLanguage();
    void SwitchChineseTraditionalLanguage();
    void SwitchEnglishLanguage();
    void SwitchRussianLanguage();
    void AgreeAction();
    void FirstDisagreeAction();
    void SecondDisagreeAction();
    void BackMainPage();
    // Called by FirstDisagreeAction; it is not among the methods registered for the resource.
    void GotoCheckPage();

private:
    void ApplyOrientation();
    void SwitchLanguage(Core::PlatformLanguage language);
    // Unknown until Awake reads the screen; afterwards it is the orientation last seen, which
    // Update compares against.
    platform::ui::ScreenOrientation orientation_ = platform::ui::ScreenOrientation::Unknown;
    // Becomes true only once Start has read a language from the service; OnDestroy restores
    // nothing while it is false.
    bool languageRemembered_ = false;
    // Meaningful only while languageRemembered_ is true.
    Core::PlatformLanguage rememberedLanguage_{};
};

}  // namespace Quorvel::Sdk::Privacy
