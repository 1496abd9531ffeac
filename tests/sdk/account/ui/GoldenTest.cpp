// Golden images of two screens: the alert and a failure toast with CJK
// text, drawn with the real font at 960x540. To rewrite them after a
// deliberate change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_sdk_account --gtest_filter='Golden*'
// A mismatch writes the actual image and a difference image (mismatched
// pixels red) to /tmp/quorvel-golden/ and names them.
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/Picture.h"
#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/ToastProbe.h"
#include "sdk/account/ui/ToastUI.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"
#include "tests/support/ui/Golden.h"

#ifndef QUORVEL_GOLDEN_DIR
#error "QUORVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace {

using namespace Quorvel::Sdk::Account;
using platform::ui::Picture;

class Golden : public accounttest::AccountUiFixture {
protected:
    void SetUp() override {
        AccountUiFixture::SetUp();
        screen_.emplace();
    }
    void TearDown() override {
        screen_.reset();
        AccountUiFixture::TearDown();
    }
    Picture Render() { return screen_->Render(); }
    std::optional<testsupport::GoldenScreen> screen_;
};

TEST_F(Golden, Alert) {
    Alert::Show("提示", "确定要退出当前账号吗？\nSign out of this account?",
                AlertActionItem("取消", nullptr), AlertActionItem("退出登录", nullptr));
    Frames(2);
    testsupport::CompareWithGolden(Render(), QUORVEL_GOLDEN_DIR, "alert");
}

TEST_F(Golden, FailureToast) {
    ToastUI().ShowFail("网络连接失败，请检查网络后重试", 1.0f);
    Frames(25);  // fully faded in
    ASSERT_EQ(LiveToasts().front().alpha, 1);
    testsupport::CompareWithGolden(Render(), QUORVEL_GOLDEN_DIR, "failure_toast");
}

}  // namespace
