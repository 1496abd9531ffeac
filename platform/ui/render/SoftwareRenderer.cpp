/*
 * Rasterises the UI on the CPU. Render clears a framebuffer, walks the graphics in draw order and
 * blends each image or glyph over what is already there, adding up the statistics as it goes. An
 * installed renderer does this in the player's render phase when a frame was requested, then
 * publishes the counters and calls onFrame. CurrentFrame draws on demand and shares the cached
 * last frame with that path, using the player's frame count to tell whether it is still current.
 */
#include "platform/ui/render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Player.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"

namespace platform::ui {
namespace {

// Source-over blend of a colour with coverage `alpha` (0..1).
void Blend(Picture& target, int x, int y, float r, float g, float b, float alpha) {
    // Clipping happens here, so callers may pass positions outside the target, as glyphs hanging
    // over an edge do.
    if (x < 0 || y < 0 || x >= target.width || y >= target.height || alpha <= 0)
        return;
    alpha = std::min(alpha, 1.0f);
    std::uint8_t* p = target.rgba.data() + (static_cast<std::size_t>(y) * target.width + x) * 4;
    const float src[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        const float dst = p[i] / 255.0f;
        // White at alpha 0.5 over black gives 0.5 x 255 = 127.5, which rounds to 128.
        p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(src[i] * alpha + dst * (1 - alpha), 0.0f, 1.0f) * 255));
    }
    const float da = p[3] / 255.0f;
    // Coverage adds up: over an opaque pixel the result stays 255 whatever alpha is.
    p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha + da * (1 - alpha), 0.0f, 1.0f) * 255));
}

// Bilinear sample, u and v in 0..1 (v = 0 the top row).
void Sample(const Picture& pic, float u, float v, float out[4]) {
    // Texel centres lie at half positions, hence the -0.5: u = 0.5 in a picture 2 wide gives 0.5,
    // an equal mix of texels 0 and 1. The clamp repeats the border texels instead of reading
    // outside.
    const float fx = std::clamp(u * pic.width - 0.5f, 0.0f, static_cast<float>(pic.width - 1));
    const float fy = std::clamp(v * pic.height - 0.5f, 0.0f, static_cast<float>(pic.height - 1));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, pic.width - 1), y1 = std::min(y0 + 1, pic.height - 1);
    const float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y, int c) {
        return pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4 + c] / 255.0f;
    };
    for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx;
        const float bottom = at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx;
        out[c] = top * (1 - ty) + bottom * ty;
    }
}

void DrawImage(Picture& target, const Image& image, const RectTransform& rt, float alpha) {
    const Rect rect = rt.GetRect();
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const Affine2D toScreen = rt.LocalToScreen();
    // A transform that flattens the rectangle has no inverse, and nothing of it would be visible.
    if (toScreen.Determinant() == 0)
        return;
    const Affine2D toLocal = toScreen.Inverse();
    // All four corners are needed because a rotated rectangle's screen bounds can come from any of
    // them.
    const Vector2 corners[4] = {toScreen.Apply({rect.x, rect.y}), toScreen.Apply({rect.XMax(), rect.y}),
                                toScreen.Apply({rect.XMax(), rect.YMax()}),
                                toScreen.Apply({rect.x, rect.YMax()})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const int H = target.height;
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(target.width - 1, static_cast<int>(std::ceil(maxX)));
    // Screen y (up) to rows (down).
    const int r0 = std::max(0, static_cast<int>(std::floor(H - maxY)));
    // With H = 100, screen y 20 to 30 covers rows 70 to 80. The range is deliberately generous;
    // the test of each pixel's centre decides what is drawn.
    const int r1 = std::min(H - 1, static_cast<int>(std::ceil(H - minY)));
    const Picture* pic = image.sprite && image.sprite->picture ? image.sprite->picture.get() : nullptr;
    const Color tint = image.color;
    for (int row = r0; row <= r1; ++row) {
        for (int x = x0; x <= x1; ++x) {
            // Each pixel centre is mapped back into the rectangle's own space, which handles
            // rotation and scale without special cases.
            const Vector2 local = toLocal.Apply({x + 0.5f, H - (row + 0.5f)});
            if (!rect.Contains(local))
                continue;
            // Without a picture the source is opaque white, so the tint alone gives the colour.
            float src[4] = {1, 1, 1, 1};
            // Local y grows upwards while v = 0 is the picture's top row, hence the 1 - v.
            if (pic)
                Sample(*pic, (local.x - rect.x) / rect.width, 1 - (local.y - rect.y) / rect.height, src);
            Blend(target, x, row, src[0] * tint.r, src[1] * tint.g, src[2] * tint.b,
                  src[3] * tint.a * alpha);
        }
    }
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(std::shared_ptr<Font> font) : font_(std::move(font)) {}

void SoftwareRenderer::DrawGraphic(Picture& target, Graphic& graphic, float alpha) {
    const auto* rt = RectTransform::Of(graphic.Owner());
    if (!rt || alpha <= 0)
        return;
    // An image is counted as a draw call even when DrawImage returns early for an empty rectangle;
    // graphics rejected above are not.
    if (auto* image = dynamic_cast<Image*>(&graphic)) {
        DrawImage(target, *image, *rt, alpha);
        Count(1);
        return;
    }
    auto* text = dynamic_cast<Text*>(&graphic);
    if (!text || !font_)
        return;
    const Affine2D toScreen = rt->LocalToScreen();
    // The determinant is the area factor, so its root is the mean scale: doubling both axes gives
    // 4 and thus 2. Rotation leaves it unchanged.
    const float scale = std::sqrt(std::abs(toScreen.Determinant()));
    const TextMesh& mesh = text->Mesh();
    // Uses the same bound as the loop: a glyph counts when the mesh also has its four vertices.
    Count(static_cast<std::int64_t>(std::min(mesh.glyphs.size(), mesh.vertices.size() / 4)));
    for (std::size_t i = 0; i < mesh.glyphs.size() && i * 4 < mesh.vertices.size(); ++i) {
        const LaidGlyph& glyph = mesh.glyphs[i];
        const UIVertex& topLeft = mesh.vertices[i * 4];
        // Glyphs are rasterised at their final size rather than stretched: size 14 at scale 1.5
        // asks the font for 21 pixels.
        const int pixelSize = static_cast<int>(std::lround(glyph.style.size * scale));
        const GlyphBitmap& bitmap = font_->Bitmap(glyph.codepoint, pixelSize);
        // The quad's top-left corner is the bitmap's (the layout uses the
        // font's own boxes).
        const Vector2 at = toScreen.Apply(topLeft.position);
        const int left = static_cast<int>(std::lround(at.x));
        const int top = static_cast<int>(std::lround(target.height - at.y));
        const Color c = topLeft.color;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const float coverage = bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] / 255.0f;
                Blend(target, left + x, top + y, c.r, c.g, c.b, coverage * c.a * alpha);
            }
        }
    }
}

