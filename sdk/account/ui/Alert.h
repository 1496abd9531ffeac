#pragma once
// The public two-button dialog (resource "ZeltoSDK/UI/AlertView", object
// "AlertView"; the template is loaded once and kept). Every Show makes a new
// dialog on the main thread (UiThread). With both items none it shows one
// cancel button labelled "好的". A button shows only with its item, its
// label is the first text under it; a press hides the dialog, runs the
// item's action once and destroys the dialog.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace platform::ui {
class UIResource;
}

namespace Quorvel::Sdk::Account {

class AlertActionItem {
public:
    AlertActionItem(std::string label, std::function<void()> clickAction)
        : label(std::move(label)), clickAction(std::move(clickAction)) {}
    std::string label;
    std::function<void()> clickAction;  // may be empty
};

class Alert {
public:
    static void Show(const std::string& title, const std::string& content,
                     std::optional<AlertActionItem> cancelItem, std::optional<AlertActionItem> okItem);
    // The template is loaded (main thread).
    static bool IsLoaded();

    static constexpr const char* kResource = "ZeltoSDK/UI/AlertView";
    static constexpr const char* kObjectName = "AlertView";
    static constexpr const char* kDefaultCancelLabel = "好的";
};

class SDKUIAlert : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Text> titleLabel;
    platform::ComponentRef<platform::ui::Text> contentLabel;
    platform::ComponentRef<platform::ui::Button> cancelButton;
    platform::ComponentRef<platform::ui::Button> okButton;

    void Show(const std::string& title, const std::string& content,
              const std::optional<AlertActionItem>& cancelItem,
              const std::optional<AlertActionItem>& okItem);

    void Awake() override;
    void OnDestroy() override;

private:
    void Press(std::function<void()>& action);

    std::function<void()> cancelAction_;
    std::function<void()> okAction_;
    platform::ui::ListenerId cancelListener_ = 0;
    platform::ui::ListenerId okListener_ = 0;
};

}  // namespace Quorvel::Sdk::Account
