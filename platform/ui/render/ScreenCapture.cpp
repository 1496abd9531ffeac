/*
 * Implements screen capture on plain memory: a texture is a byte vector registered as a loaded
 * object. A capture takes a texture from the pool, copies the renderer's current frame into it and
 * requests a read-back, whose result is delivered by work posted to the player's main thread. The
 * pool and the pending test fault are process-wide state without locks, so all of this stays on
 * the main thread.
 */
#include "platform/ui/render/ScreenCapture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/engine/Player.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/SoftwareRenderer.h"

namespace platform::ui {
namespace {

// Negative sides count as 0, which gives an empty texture instead of a huge unsigned size.
std::size_t Bytes(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
}

std::vector<std::shared_ptr<RenderTexture>>& Pool() {
    static std::vector<std::shared_ptr<RenderTexture>> kept;  // main thread
    return kept;
}

AsyncGPUReadback::Fault gFault = AsyncGPUReadback::Fault::None;  // main thread

}  // namespace

RenderTexture::RenderTexture(int width, int height)
    : width_(width),
      height_(height),
      pixels_(Bytes(width, height)),
      registration_(LoadedObjects::Register(LoadedObjectKind::Texture, "TempBuffer",
                                            static_cast<std::int64_t>(pixels_.size()))) {}

void RenderTexture::Release() {
    created_ = false;
    pixels_ = {};
    registration_.Reset();
}

std::shared_ptr<RenderTexture> RenderTexturePool::GetTemporary(int width, int height) {
    auto& kept = Pool();
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& t) {
        return t->Width() == width && t->Height() == height;
    });
    // A reused texture leaves the pool, so two callers cannot hold it at once. It still has the
    // pixels of its previous use.
    if (it != kept.end()) {
        auto texture = *it;
        kept.erase(it);
        return texture;
    }
    return std::make_shared<RenderTexture>(width, height);
}

void RenderTexturePool::ReleaseTemporary(std::shared_ptr<RenderTexture> texture) {
    if (!texture || !texture->IsCreated())
        return;
    auto& kept = Pool();
    // A second release of the same texture is ignored; a duplicate entry would later be handed to
    // two callers.
    if (std::find(kept.begin(), kept.end(), texture) != kept.end())
        return;
    // The oldest entry makes room: with 4 kept, a fifth release drops the first.
    if (kept.size() >= kMaxKept)
        kept.erase(kept.begin());
    kept.push_back(std::move(texture));
}

std::size_t RenderTexturePool::Kept() {
    return Pool().size();
}

void RenderTexturePool::Clear() {
    Pool().clear();
}

bool CopyRenderedFrame(RenderTexture& target) {
    SoftwareRenderer* renderer = SoftwareRenderer::Installed();
    // Checked before CurrentFrame, which may have to draw a whole frame.
    if (!renderer || !target.IsCreated() || target.Width() != Screen::Width() ||
        target.Height() != Screen::Height())
        return false;
    const RenderedFrame& frame = renderer->CurrentFrame();
    // The copy below takes its length from the frame, so both buffers must have the same size.
    if (frame.pixels.width != target.Width() || frame.pixels.height != target.Height() ||
        frame.pixels.rgba.size() != target.Pixels().size())
        return false;
    std::memcpy(target.Pixels().data(), frame.pixels.rgba.data(), frame.pixels.rgba.size());
    return true;
}

Texture2D::Texture2D(int width, int height)
    : width_(width),
      height_(height),
      pixels_(Bytes(width, height)),
      registration_(LoadedObjects::Register(LoadedObjectKind::Texture, "Texture2D",
                                            static_cast<std::int64_t>(pixels_.size()))) {}

void Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != pixels_.size())
        throw std::invalid_argument("Texture2D: " + std::to_string(bytes.size()) +
                                    " bytes for a " + std::to_string(width_) + "x" +
                                    std::to_string(height_) + " RGBA texture");
    std::copy(bytes.begin(), bytes.end(), pixels_.begin());
}

void AsyncGPUReadback::Request(std::shared_ptr<RenderTexture> texture,
                               std::function<void(const AsyncGPUReadbackRequest&)> done) {
    // Taking the fault also resets it, so it affects this one request and not the next.
    const Fault fault = std::exchange(gFault, Fault::None);
    // The closure shares ownership of the texture until it has run. Pixels are copied at that
    // time, not here, so anything written to the texture in between shows up in the result.
    Player::Current().MainThread().Post(
        [texture = std::move(texture), done = std::move(done), fault] {
            AsyncGPUReadbackRequest result;
            if (fault == Fault::LoseTexture && texture)
                texture->Release();
            if (fault == Fault::Error || !texture || !texture->IsCreated())
                result.hasError = true;
            else
                result.data = texture->Pixels();
            if (fault == Fault::LoseTexture)
                result.hasError = false;  // the read finished; its texture is gone
            if (done)
                done(result);
        });
}

void AsyncGPUReadback::SetFaultForTest(Fault fault) {
    gFault = fault;
}

}  // namespace platform::ui
