#pragma once
// The toast of the account windows (resource "ZSDK/Toast"): the first look
// (an icon and a message, laid out by a vertical group) or the second look
// (a message, for warnings). Its opacity is 0 from its wake; Init / InitNew
// start its show sequence, which ends by destroying its object.
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "sdk/account/ui/ToastStyle.h"

namespace Quorvel::Sdk::Account {

class SDKUIToast : public platform::Component {
public:
    platform::ComponentRef<platform::ui::CanvasGroup> canvasGroup;
    platform::ComponentRef<platform::ui::VerticalLayoutGroup> verticalLayoutGroup;
    platform::ComponentRef<platform::ui::Image> failLogo;
    platform::ComponentRef<platform::ui::Image> successLogo;
    platform::ComponentRef<platform::ui::Text> label;
    platform::ObjectRef oldToastModule;
    platform::ObjectRef newToastModule;
    platform::ComponentRef<platform::ui::Text> newToastLabel;

    // A text longer than this (UTF-16 units) is cut and ends in "...".
    static constexpr std::size_t kMaxTextLength = 300;
    static constexpr float kFadeDuration = 0.3f;

    // First look with an icon by style, children aligned as given.
    void Init(const std::string& text, float duration, platform::ui::TextAnchor alignment,
              ToastStyle style);
    // Second look: the message only; icons and alignment untouched.
    void InitNew(const std::string& text, float duration);

    void Awake() override;

    // The text as shown: cut to kMaxTextLength units plus "...".
    static std::string CutText(const std::string& text);

private:
    void StartSequence(float duration);
    platform::Task<void> ShowSequence(float duration, platform::CancellationToken token);

    platform::Routine sequence_;
};

}  // namespace Quorvel::Sdk::Account
