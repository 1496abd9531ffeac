// The software renderer and the PNG codec.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Text.h"
#include "platform/ui/render/Font.h"
#include "platform/ui/render/FrameFiles.h"
#include "platform/ui/render/SoftwareRenderer.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;

// The channels are ints because a std::uint8_t would be streamed as a character, which would make
// failure messages unreadable.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Rows are stored top-down with four bytes a pixel: (200, 300) in an 800-wide picture starts at
// byte (300 * 800 + 200) * 4 = 960800. Nothing checks the range, so x and y must lie inside the
// picture. The cast makes the multiplication run in size_t rather than int.
Rgba At(const Picture& p, int x, int y) {
    const auto* px = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

// GoogleTest finds this by argument-dependent lookup and prints the colours with it when a
// comparison fails, so it must stay in the namespace of Rgba.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

TEST(Png, RoundTripsAndRefusesWhatIsNotAPng) {
    Picture p;
    p.width = 3;
    p.height = 2;
    // Six pixels of four bytes. The third is blue with alpha 0: its colour must survive, so the
    // codec may neither premultiply nor drop the colour of transparent pixels.
    p.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(DecodePng(EncodePng(p)), p);
    EXPECT_THROW(DecodePng("not a png at all"), PngError);
    std::string truncated = EncodePng(p);
    // Half the bytes still begin with a valid PNG signature, so this reaches the decoder's
    // handling of missing data, which the plain text above does not.
    truncated.resize(truncated.size() / 2);
    EXPECT_THROW(DecodePng(truncated), PngError);
}

class RenderTest : public testsupport::UiFixture {
protected:
    // Loaded when the fixture is constructed, before SetUp, and anew for each test. It is shared
    // so that a renderer and the default text metrics can use the same font.
    std::shared_ptr<Font> font_ = std::make_shared<Font>(kDefaultFontPath);
};

// Positions are offsets from the canvas centre (400, 300) with y upwards, while picture rows count
// downwards. Green at (-200, 0) is therefore centred on column 200, row 300, and Faded at (0,
// -200) on column 400, row 500.
TEST_F(RenderTest, DrawsInPaintersOrderWithPicturesRotationAndGroupAlpha) {
    // A 2x1 picture: left half red, right half blue.
    Picture two;
    two.width = 2;
    two.height = 1;
    two.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    WriteResource("Art/two.png", EncodePng(two));

    auto back = MakeCanvas("Back", 0);
    auto front = MakeCanvas("Front", 1);
    MakeRect("Green", *front, {100, 100}, {-200, 0})->AddComponent<Image>().color = {0, 1, 0, 1};
    // Drawn first though made later: its canvas sorts lower.
    MakeRect("White", *back, {800, 600})->AddComponent<Image>().color = Color::White();
    auto pic = MakeRect("Picture", *front, {200, 100}, {100, 0});
    // The sprite is named without the .png extension under which the file was written.
    pic->AddComponent<Image>().sprite = Sprite::Load("Art/two");
    auto faded = MakeRect("Faded", *front, {100, 100}, {0, -200});
    faded->AddComponent<CanvasGroup>().alpha = 0.5f;
    faded->AddComponent<Image>().color = Color::Black();
    auto turned = MakeRect("Turned", *front, {200, 20}, {-200, 200});
    turned->AddComponent<Image>().color = Color::Black();
    // The bar turns about its centre, column 200 and row 100, so its long side now runs up the
    // screen.
    RectTransform::Of(*turned)->localRotationZ = 90;  // now 20 wide, 200 high

    SoftwareRenderer renderer(font_);
    const Picture frame = renderer.Render(800, 600);
    ASSERT_EQ(frame.width, 800);
    // Rows top-down: canvas y 300 + 0 is row 299.
    EXPECT_EQ(At(frame, 200, 300), (Rgba{0, 255, 0, 255}));    // green over white
    EXPECT_EQ(At(frame, 10, 10), (Rgba{255, 255, 255, 255}));  // white background
    // The picture covers columns 400..600, which puts its two texel centres at 450 and 550.
    // Columns 430 and 570 lie outside these, so even blending between the texels would leave the
    // colours pure.
    EXPECT_EQ(At(frame, 430, 300), (Rgba{255, 0, 0, 255}));    // picture's left half
    EXPECT_EQ(At(frame, 570, 300), (Rgba{0, 0, 255, 255}));    // its right half
    // Black at alpha 0.5 over white leaves 255 * 0.5 = 127.5, which is rounded up to 128. The
    // frame itself stays opaque.
    EXPECT_EQ(At(frame, 400, 500), (Rgba{128, 128, 128, 255}));  // half-transparent black
    // The rotated bar covers x 190..210 and rows 0..200 (canvas y 400..600).
    EXPECT_EQ(At(frame, 200, 20), (Rgba{0, 0, 0, 255}));
    // This point lies inside the bar as it was before the turn (columns 100..300, rows 90..110),
    // so white here shows that the rotation was applied and not just a second bar drawn.
    EXPECT_EQ(At(frame, 230, 100), (Rgba{255, 255, 255, 255}));
}

TEST_F(RenderTest, DrawsTextWithTheFontsGlyphsInTheRunColour) {
    // Set before the layout so that the text is measured with the very font the renderer draws
    // with. The check of the ink against the quads depends on that match.
    SetDefaultFontMetrics(font_);
    auto canvas = MakeCanvas();
    auto label = MakeRect("Label", *canvas, {400, 100});
    auto& text = label->AddComponent<Text>();
    text.text = "<color=#FF0000>失败</color>";
    text.fontSize = 60;
    text.alignment = TextAnchor::MiddleCenter;
    // Builds the mesh now, without running a frame, because the glyphs are read on the next line.
    Canvas::ForceUpdateCanvases();
    // Two characters give two glyphs: the colour tags take up none.
    ASSERT_EQ(text.Mesh().glyphs.size(), 2u);

    SoftwareRenderer renderer(font_);
    const Picture frame = renderer.Render(800, 600);
    // Only the glyph boxes are inked, in red.
    int red = 0, other = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Rgba c = At(frame, x, y);
            // Smoothed glyph edges blend red into the black background and give a darker red with
            // no green or blue, so they count as red too. What is neither such a red nor opaque
            // black counts as other.
            if (c.r > 0 && c.g == 0 && c.b == 0)
                ++red;
            else if (!(c == Rgba{0, 0, 0, 255}))
                ++other;
        }
    }
    EXPECT_GT(red, 500);
    EXPECT_EQ(other, 0);
    // The ink lies inside the quads (the hit boxes match the pixels).
    for (const auto& g : text.Mesh().glyphs) {
        const Affine2D m = RectTransform::Of(*label)->LocalToScreen();
        // Corners 0 and 2 of a quad are its top left and bottom right. Screen y grows upwards, so
        // tl.y is the larger one and 600 - y turns it into a row: a glyph from y 330 down to 270
        // covers rows 270..329.
        const Vector2 tl = m.Apply(g.quad[0]), br = m.Apply(g.quad[2]);
        int inside = 0;
        for (int y = static_cast<int>(600 - tl.y); y < static_cast<int>(600 - br.y); ++y) {
            for (int x = static_cast<int>(tl.x); x < static_cast<int>(br.x); ++x)
                inside += At(frame, x, y).r > 0;
        }
        // Checked for each glyph by itself, so one well-placed glyph can't make up for another
        // whose ink lies elsewhere.
        EXPECT_GT(inside, 200);
    }
}

