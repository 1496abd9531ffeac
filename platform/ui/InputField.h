#pragma once
// A text input field. Its text shows in `textComponent` (masked with '*'
// for passwords and pins), the placeholder object shows while the text is
// empty. Typing goes to the selected field (EventSystem): characters
// beyond the character limit (UTF-16 units, 0 = none) are dropped, number
// content types take digits only, and onValueChanged runs only for a real
// change. Selecting raises onSelect, deselecting onEndEdit then onDeselect.
#include <string>
#include <string_view>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace platform::ui {

enum class KeyboardType { Default, PhonePad, NumberPad };
enum class ContentType { Standard, IntegerNumber, Password, Pin };

class InputField : public Selectable, public IPointerClickHandler {
public:
    int characterLimit = 0;
    KeyboardType keyboardType = KeyboardType::Default;
    ContentType contentType = ContentType::Standard;
    ComponentRef<Text> textComponent;
    ObjectRef placeholder;

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    UIEvent<std::string> onSelect;
    UIEvent<std::string> onDeselect;

    const std::string& GetText() const { return text_; }
    // Sets the text (cut to the limit); onValueChanged when it changed.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    // Typed characters, filtered by the content type and the limit.
    void Type(std::string_view typed);
    // Removes the last character.
    void Backspace();

    bool IsFocused() const;
    void ActivateInputField();    // selects it
    void DeactivateInputField();  // deselects it when selected
    // Shows the text (masked when it is a password) and the placeholder now.
    void ForceLabelUpdate();
    // What the label shows for the current text.
    std::string DisplayText() const;

    void OnPointerClick(const PointerEventData& event) override;
    void Awake() override { ForceLabelUpdate(); }

private:
    friend class EventSystem;
    void Assign(std::string text, bool notify);

    std::string text_;
};

}  // namespace platform::ui
