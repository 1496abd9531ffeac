/*
 * Edits the field's text and keeps its label in step. Setters, typing and deletion all end in
 * Assign, which cuts, compares, stores, refreshes the label and then notifies. Focus is not stored
 * here: the field asks EventSystem whether it is the selected one.
 */
#include "platform/ui/InputField.h"

#include "platform/base/Text.h"
#include "platform/ui/EventSystem.h"

namespace platform::ui {

void InputField::Assign(std::string text, bool notify) {
    // Cut before the comparison, so typing "e" into a full "abcd" with limit 4 counts as no change
    // and raises no event.
    if (characterLimit > 0 && Utf16Length(text) > static_cast<std::size_t>(characterLimit))
        text = Utf16Truncate(text, static_cast<std::size_t>(characterLimit));
    if (text == text_)
        return;
    text_ = std::move(text);
    ForceLabelUpdate();
    if (notify)
        onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string_view text) {
    Assign(SanitizeUtf8(text), true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Assign(SanitizeUtf8(text), false);
}

void InputField::Type(std::string_view typed) {
    if (!IsInteractable())
        return;
    std::string accepted;
    const std::string clean = SanitizeUtf8(typed);
    for (char32_t c : DecodeUtf8(clean)) {
        const bool digit = c >= U'0' && c <= U'9';
        if (c == U'\n' || c == U'\r')
            continue;
        // A minus passes only for IntegerNumber and only as the first character of an empty field:
        // typing "-1-2" there gives "-12".
        if ((contentType == ContentType::IntegerNumber || contentType == ContentType::Pin) &&
            !digit && !(contentType == ContentType::IntegerNumber && c == U'-' &&
                        text_.empty() && accepted.empty()))
            continue;
        accepted += EncodeUtf8(std::u32string(1, c));
    }
    Assign(text_ + accepted, true);
}

void InputField::Backspace() {
    if (!IsInteractable() || text_.empty())
        return;
    // Decoded first so that a whole code point goes, not one byte of it.
    std::u32string cps = DecodeUtf8(text_);
    cps.pop_back();
    Assign(EncodeUtf8(cps), true);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password && contentType != ContentType::Pin)
        return text_;
    // One star per code point, not per byte.
    return std::string(DecodeUtf8(text_).size(), '*');
}

void InputField::ForceLabelUpdate() {
    if (Text* label = textComponent.Get())
        label->text = DisplayText();
    if (GameObject* shown = placeholder.Get())
        shown->SetActive(text_.empty());
}

bool InputField::IsFocused() const {
    return EventSystem::Selected() == this;
}

void InputField::ActivateInputField() {
    if (IsInteractable())
        EventSystem::Select(this);
}

void InputField::DeactivateInputField() {
    if (IsFocused())
        EventSystem::Select(nullptr);
}

void InputField::OnPointerClick(const PointerEventData&) {
    ActivateInputField();
}

}  // namespace platform::ui