TEST(Font, AMissingFontIsAClearError) {
    try {
        Font font("/nonexistent/font.ttc");
        // The line after this is reached only if the constructor returns, and then it fails the
        // test.
        ADD_FAILURE();
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttc is missing"), std::string::npos);
    }
}

// A request is good for one drawing. Frames 1 to 3 run without one and leave no picture; the
// request is then served by frame 4, and frames 5 and 6 draw nothing, so onFrame is called once.
TEST_F(RenderTest, RendersInThePlayerOnlyWhenAsked) {
    SoftwareRenderer renderer(font_);
    renderer.Install(P());
    int frames = 0;
    renderer.onFrame = [&](const RenderedFrame&) { ++frames; };
    P().RunFrames(3, 16);
    EXPECT_FALSE(renderer.LastFrame());
    renderer.RequestFrame();
    P().RunFrames(3, 16);
    ASSERT_TRUE(renderer.LastFrame());
    EXPECT_EQ(renderer.LastFrame()->frameId, 4);
    EXPECT_EQ(renderer.LastFrame()->pixels.width, kScreenWidth);
    EXPECT_EQ(frames, 1);
}

// The player on the real clock, as it runs outside tests: the frame the
// renderer drew sets the engine's render counters, the next frame reads
// them as the last completed frame's, a frame without a drawing reads 0.
class RealClockRenderTest : public RenderTest {
protected:
    // Changes only the clock and keeps the rest of the base fixture's options.
    platform::PlayerOptions MakeOptions() override {
        auto options = RenderTest::MakeOptions();
        options.manualClock = false;
        return options;
    }
};

