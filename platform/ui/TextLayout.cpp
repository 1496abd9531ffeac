/*
 * Turns a label's string into positioned glyph quads and answers size questions with the same
 * first steps. ParseRichText decodes the UTF-8 and yields one styled character per code point left
 * after the tags are taken out; BreakLines splits that list into index ranges, so a Line has
 * meaning only beside the vector it was made from. LayoutText places the ranges that fit the
 * rectangle, while the two Preferred functions stop after breaking and measure. Sizes of glyphs
 * and lines come from the caller's IFontMetrics, and nothing is kept between calls.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace platform::ui {
namespace {

// One line: indices into the styled characters, and its width without the
// trailing white space.
struct Line {
    // Half-open range: end is excluded, and a newline that closes a line belongs to no range.
    std::size_t begin = 0;
    std::size_t end = 0;
    float width = 0;
    // Largest character size in the range, from which the line's height, ascent and descent are
    // taken.
    float maxSize = 0;
};

// Closing punctuation stays on the line of the character it follows.
bool IsNoLineStart(char32_t c) {
    // The set also holds iteration and long-vowel marks and small kana, which therefore move down
    // together with the character before them.
    static constexpr std::u32string_view kClosers =
        U"。，、．！？：；）」』】〉》〕］｝〗〙〛”’…・ー"
        U"々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
        U".,!?:;)]}%";
    return kClosers.find(c) != std::u32string_view::npos;
}

// Tells whether a line may start at character i. The closer test comes first and so overrides the
// wide-character rule: a break is allowed between two ideographs but not between an ideograph and
// a full stop.
bool CanBreakBefore(const std::vector<StyledChar>& chars, std::size_t i) {
    if (i == 0)
        return false;
    const char32_t prev = chars[i - 1].codepoint;
    const char32_t cur = chars[i].codepoint;
    if (IsNoLineStart(cur))
        return false;
    return (IsWhiteSpace(prev) && !IsWhiteSpace(cur)) || IsWideCharacter(prev) ||
           IsWideCharacter(cur);
}

// Adds up the advances, each at its character's own size. Trimming the end first keeps centred and
// right-aligned lines from shifting by the spaces they were broken at; a range of only white space
// measures 0.
float WidthOf(const std::vector<StyledChar>& chars, std::size_t begin, std::size_t end,
              IFontMetrics& m) {
    // Trailing white space does not count.
    while (end > begin && IsWhiteSpace(chars[end - 1].codepoint)) --end;
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) w += m.Advance(chars[i].codepoint, chars[i].style.size);
    return w;
}

// Greedy breaking in one pass, where pen is the width of the characters from begin up to i. With
// width 50 and advances of 10, "aaa bbb" overflows at the second b (50 + 10), the search steps
// back to the first b, and the lines become "aaa " of width 30 and "bbb".
std::vector<Line> BreakLines(const std::vector<StyledChar>& chars, float width, bool wrap,
                             float baseSize, IFontMetrics& m) {
    std::vector<Line> lines;
    auto finish = [&](std::size_t begin, std::size_t end) {
        Line line{begin, end, WidthOf(chars, begin, end, m), 0};
        for (std::size_t i = begin; i < end; ++i) line.maxSize = std::max(line.maxSize, chars[i].style.size);
        // An empty line, such as the one between two newlines, still takes up height, at the
        // label's own size.
        if (line.maxSize == 0)
            line.maxSize = baseSize;
        lines.push_back(line);
    };
    std::size_t begin = 0;
    float pen = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].codepoint;
        if (c == U'\n') {
            finish(begin, i);
            begin = i + 1;
            pen = 0;
            continue;
        }
        const float advance = m.Advance(c, chars[i].style.size);
        // White space never forces a wrap, so it may hang over the edge. Requiring i > begin puts
        // at least one character on a line even when the width is smaller than that character. The
        // small margin keeps rounding in the sum from wrapping a line that fits exactly.
        if (wrap && i > begin && !IsWhiteSpace(c) && pen + advance > width + 0.001f) {
            std::size_t cut = i;
            // Looks for the latest permitted break. If there is none, cut stays at i and the word
            // is split there; stopping above begin avoids an empty line.
            for (std::size_t k = i; k > begin; --k) {
                if (CanBreakBefore(chars, k)) {
                    cut = k;
                    break;
                }
            }
            finish(begin, cut);
            begin = cut;
            // A wrapped line starts at its first visible character.
            while (begin < i && IsWhiteSpace(chars[begin].codepoint)) ++begin;
            pen = 0;
            // The characters between the cut and i have moved to the new line, so their width must
            // be counted again before i is added.
            for (std::size_t k = begin; k < i; ++k) pen += m.Advance(chars[k].codepoint, chars[k].style.size);
        }
        pen += advance;
    }
    // The last line has no newline to close it. This also gives empty text one line, and text
    // ending in a newline an empty last line.
    finish(begin, chars.size());
    return lines;
}

// The whole value must be a number: "12px" leaves characters over and is refused. Writing the test
// as !(value > 0) refuses NaN along with zero and negatives.
std::optional<float> ParseSize(std::string_view v) {
    float value = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || ptr != v.data() + v.size() || !(value > 0))
        return std::nullopt;
    return value;
}

}  // namespace

// Decides at once where lines may break, what is trimmed from a line's width and which characters
// get no quad.
bool IsWhiteSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' ||
           c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a sequence.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0;
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                if (i + k >= s.size()) {
                    ok = false;
                    break;
                }
                const auto cb = static_cast<unsigned char>(s[i + k]);
                if ((cb & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (cb & 0x3F);
            }
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values above the Unicode range. Testing ok first
        // matters, since extra may be -1 and would index before the table.
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips just the one byte, so decoding resumes at the next: E2 82 41 gives two U+FFFD
            // and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view cps) {
    std::string out;
    for (char32_t cp : cps) {
        // Surrogates and out-of-range values have no UTF-8 form, so U+FFFD is written in their
        // place.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::vector<StyledChar> ParseRichText(std::string_view text, const TextStyle& style,
                                      bool richText) {
    const std::u32string cps = DecodeUtf8(text);
    std::vector<StyledChar> out;
    out.reserve(cps.size());
    // Colours and sizes are stacks, so a closing tag brings back the enclosing value; bold and
    // italic need only a depth. Each kind is tracked apart from the others, so tags of different
    // kinds may overlap without nesting.
    std::vector<Color> colors;
    std::vector<float> sizes;
    int bold = 0, italic = 0;
    auto current = [&] {
        TextStyle s = style;
        if (!colors.empty())
            s.color = colors.back();
        if (!sizes.empty())
            s.size = sizes.back();
        // The label's own bold or italic cannot be switched off by a closing tag.
        s.bold = style.bold || bold > 0;
        s.italic = style.italic || italic > 0;
        return s;
    };
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (richText && cps[i] == U'<') {
            const auto close = cps.find(U'>', i + 1);
            if (close != std::u32string::npos) {
                // Tags are ASCII.
                std::string tag;
                bool ascii = true;
                for (std::size_t k = i + 1; k < close; ++k) {
                    if (cps[k] > 0x7F) {
                        ascii = false;
                        break;
                    }
                    tag.push_back(static_cast<char>(cps[k]));
                }
                bool handled = false;
                if (ascii) {
                    if (tag == "b") {
                        ++bold, handled = true;
                    } else if (tag == "/b" && bold > 0) {
                        --bold, handled = true;
                    } else if (tag == "i") {
                        ++italic, handled = true;
                    } else if (tag == "/i" && italic > 0) {
                        --italic, handled = true;
                    } else if (tag.rfind("color=", 0) == 0) {
                        // A value that fails to parse leaves handled false, and the tag is then
                        // drawn as text.
                        if (auto c = ParseHtmlColor(tag.substr(6)))
                            colors.push_back(*c), handled = true;
                    } else if (tag == "/color" && !colors.empty()) {
                        colors.pop_back(), handled = true;
                    } else if (tag.rfind("size=", 0) == 0) {
                        if (auto s = ParseSize(std::string_view(tag).substr(5)))
                            sizes.push_back(*s), handled = true;
                    } else if (tag == "/size" && !sizes.empty()) {
                        sizes.pop_back(), handled = true;
                    }
                }
                if (handled) {
                    i = close;
                    continue;
                }
            }
        }
        // For an unrecognised tag only the '<' is emitted here, and scanning goes on right behind
        // it. In "<x<b>" the characters "<x" are drawn and the "<b>" still takes effect.
        out.push_back({cps[i], current()});
    }
    return out;
}

TextLayoutResult LayoutText(const TextLayoutInput& in, IFontMetrics& m) {
    TextLayoutResult result;
    const auto chars = ParseRichText(in.text, in.style, in.richText);
    const auto lines = BreakLines(chars, in.rect.width, in.wrap, in.style.size, m);
    result.lineCount = static_cast<int>(lines.size());

    // The lines within the rectangle's height.
    float total = 0;
    std::size_t fit = 0;
    for (const auto& line : lines) {
        const float h = m.LineHeight(line.maxSize);
        // Stops at the first line that does not fit, even if a later, smaller one would. With
        // height 40 and lines of 16.8, two are kept (33.6) and a third would need 50.4.
        if (total + h > in.rect.height + 0.01f)
            break;
        total += h;
        ++fit;
    }
    result.linesLaidOut = static_cast<int>(fit);

    // Relies on the order of the TextAnchor enumerators: MiddleRight is 5, giving column 2 and row
    // 1.
    const int column = static_cast<int>(in.alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(in.alignment) / 3;     // upper, middle, lower
    const float top = in.rect.YMax();
    // The y axis points up, so y starts at the top of the block and falls line by line. Only the
    // height of the kept lines is used for centring or resting the block on the bottom edge.
    float y = row == 0 ? top : row == 1 ? top - (in.rect.height - total) / 2 : in.rect.y + total;
    for (std::size_t li = 0; li < fit; ++li) {
        const Line& line = lines[li];
        const float lh = m.LineHeight(line.maxSize);
        const float asc = m.Ascent(line.maxSize), desc = m.Descent(line.maxSize);
        // Splits the line's spare height evenly above the ascent and below the descent. All sizes
        // within a line share this baseline.
        const float baseline = y - (lh - (asc + desc)) / 2 - asc;
        float pen = column == 0   ? in.rect.x
                    : column == 1 ? in.rect.x + (in.rect.width - line.width) / 2
                                  : in.rect.XMax() - line.width;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const StyledChar& ch = chars[i];
            if (!IsWhiteSpace(ch.codepoint)) {
                const GlyphBox box = m.Box(ch.codepoint, ch.style.size);
                if (box.width > 0 && box.height > 0) {
                    const float left = pen + box.left, right = left + box.width;
                    const float gTop = baseline + box.top, bottom = gTop - box.height;
                    LaidGlyph g;
                    g.codepoint = ch.codepoint;
                    g.style = ch.style;
                    g.quad[0] = {left, gTop};
                    g.quad[1] = {right, gTop};
                    g.quad[2] = {right, bottom};
                    g.quad[3] = {left, bottom};
                    g.line = static_cast<int>(li);
                    result.glyphs.push_back(g);
                }
            }
            // The pen moves on for characters without a quad too, which is what makes spaces show
            // as gaps.
            pen += m.Advance(ch.codepoint, ch.style.size);
        }
        y -= lh;
    }
    return result;
}

// Newlines still separate lines here; the width of 0 has no effect because wrapping is off.
float PreferredTextWidth(const TextLayoutInput& in, IFontMetrics& m) {
    const auto chars = ParseRichText(in.text, in.style, in.richText);
    float widest = 0;
    for (const auto& line : BreakLines(chars, 0, false, in.style.size, m))
        widest = std::max(widest, line.width);
    return widest;
}

// Unlike LayoutText this does not stop at the rectangle's height, so the result can exceed it.
float PreferredTextHeight(const TextLayoutInput& in, IFontMetrics& m) {
    const auto chars = ParseRichText(in.text, in.style, in.richText);
    float total = 0;
    for (const auto& line : BreakLines(chars, in.rect.width, in.wrap, in.style.size, m))
        total += m.LineHeight(line.maxSize);
    return total;
}

}  // namespace platform::ui
