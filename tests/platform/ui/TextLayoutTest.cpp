// The text layout on fixed metrics (narrow 0.5 x, wide 1.0 x the size,
// lines 1.2 x), the canvas update and screen-to-local conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Awaitables.h"
#include "platform/engine/Task.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;

TextLayoutResult Lay(std::string_view text, Rect rect, TextAnchor alignment = TextAnchor::UpperLeft,
                     float size = 10) {
    FixedFontMetrics metrics;
    TextLayoutInput in;
    in.text = text;
    in.style.size = size;
    in.style.color = Color::Black();
    in.rect = rect;
    in.alignment = alignment;
    return LayoutText(in, metrics);
}

std::string Codepoints(const TextLayoutResult& r) {
    std::u32string s;
    for (const auto& g : r.glyphs) s.push_back(g.codepoint);
    return EncodeUtf8(s);
}

TEST(TextLayout, OneQuadPerVisibleCharacterInReadingOrder) {
    // Rect 0..100 x 0..50, size 10: narrow glyphs 5 wide, lines 12 high.
    const auto r = Lay("ab c", {0, 0, 100, 50});
    ASSERT_EQ(r.glyphs.size(), 3u);  // no quad for the space
    EXPECT_EQ(Codepoints(r), "abc");
    // Quad corners: top-left, top-right, bottom-right, bottom-left; the box
    // is the advance wide, 0.1 x the size below the line's top.
    const LaidGlyph& c = r.glyphs[2];
    EXPECT_EQ(c.quad[0], (Vector2{15, 49}));
    EXPECT_EQ(c.quad[1], (Vector2{20, 49}));
    EXPECT_EQ(c.quad[2], (Vector2{20, 39}));
    EXPECT_EQ(c.quad[3], (Vector2{15, 39}));
}

TEST(TextLayout, ColourRunsAndTagsThatAreNotDrawn) {
    const auto r = Lay("a<color=#ff0000>b<b>c</b></color>d<i>e</x></i><color=bad>", {0, 0, 200, 50});
    EXPECT_EQ(Codepoints(r), "abcde</x><color=bad>");
    ASSERT_GE(r.glyphs.size(), 5u);
    EXPECT_EQ(r.glyphs[0].style.color, Color::Black());
    EXPECT_EQ(r.glyphs[1].style.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(r.glyphs[2].style.color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(r.glyphs[2].style.bold);
    EXPECT_EQ(r.glyphs[3].style.color, Color::Black());
    EXPECT_TRUE(r.glyphs[4].style.italic);
    // "d" follows "c" directly: the tags take no room.
    EXPECT_EQ(r.glyphs[3].quad[0].x, 15);
}

TEST(TextLayout, WrapsAtSpacesOrAnywhereInCjkAndCutsLinesBelowTheRect) {
    struct Case {
        const char* text;
        Rect rect;
        std::vector<int> lineOfGlyph;  // the line of each glyph
        int lineCount;
    };
    const std::vector<Case> cases = {
        // "hello world" at 5 per letter: 30 wide lines break after the space.
        {"hello world", {0, 0, 30, 100}, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 2},
        // A word longer than the line breaks inside it.
        {"abcdefgh", {0, 0, 20, 100}, {0, 0, 0, 0, 1, 1, 1, 1}, 2},
        // CJK (10 wide) breaks between any two characters.
        {"一二三四五", {0, 0, 25, 100}, {0, 0, 1, 1, 2}, 3},
        // Closing punctuation never starts a line: its character goes with it.
        {"一二。", {0, 0, 25, 100}, {0, 1, 1}, 2},
        {"一二，三", {0, 0, 25, 100}, {0, 1, 1, 2}, 3},
        // With no other break left, the line is cut before it all the same.
        {"一。", {0, 0, 15, 100}, {0, 1}, 2},
        {"ab\ncd", {0, 0, 100, 100}, {0, 0, 1, 1}, 2},
        // Room for two lines (24 of 30): the third is not laid out.
        {"a\nb\nc", {0, 0, 100, 30}, {0, 1}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = Lay(c.text, c.rect);
        std::vector<int> lines;
        for (const auto& g : r.glyphs) lines.push_back(g.line);
        EXPECT_EQ(lines, c.lineOfGlyph);
        EXPECT_EQ(r.lineCount, c.lineCount);
    }
}

TEST(TextLayout, AlignsLinesInTheRect) {
    // "ab" is 10 wide, one line 12 high, in 0..100 x 0..60.
    const struct {
        TextAnchor anchor;
        Vector2 topLeft;
    } cases[] = {
        {TextAnchor::UpperLeft, {0, 59}},
        {TextAnchor::MiddleCenter, {45, 35}},
        {TextAnchor::LowerRight, {90, 11}},
    };
    for (const auto& c : cases) {
        const auto r = Lay("ab", {0, 0, 100, 60}, c.anchor);
        ASSERT_EQ(r.glyphs.size(), 2u);
        EXPECT_EQ(r.glyphs[0].quad[0], c.topLeft) << static_cast<int>(c.anchor);
    }
}

class CanvasUpdateTest : public testsupport::UiFixture {};

TEST_F(CanvasUpdateTest, ScreenPointToLocalPointGoesThroughTheCanvasScale) {
    auto canvas = P().CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<CanvasScaler>().referenceResolution = {400, 300};  // scale 2
    canvas->AddComponent<Canvas>();
    auto box = MakeRect("Box", *canvas, {100, 50}, {50, 25});
    auto& rt = *RectTransform::Of(*box);
    rt.pivot = {0, 0};
    Canvas::ForceUpdateCanvases();
    // The box's pivot sits at canvas (200 + 50, 150 + 25) = screen (500, 350).
    Vector2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rt, {500, 350}, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rt, {600, 400}, local));
    EXPECT_EQ(local, (Vector2{50, 25}));
    rt.localRotationZ = 90;  // counter-clockwise: screen +x is local -y
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rt, {520, 350}, local));
    EXPECT_NEAR(local.x, 0, 1e-4);
    EXPECT_NEAR(local.y, -10, 1e-4);
}

TEST_F(CanvasUpdateTest, TheEndOfFrameWaitSeesTheCanvasUpdate) {
    auto canvas = MakeCanvas();
    auto panel = MakeRect("Panel", *canvas, {200, 100});
    auto& group = panel->AddComponent<VerticalLayoutGroup>();
    group.childControlHeight = true;
    group.childForceExpandHeight = false;
    auto& fitter = panel->AddComponent<ContentSizeFitter>();
    fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto label = MakeRect("Label", *panel, {200, 10});
    auto& text = label->AddComponent<Text>();
    text.fontSize = 10;
    P().RunFrame(16);

    std::size_t quads = 99;
    float height = 0;
    auto body = [&]() -> platform::Task<void> {
        text.text = "one\ntwo";  // changed during the frame
        co_await platform::WaitForEndOfFrame();
        quads = text.Mesh().glyphs.size();
        height = RectTransform::Of(*panel)->Size().y;
    };
    platform::Spawn(body());
    P().RunFrame(16);
    EXPECT_EQ(quads, 6u);        // the mesh was rebuilt before the wait ended
    EXPECT_FLOAT_EQ(height, 24);  // the fitter ran: two lines of 12
}

}  // namespace
