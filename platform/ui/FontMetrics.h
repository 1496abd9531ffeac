#pragma once
// Where the text layout gets its glyph sizes: fixed metrics for tests, the
// font's own (FreeType, platform/ui/render) in the player, so that hit
// boxes match the drawn pixels. Main thread.
#include <memory>

namespace platform::ui {

// A glyph's box relative to the pen position on the baseline (y up).
struct GlyphBox {
    float left = 0;    // from the pen to the box's left edge
    float top = 0;     // from the baseline up to the box's top edge
    float width = 0;
    float height = 0;
};

class IFontMetrics {
public:
    virtual ~IFontMetrics() = default;
    virtual float Advance(char32_t codepoint, float size) = 0;
    virtual GlyphBox Box(char32_t codepoint, float size) = 0;
    virtual float Ascent(float size) = 0;   // above the baseline
    virtual float Descent(float size) = 0;  // below the baseline, positive
    // Distance between two baselines: 1.2 x the size.
    float LineHeight(float size) { return size * 1.2f; }
};

// Narrow glyphs (everything but wide East Asian ones) advance 0.5 x the
// size, wide ones 1.0 x; the box is the advance wide and the size high,
// from 0.2 x below the baseline to 0.8 x above.
class FixedFontMetrics final : public IFontMetrics {
public:
    float Advance(char32_t codepoint, float size) override;
    GlyphBox Box(char32_t codepoint, float size) override;
    float Ascent(float size) override { return size * 0.8f; }
    float Descent(float size) override { return size * 0.2f; }
};

// East Asian wide characters (CJK ideographs, kana, Hangul, full-width
// forms and punctuation).
bool IsWideCharacter(char32_t c);

// The metrics every Text lays out with; fixed metrics unless the host set
// others (the player sets the font's). Main thread.
IFontMetrics& DefaultFontMetrics();
void SetDefaultFontMetrics(std::shared_ptr<IFontMetrics> metrics);

}  // namespace platform::ui
