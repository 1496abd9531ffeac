// Screen capture: the frame the renderer drew this frame (or draws now for
// a skipped frame) copied into a pooled render texture at the screen's
// size; the read-back completes at the next frame, never inside the call,
// with an error for a released or lost texture; the pool keeps a few
// textures; a game texture checks its bytes.
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/ScreenCapture.h"
#include "platform/ui/render/SoftwareRenderer.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using namespace platform::ui;

class ScreenCaptureTest : public testsupport::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        RenderTexturePool::Clear();
        Screen::SetSize(80, 60);
        auto canvas = MakeCanvas();
        MakeRect("Back", *canvas, {80, 60})->AddComponent<Image>().color = {0, 0, 1, 1};
        canvas_ = canvas;
    }
    void TearDown() override {
        RenderTexturePool::Clear();
        UiFixture::TearDown();
    }
    // Runs one frame and takes the read-back completed in it.
    std::optional<AsyncGPUReadbackRequest> ReadBack(std::shared_ptr<RenderTexture> rt) {
        std::optional<AsyncGPUReadbackRequest> result;
        AsyncGPUReadback::Request(std::move(rt), [&](const AsyncGPUReadbackRequest& r) { result = r; });
        EXPECT_FALSE(result) << "completed inside the request";
        P().RunFrame(16);
        return result;
    }

    std::shared_ptr<Font> font_ = std::make_shared<Font>(kDefaultFontPath);
    std::shared_ptr<platform::GameObject> canvas_;
};

TEST_F(ScreenCaptureTest, CopiesTheFrameJustDrawnOrDrawsASkippedOne) {
    auto rt = RenderTexturePool::GetTemporary(80, 60);
    EXPECT_FALSE(CopyRenderedFrame(*rt));  // no renderer yet

    SoftwareRenderer renderer(font_);
    renderer.Install(P());
    renderer.RequestFrame();
    P().RunFrame(16);
    ASSERT_TRUE(CopyRenderedFrame(*rt));
    EXPECT_EQ(rt->Pixels(), renderer.LastFrame()->pixels.rgba);
    EXPECT_EQ(rt->Pixels()[2], 255);  // blue

    // A frame the player did not draw is drawn first.
    const auto drawn = renderer.LastFrame()->frameId;
    P().RunFrame(16);
    ASSERT_TRUE(CopyRenderedFrame(*rt));
    EXPECT_EQ(renderer.LastFrame()->frameId, drawn + 1);

    // Another size than the screen's is not copied.
    auto small = RenderTexturePool::GetTemporary(40, 30);
    EXPECT_FALSE(CopyRenderedFrame(*small));

    auto result = ReadBack(rt);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError);
    EXPECT_EQ(result->data, rt->Pixels());
}

TEST_F(ScreenCaptureTest, ReadBackFaultsAndReleasedTextures) {
    struct Case {
        const char* name;
        AsyncGPUReadback::Fault fault;
        bool releaseFirst;
        bool hasError;
        bool created;
    };
    const Case cases[] = {
        {"fine", AsyncGPUReadback::Fault::None, false, false, true},
        {"an error", AsyncGPUReadback::Fault::Error, false, true, true},
        {"the texture lost before the completion", AsyncGPUReadback::Fault::LoseTexture, false,
         false, false},
        {"a texture released before", AsyncGPUReadback::Fault::None, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rt = std::make_shared<RenderTexture>(4, 4);
        if (c.releaseFirst)
            rt->Release();
        AsyncGPUReadback::SetFaultForTest(c.fault);
        auto result = ReadBack(rt);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->hasError, c.hasError);
        EXPECT_EQ(rt->IsCreated(), c.created);
        EXPECT_EQ(result->data.empty(), c.hasError || !c.created);
    }
}

TEST_F(ScreenCaptureTest, ThePoolKeepsAFewTexturesBySize) {
    auto a = RenderTexturePool::GetTemporary(80, 60);
    RenderTexture* raw = a.get();
    RenderTexturePool::ReleaseTemporary(a);
    RenderTexturePool::ReleaseTemporary(a);  // twice: kept once
    EXPECT_EQ(RenderTexturePool::Kept(), 1u);
    EXPECT_EQ(RenderTexturePool::GetTemporary(80, 60).get(), raw);
    EXPECT_EQ(RenderTexturePool::Kept(), 0u);

    for (int i = 0; i < 6; ++i) RenderTexturePool::ReleaseTemporary(std::make_shared<RenderTexture>(8, 8));
    EXPECT_EQ(RenderTexturePool::Kept(), RenderTexturePool::kMaxKept);
    auto lost = std::make_shared<RenderTexture>(8, 8);
    lost->Release();
    RenderTexturePool::ReleaseTemporary(lost);
    EXPECT_EQ(RenderTexturePool::Kept(), RenderTexturePool::kMaxKept);
    EXPECT_NE(RenderTexturePool::GetTemporary(8, 8).get(), lost.get());
}

TEST_F(ScreenCaptureTest, AGameTextureTakesExactlyItsBytes) {
    Texture2D texture(3, 2);
    std::vector<std::uint8_t> bytes(3 * 2 * 4, 7);
    texture.LoadRawTextureData(bytes);
    texture.Apply();
    EXPECT_EQ(texture.Pixels(), bytes);
    EXPECT_THROW(texture.LoadRawTextureData(std::vector<std::uint8_t>(23)), std::invalid_argument);
}

}  // namespace
