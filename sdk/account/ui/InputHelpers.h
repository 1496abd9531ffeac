#pragma once
// Input helpers of the login and binding pages' resources:
// QVInputFieldExtension (clear button, history button, password eye of the
// input field on its object), QVInputFieldSyncValueChangeHandler (fields
// that show one text), QVUIBackgroundHandler (a click on its object raises
// onClick), QVUIContainerAutoScale (a placeholder that does nothing) and
// QVUIImageReplaceHanlder (the image on its object replaced by the game's
// picture "ZeltoCustomRes/<ImgName>" when there is one). Main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Quorvel::Sdk::Account {

class QVInputFieldExtension : public platform::Component {
public:
    bool enableClear = false;
    platform::ComponentRef<platform::ui::Button> clearButton;
    bool enableRecord = false;
    platform::ComponentRef<platform::ui::Button> recordButton;
    bool enableEye = false;
    platform::ComponentRef<platform::ui::Button> openEyeButton;
    platform::ComponentRef<platform::ui::Button> closeEyeButton;
    // The content type while the password is visible.
    platform::ui::ContentType contentType = platform::ui::ContentType::Standard;
    platform::ui::UIEvent<> onRecordButtonClick;

    void SetInputFieldContent(const std::string& value);
    // Shows or hides the history button (the message "UpdateMeunItemRecord").
    void UpdateMeunItemRecord(bool enableRecord);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view name, const platform::MessageValue& value) override;

    static constexpr const char* kRecordMessage = "UpdateMeunItemRecord";

private:
    void ShowPassword(bool visible);
    void UpdateClearButton(const std::string& text);

    platform::ComponentRef<platform::ui::InputField> inputField_;
    platform::ui::ListenerId valueListener_ = 0;
};

class QVInputFieldSyncValueChangeHandler : public platform::Component {
public:
    std::vector<platform::ComponentRef<platform::ui::InputField>> inputFields;

    void Awake() override;
    // Removes every value-change listener of its fields, others' too.
    void OnDestroy() override;
};

class QVUIBackgroundHandler : public platform::Component, public platform::ui::IPointerClickHandler {
public:
    platform::ui::UIEvent<> onClick;
    void OnPointerClick(const platform::ui::PointerEventData&) override { onClick.Invoke(); }
};

class QVUIContainerAutoScale : public platform::Component {};

class QVUIImageReplaceHanlder : public platform::Component {
public:
    std::string ImgName;

    static constexpr const char* kFolder = "ZeltoCustomRes/";

    void Awake() override;
    void OnDestroy() override { loaded_.reset(); }

private:
    std::shared_ptr<platform::ui::Sprite> loaded_;
};

}  // namespace Quorvel::Sdk::Account
