#pragma once
// A FreeType font face: the layout's metrics (unhinted, so they scale with
// the size) and the glyph bitmaps the renderer draws. The default font is
// WenQuanYi Micro Hei (CJK and Latin); its path is a setting. Main thread.
// A live font is listed in the loaded-object registry as a Font.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/LoadedObjects.h"
#include "platform/ui/FontMetrics.h"

namespace platform::ui {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A glyph's coverage bitmap at a pixel size, rows top-down; its left and top
// from the pen on the baseline (top up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

class Font final : public IFontMetrics {
public:
    // Throws FontError naming the file when it is missing or not a font.
    explicit Font(const std::filesystem::path& file);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    float Advance(char32_t codepoint, float size) override;
    GlyphBox Box(char32_t codepoint, float size) override;
    float Ascent(float size) override;
    float Descent(float size) override;

    // The bitmap at `pixelSize` (cached).
    const GlyphBitmap& Bitmap(char32_t codepoint, int pixelSize);

private:
    struct Outline {
        float advance = 0;  // in font units / units per em
        GlyphBox box;       // the same, per 1 em
    };
    const Outline& Unscaled(char32_t codepoint);

    struct Face;
    std::unique_ptr<Face> face_;
    std::map<char32_t, Outline> outlines_;
    std::map<std::pair<char32_t, int>, GlyphBitmap> bitmaps_;
    LoadedObjectRegistration registration_;  // listed as a loaded Font (the file's size)
};

}  // namespace platform::ui
