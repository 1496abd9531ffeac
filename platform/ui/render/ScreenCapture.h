#pragma once
// Screen capture of the host engine: temporary RGBA8 render textures from a
// small pool, a copy of the frame the renderer has just drawn, the
// asynchronous read-back of a render texture (completed on the main thread
// at a later frame, through the dispatcher) and the RGBA8 texture a game
// owns. Pixels are rows top-down, as the framebuffer keeps them.
// Main thread (the pool, the copy, the requests; completions arrive there).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/LoadedObjects.h"

namespace platform::ui {

// A temporary render texture; IsCreated turns false once it is released
// or lost (its pixels go).
class RenderTexture {
public:
    RenderTexture(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsCreated() const { return created_; }
    void Release();
    std::vector<std::uint8_t>& Pixels() { return pixels_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    bool created_ = true;
    std::vector<std::uint8_t> pixels_;  // width x height x 4
    LoadedObjectRegistration registration_;  // a loaded Texture while created
};

class RenderTexturePool {
public:
    static constexpr std::size_t kMaxKept = 4;
    // A kept texture of that size when there is one, else a new one.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
    // Back to the pool (at most kMaxKept are kept; a lost one is dropped).
    static void ReleaseTemporary(std::shared_ptr<RenderTexture> texture);
    static std::size_t Kept();
    static void Clear();
};

// Copies the frame the installed renderer drew in this frame into `target`
// (a frame the player skipped is drawn first), at the screen's size. False
// when the player has no renderer or the target's size is not the screen's.
bool CopyRenderedFrame(RenderTexture& target);

// An RGBA8 texture without mip maps that the game owns; a loaded Texture
// while it lives.
class Texture2D {
public:
    Texture2D(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Throws std::invalid_argument when the size is not width x height x 4.
    void LoadRawTextureData(std::span<const std::uint8_t> bytes);
    void Apply() {}  // the pixels are the texture: nothing to upload
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    LoadedObjectRegistration registration_;
};

struct AsyncGPUReadbackRequest {
    bool hasError = false;
    std::vector<std::uint8_t> data;  // RGBA8 of mip level 0, rows top-down
};

class AsyncGPUReadback {
public:
    // Reads the texture back; `done` runs once on the main thread in a later
    // frame (the dispatcher's drain). A texture released or lost by then
    // gives an error.
    static void Request(std::shared_ptr<RenderTexture> texture,
                        std::function<void(const AsyncGPUReadbackRequest&)> done);

    // Tests: the next read-back reports an error, or completes while its
    // texture is lost (released just before the completion).
    enum class Fault { None, Error, LoseTexture };
    static void SetFaultForTest(Fault fault);
};

}  // namespace platform::ui