TEST_F(RealClockRenderTest, RenderCountersAreThoseOfTheLastDrawnFrame) {
    // Shows that the option took effect. With a manual clock the test would pass through the other
    // path without anyone noticing.
    ASSERT_EQ(P().Manual(), nullptr);
    auto canvas = MakeCanvas();
    MakeRect("Back", *canvas, {800, 600})->AddComponent<Image>().color = Color::White();
    auto hidden = MakeRect("Hidden", *canvas, {100, 100});
    hidden->AddComponent<CanvasGroup>().alpha = 0;  // not drawn, not counted
    hidden->AddComponent<Image>();
    auto label = MakeRect("Label", *canvas, {400, 100});
    auto& text = label->AddComponent<Text>();
    text.text = "Hello";
    text.fontSize = 40;
    SoftwareRenderer renderer(font_);
    renderer.Install(P());
    auto& counters = P().RenderCounters();
    // The fields are filled by position in the two lambdas below, so the order must be the same in
    // all three places.
    struct Counts {
        std::int64_t setPass, draws, batches, vertices, triangles;
        bool operator==(const Counts&) const = default;
    };
    const auto last = [&] {
        const auto at = [&](const char* name) { return counters.Last(counters.Find(name)); };
        return Counts{at(platform::kSetPassCallsCount), at(platform::kDrawCallsCount),
                      at(platform::kBatchesCount), at(platform::kVerticesCount),
                      at(platform::kTrianglesCount)};
    };

    renderer.RequestFrame();
    P().RunFrame(0);
    ASSERT_TRUE(renderer.LastFrame());
    ASSERT_EQ(text.Mesh().glyphs.size(), 5u);
    EXPECT_EQ(last(), (Counts{0, 0, 0, 0, 0}));  // the running frame's are not read yet
    P().RunFrame(0);
    // One image and one text of 5 glyphs: 2 draws, 6 quads.
    const Counts drawn{1, 2, 2, 24, 12};
    EXPECT_EQ(last(), drawn);
    const auto ofRenderer = [&] {
        const auto& s = renderer.LastStats();
        return Counts{s.setPassCalls, s.drawCalls, s.batches, s.vertices, s.triangles};
    };
    // The renderer's own statistics belong to its last drawing, not to the last frame: they still
    // hold after a frame that drew nothing.
    EXPECT_EQ(ofRenderer(), drawn);
    P().RunFrame(0);
    EXPECT_EQ(last(), (Counts{0, 0, 0, 0, 0}));  // nothing drawn in the frame before

    // A frame that draws nothing sets no pass either.
    P().Destroy(*canvas);
    // Lets the destruction take effect before a drawing is requested.
    P().RunFrame(0);
    renderer.RequestFrame();
    P().RunFrame(0);
    // The frame before this one made the empty drawing, and its counters can be read only once
    // another frame has begun.
    P().RunFrame(0);
    EXPECT_EQ(last(), (Counts{0, 0, 0, 0, 0}));
    // Zero counters alone could also mean that no drawing took place. The renderer's statistics
    // falling from the earlier values to zero show that one did.
    EXPECT_EQ(ofRenderer(), (Counts{0, 0, 0, 0, 0}));
}

TEST_F(RenderTest, AFrameFileDecodesBackToTheFramebuffer) {
    auto canvas = MakeCanvas();
    // Half-transparent red gives blended values, so the comparison below covers more than full and
    // empty channels.
    MakeRect("Red", *canvas, {300, 200}, {-100, 50})->AddComponent<Image>().color = {1, 0, 0, 0.5f};
    SoftwareRenderer renderer(font_);
    renderer.Install(P());
    renderer.RequestFrame();
    P().RunFrame(16);
    ASSERT_TRUE(renderer.LastFrame());
    const auto file = WriteFrameFile(assetsDir_.Path() / "frames", *renderer.LastFrame());
    // The file name holds the frame's id padded to six digits; a label, as in the last check,
    // takes its place and changes the prefix to "shot-".
    EXPECT_EQ(file.filename(), "frame-000001.png");
    EXPECT_EQ(ReadPngFile(file), renderer.LastFrame()->pixels);
    EXPECT_EQ(WriteFrameFile(assetsDir_.Path() / "frames", *renderer.LastFrame(), "alert").filename(),
              "shot-alert.png");
}

}  // namespace
