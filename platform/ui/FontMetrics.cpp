#include "platform/ui/FontMetrics.h"

namespace platform::ui {

bool IsWideCharacter(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) ||   // Hangul Jamo
           (c >= 0x2E80 && c <= 0x303E) ||   // CJK radicals, punctuation
           (c >= 0x3041 && c <= 0x33FF) ||   // kana, CJK symbols
           (c >= 0x3400 && c <= 0x4DBF) ||   // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||   // CJK ideographs
           (c >= 0xA000 && c <= 0xA4CF) ||   // Yi
           (c >= 0xAC00 && c <= 0xD7A3) ||   // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // CJK compatibility forms
           (c >= 0xFF00 && c <= 0xFF60) ||   // full-width forms
           (c >= 0xFFE0 && c <= 0xFFE6) ||   // full-width signs
           (c >= 0x20000 && c <= 0x3FFFD);   // planes 2 and 3
}

float FixedFontMetrics::Advance(char32_t codepoint, float size) {
    return size * (IsWideCharacter(codepoint) ? 1.0f : 0.5f);
}

GlyphBox FixedFontMetrics::Box(char32_t codepoint, float size) {
    return {0, size * 0.8f, Advance(codepoint, size), size};
}

namespace {
// Main thread.
std::shared_ptr<IFontMetrics>& Current() {
    static std::shared_ptr<IFontMetrics> metrics = std::make_shared<FixedFontMetrics>();
    return metrics;
}
}  // namespace

IFontMetrics& DefaultFontMetrics() {
    return *Current();
}

void SetDefaultFontMetrics(std::shared_ptr<IFontMetrics> metrics) {
    Current() = metrics ? std::move(metrics) : std::make_shared<FixedFontMetrics>();
}

}  // namespace platform::ui
