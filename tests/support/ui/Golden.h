#pragma once
// Golden-image comparison of the UI tests: a rendered picture against
// "<folder>/<name>.png". QUORVEL_UPDATE_GOLDEN=1 rewrites the golden file
// (the test is then skipped). A mismatch writes the actual image and a
// difference image (mismatched pixels red) to /tmp/quorvel-golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/FontMetrics.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/Font.h"
#include "platform/ui/render/SoftwareRenderer.h"

namespace testsupport {

// Pixels whose channels differ by more than this count as different; at
// most kMaxDifferent of them pass.
inline constexpr int kChannelTolerance = 24;
inline constexpr double kMaxDifferent = 0.002;

inline void CompareWithGolden(const platform::ui::Picture& actual, const std::filesystem::path& folder,
                              const std::string& name) {
    const auto golden = folder / (name + ".png");
    if (const char* update = std::getenv("QUORVEL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        platform::ui::WritePngFile(golden, actual);
        GTEST_SKIP() << "rewrote " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing";
    const platform::ui::Picture expected = platform::ui::ReadPngFile(golden);
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    platform::ui::Picture diff = actual;
    std::size_t different = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same = same && std::abs(actual.rgba[i + c] - expected.rgba[i + c]) <= kChannelTolerance;
        diff.rgba[i] = same ? actual.rgba[i] / 3 : 255;
        diff.rgba[i + 1] = same ? actual.rgba[i + 1] / 3 : 0;
        diff.rgba[i + 2] = same ? actual.rgba[i + 2] / 3 : 0;
        diff.rgba[i + 3] = 255;
        different += same ? 0 : 1;
    }
    const double share = static_cast<double>(different) / (actual.rgba.size() / 4);
    if (share > kMaxDifferent) {
        const std::filesystem::path out = "/tmp/quorvel-golden";
        std::filesystem::create_directories(out);
        platform::ui::WritePngFile(out / (name + ".actual.png"), actual);
        platform::ui::WritePngFile(out / (name + ".diff.png"), diff);
        ADD_FAILURE() << name << ": " << different << " pixels differ (" << share * 100
                      << "%); see " << (out / (name + ".actual.png")) << " and "
                      << (out / (name + ".diff.png"));
    }
}

// The screen of a golden test while it lives: 960x540, the real font as
// the layout's metrics (fixed metrics again when it goes). Main thread.
class GoldenScreen {
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 540;
    GoldenScreen() : font_(std::make_shared<platform::ui::Font>(platform::ui::kDefaultFontPath)) {
        platform::ui::Screen::SetSize(kWidth, kHeight);
        platform::ui::SetDefaultFontMetrics(font_);
    }
    ~GoldenScreen() { platform::ui::SetDefaultFontMetrics(nullptr); }
    GoldenScreen(const GoldenScreen&) = delete;
    GoldenScreen& operator=(const GoldenScreen&) = delete;

    platform::ui::Picture Render() const {
        platform::ui::SoftwareRenderer renderer(font_);
        return renderer.Render(kWidth, kHeight);
    }

private:
    std::shared_ptr<platform::ui::Font> font_;
};

}  // namespace testsupport