Picture SoftwareRenderer::Render(int width, int height) {
    Picture frame;
    // Zero or negative sizes still give a 1x1 frame.
    frame.width = std::max(width, 1);
    frame.height = std::max(height, 1);
    frame.rgba.assign(static_cast<std::size_t>(frame.width) * frame.height * 4, 0);
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;  // opaque black
    // Count only adds, so the totals must start from zero for each frame.
    stats_ = {};
    ForEachGraphicInDrawOrder([&](Graphic& g, float alpha) { DrawGraphic(frame, g, alpha); });
    stats_.setPassCalls = stats_.drawCalls > 0 ? 1 : 0;
    return frame;
}

void SoftwareRenderer::Count(std::int64_t quads) {
    ++stats_.drawCalls;
    ++stats_.batches;
    stats_.vertices += quads * 4;
    stats_.triangles += quads * 2;
}

namespace {
// Not owned; the destructor clears it.
SoftwareRenderer* gInstalled = nullptr;  // main thread
}

SoftwareRenderer::~SoftwareRenderer() {
    // A renderer installed later stays in place when an earlier one is destroyed.
    if (gInstalled == this)
        gInstalled = nullptr;
}

SoftwareRenderer* SoftwareRenderer::Installed() {
    // A renderer installed in a different player than the current one counts as none.
    return gInstalled && gInstalled->player_ && Player::HasCurrent() &&
                   &Player::Current() == gInstalled->player_
               ? gInstalled
               : nullptr;
}

const RenderedFrame& SoftwareRenderer::CurrentFrame() {
    Player& player = player_ ? *player_ : Player::Current();
    // Repeated calls within one player frame return the same picture without drawing again.
    // Drawing here replaces the statistics but leaves the player's counters alone and does not
    // call onFrame. The returned reference sees the new contents once a later frame is stored.
    if (!last_ || last_->frameId != player.FrameCount())
        last_ = RenderedFrame{player.FrameCount(), Render(Screen::Width(), Screen::Height())};
    return *last_;
}

void SoftwareRenderer::Install(Player& player) {
    player_ = &player;
    gInstalled = this;
    player.SetRender([this, &player] {
        if (!requested_)
            return;
        // Cleared before drawing, so a RequestFrame made inside onFrame holds for the next render
        // phase. Several requests before one phase give a single frame.
        requested_ = false;
        last_ = RenderedFrame{player.FrameCount(), Render(Screen::Width(), Screen::Height())};
        auto& counters = player.RenderCounters();
        counters.Set(counters.Find(kSetPassCallsCount), stats_.setPassCalls);
        counters.Set(counters.Find(kDrawCallsCount), stats_.drawCalls);
        counters.Set(counters.Find(kBatchesCount), stats_.batches);
        counters.Set(counters.Find(kVerticesCount), stats_.vertices);
        counters.Set(counters.Find(kTrianglesCount), stats_.triangles);
        if (onFrame)
            onFrame(*last_);
    });
}

}  // namespace platform::ui
