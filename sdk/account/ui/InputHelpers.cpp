/*
 * Wires the small helpers around input fields and images. The field extension listens to its
 * field's text to show or hide the clear button, and swaps two eye buttons as the password is
 * masked or revealed. The sync handler copies a change in one field to the others, and the image
 * helper swaps in a custom sprite if one loads. Listeners are added in Awake and removed in
 * OnDestroy.
 */
#include "sdk/account/ui/InputHelpers.h"

#include "sdk/account/ui/PageWidgets.h"

namespace Quorvel::Sdk::Account {

using PageWidgets::SetShown;

void QVInputFieldExtension::Awake() {
    inputField_ = Owner().GetComponent<platform::ui::InputField>();
    if (auto* field = inputField_.Get())
        valueListener_ = field->onValueChanged.AddListener([this](const std::string& text) { UpdateClearButton(text); });
    // Hidden until text is known: OnEnable and each value change then decide through
    // UpdateClearButton, which leaves it hidden when enableClear is off.
    SetShown(clearButton, false);
    if (enableClear) {
        PageWidgets::Bind(clearButton, [this] {
            if (auto* field = inputField_.Get())
                field->SetText("");
        });
    }
    SetShown(recordButton, enableRecord);
    if (enableRecord)
        PageWidgets::Bind(recordButton, [this] { onRecordButtonClick.Invoke(); });
    if (!enableEye) {
        SetShown(openEyeButton, false);
        SetShown(closeEyeButton, false);
    } else {
        const auto* field = inputField_.Get();
        const bool password = field && field->contentType == platform::ui::ContentType::Password;
        // The open eye stands for visible text and the closed eye for masked text. A Password
        // field starts with the closed eye; pressing that calls ShowPassword(true), which reveals
        // the text and shows the open eye instead.
        SetShown(openEyeButton, !password);
        SetShown(closeEyeButton, password);
        PageWidgets::Bind(openEyeButton, [this] { ShowPassword(false); });
        PageWidgets::Bind(closeEyeButton, [this] { ShowPassword(true); });
    }
}

void QVInputFieldExtension::OnEnable() {
    if (const auto* field = inputField_.Get())
        UpdateClearButton(field->GetText());
}

void QVInputFieldExtension::OnDestroy() {
    if (auto* field = inputField_.Get())
        field->onValueChanged.RemoveListener(valueListener_);
    PageWidgets::UnbindAll({&clearButton, &recordButton, &openEyeButton, &closeEyeButton});
}

bool QVInputFieldExtension::OnMessage(std::string_view name, const platform::MessageValue& value) {
    const bool* flag = std::get_if<bool>(&value);
    // Both the name and a bool value must match; otherwise the message is reported as not handled
    // and nothing changes.
    if (name != kRecordMessage || !flag)
        return false;
    UpdateMeunItemRecord(*flag);
    return true;
}

void QVInputFieldExtension::SetInputFieldContent(const std::string& value) {
    if (auto* field = inputField_.Get())
        field->SetText(value);
}

void QVInputFieldExtension::UpdateMeunItemRecord(bool enable) {
    SetShown(recordButton, enable);
}

void QVInputFieldExtension::ShowPassword(bool visible) {
    SetShown(openEyeButton, visible);
    SetShown(closeEyeButton, !visible);
    if (auto* field = inputField_.Get()) {
        field->contentType = visible ? contentType : platform::ui::ContentType::Password;
        // The text itself did not change, so the label has to be told to redraw under the new
        // content type.
        field->ForceLabelUpdate();
    }
}

void QVInputFieldExtension::UpdateClearButton(const std::string& text) {
    if (enableClear)
        SetShown(clearButton, !text.empty());
}

void QVInputFieldSyncValueChangeHandler::Awake() {
    for (const auto& ref : inputFields) {
        if (auto* field = ref.Get()) {
            // The nested changes die out by themselves. Typing "ab" in the first of two fields
            // sets the second to "ab"; its own event then sets both to "ab" again, which changes
            // nothing.
            field->onValueChanged.AddListener([this](const std::string& text) {
                for (const auto& other : inputFields) {
                    if (auto* f = other.Get())
                        f->SetText(text);  // the same text raises nothing
                }
            });
        }
    }
}

void QVInputFieldSyncValueChangeHandler::OnDestroy() {
    for (const auto& ref : inputFields) {
        if (auto* field = ref.Get())
            field->onValueChanged.RemoveAllListeners();
    }
}

void QVUIImageReplaceHanlder::Awake() {
    auto* image = Owner().GetComponent<platform::ui::Image>();
    // Without an image or a name, or when loading fails below, the resource's own picture stays.
    if (!image || ImgName.empty())
        return;
    try {
        loaded_ = platform::ui::Sprite::Load(kFolder + ImgName);
    } catch (const std::exception&) {
        loaded_.reset();  // a name that is no resource path
    }
    if (loaded_)
        image->sprite = loaded_;
}

}  // namespace Quorvel::Sdk::Account
