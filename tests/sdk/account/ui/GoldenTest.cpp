// Golden images of two screens: the alert and a failure toast with CJK
// text, drawn with the real font at 960x540. To rewrite them after a
// deliberate change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_account --gtest_filter='Golden*'
// A mismatch writes the actual image and a difference image (mismatched
// pixels red) to /tmp/quorvel-golden/ and names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/Picture.h"
#include "platform/ui/Screen.h"
#include "platform/ui/render/Font.h"
#include "platform/ui/render/SoftwareRenderer.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/ToastProbe.h"
#include "sdk/account/ui/ToastUI.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

#ifndef QUORVEL_GOLDEN_DIR
#error "QUORVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace {

using namespace Quorvel::Sdk::Account;
using platform::ui::Picture;

// Pixels whose channels differ by more than this count as different; at
// most kMaxDifferent of them pass.
constexpr int kChannelTolerance = 24;
constexpr double kMaxDifferent = 0.002;

void CompareWithGolden(const Picture& actual, const std::string& name) {
    const auto golden = std::filesystem::path(QUORVEL_GOLDEN_DIR) / (name + ".png");
    if (const char* update = std::getenv("QUORVEL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        platform::ui::WritePngFile(golden, actual);
        GTEST_SKIP() << "rewrote " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing";
    const Picture expected = platform::ui::ReadPngFile(golden);
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    Picture diff = actual;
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

class Golden : public accounttest::AccountUiFixture {
protected:
    void SetUp() override {
        AccountUiFixture::SetUp();
        platform::ui::Screen::SetSize(960, 540);
        font_ = std::make_shared<platform::ui::Font>(platform::ui::kDefaultFontPath);
        platform::ui::SetDefaultFontMetrics(font_);
    }
    void TearDown() override {
        platform::ui::SetDefaultFontMetrics(nullptr);
        AccountUiFixture::TearDown();
    }
    Picture Render() {
        platform::ui::SoftwareRenderer renderer(font_);
        return renderer.Render(960, 540);
    }
    std::shared_ptr<platform::ui::Font> font_;
};

TEST_F(Golden, Alert) {
    Alert::Show("提示", "确定要退出当前账号吗？\nSign out of this account?",
                AlertActionItem("取消", nullptr), AlertActionItem("退出登录", nullptr));
    Frames(2);
    CompareWithGolden(Render(), "alert");
}

TEST_F(Golden, FailureToast) {
    ToastUI().ShowFail("网络连接失败，请检查网络后重试", 1.0f);
    Frames(25);  // fully faded in
    ASSERT_EQ(LiveToasts().front().alpha, 1);
    CompareWithGolden(Render(), "failure_toast");
}

}  // namespace
