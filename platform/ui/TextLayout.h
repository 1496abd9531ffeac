#pragma once
// The one text layout of the UI, over a metrics source (FontMetrics.h).
//
// Rich text: <color=#RRGGBB[AA]>, <b>, <i> and <size=N> with their closing
// tags are parsed and not drawn (a tag that does not parse, or a closing tag
// without its opening, is drawn as text). Lines break at '\n', and where a
// line would grow wider than the rectangle: after a space, or at any side of
// a wide (CJK) character, never before closing punctuation, or inside a
// word too long for a line. A line is 1.2 x its largest size high; lines
// below the rectangle's height are not laid out. One quad per visible character (none for white space), its
// corners top-left, top-right, bottom-right, bottom-left, in the
// rectangle's local coordinates.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Vector2.h"

namespace platform::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    Color color;
    float size = 14;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextStyle&) const = default;
};

struct StyledChar {
    char32_t codepoint = 0;
    TextStyle style;
};

struct LaidGlyph {
    char32_t codepoint = 0;
    TextStyle style;
    Vector2 quad[4];  // top-left, top-right, bottom-right, bottom-left
    int line = 0;
};

struct TextLayoutInput {
    std::string_view text;
    TextStyle style;  // the label's colour and size
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    Rect rect;
    bool wrap = true;  // break lines at the rectangle's width
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;
    int lineCount = 0;     // every line of the text
    int linesLaidOut = 0;  // those within the rectangle's height
};

std::vector<StyledChar> ParseRichText(std::string_view text, const TextStyle& style,
                                      bool richText);
// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codepoints);
bool IsWhiteSpace(char32_t c);

TextLayoutResult LayoutText(const TextLayoutInput& input, IFontMetrics& metrics);
// The widest line without wrapping.
float PreferredTextWidth(const TextLayoutInput& input, IFontMetrics& metrics);
// All lines, wrapped at the rectangle's width.
float PreferredTextHeight(const TextLayoutInput& input, IFontMetrics& metrics);

}  // namespace platform::ui
