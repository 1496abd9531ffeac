#pragma once
// Draws the UI into an RGBA8 framebuffer (rows top-down) in painter's
// order: root canvases by sorting order, each tree in order. Images are
// solid rectangles or their pictures scaled to the rectangle (rotations
// included); texts are FreeType glyph bitmaps at the layout's positions in
// the run colour; everything times the canvas groups' alpha. Bold and
// italic draw plain.
//
// In the Player (Install) it renders in the frame phase "render" only when
// a frame was asked for (RequestFrame), and keeps the last frame (size,
// frame id, pixels) for whoever reads it back; the installed renderer is
// the one screen captures read (Installed). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Picture.h"
#include "platform/ui/render/Font.h"

namespace platform {
class Player;
}

namespace platform::ui {

class Graphic;

// What one Render drew, by the engine's render counters: each image and
// each text is one draw call and one batch (nothing is batched), a quad is
// 4 vertices and 2 triangles (a text one quad per glyph), one set-pass call
// per frame that drew anything (one material).
struct RenderStats {
    std::int64_t setPassCalls = 0;
    std::int64_t drawCalls = 0;
    std::int64_t batches = 0;
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
};

struct RenderedFrame {
    std::int64_t frameId = 0;  // the Player's frame count
    Picture pixels;
};

class SoftwareRenderer {
public:
    explicit SoftwareRenderer(std::shared_ptr<Font> font);
    ~SoftwareRenderer();
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Draws every canvas now into a framebuffer of the screen's size.
    Picture Render(int width, int height);
    // The counts of the last Render.
    const RenderStats& LastStats() const { return stats_; }

    // Renders in the Player's render phase when asked, and sets the
    // Player's render counters of that frame.
    void Install(Player& player);
    void RequestFrame() { requested_ = true; }
    const std::optional<RenderedFrame>& LastFrame() const { return last_; }
    // The frame of the Player's current frame: the one drawn in its render
    // phase, else drawn now (a skipped frame) and kept as the last frame.
    const RenderedFrame& CurrentFrame();
    // The renderer installed last in the current Player, or none.
    static SoftwareRenderer* Installed();
    // Runs after each requested frame is drawn.
    std::function<void(const RenderedFrame&)> onFrame;

private:
    void DrawGraphic(Picture& target, Graphic& graphic, float alpha);
    void Count(std::int64_t quads);
    std::shared_ptr<Font> font_;
    RenderStats stats_;
    bool requested_ = false;
    std::optional<RenderedFrame> last_;
    Player* player_ = nullptr;  // where it is installed
};

}  // namespace platform::ui
