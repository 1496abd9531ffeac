// The Linux compliance wrapper on the manual clock: warning marks crossed
// once, time-up once at 0, the seconds left, reset, stop, and its dialogs
// (with golden images of the health dialogs, drawn with the real font at
// 960x540; to rewrite them after a deliberate change of the look:
//   QUORVEL_UPDATE_GOLDEN=1 build/ci/test_host_android --gtest_filter='ComplianceDialogGolden*').
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/android/ComplianceWrapper4Engine.h"
#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/TypeRegistry.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/PlatformKit.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/ui/Golden.h"

#ifndef QUORVEL_GOLDEN_DIR
#error "QUORVEL_GOLDEN_DIR names the folder of the golden images"
#endif

namespace {

using Strings = std::vector<std::string>;
namespace Core = Quorvel::Sdk::Core;

class ComplianceWrapperTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The dialogs load their resources from the player's asset folder, so these are copied in
        // before anything is shown.
        std::filesystem::copy(std::filesystem::path(QUORVEL_HOST_ASSETS) / "Resources",
                              assetsDir_.Path() / "Resources", std::filesystem::copy_options::recursive);
        host::android::RegisterCoreClasses();
        host::android::RegisterComplianceClasses();
        platform::ui::RegisterUiTypes();
        // The settings are static and one test changes the warning marks, so they are put back
        // before each test.
        host::android::ComplianceWrapperSettings::Reset();
        Core::NativePlatformKit::Service();
        for (const char* name : {"SDK.Compliance.TimeLeft", "SDK.Compliance.TimeUp", "SDK.Compliance.OnOk"}) {
            // Records each notification as a short text. "SDK.Compliance." is 15 characters long,
            // so substr(15) leaves "TimeLeft" or "OnOk". A string payload is added after "=", and
            // any_cast on the pointer gives null for other payloads, which leaves the bare name.
            Core::NotificationCenter::Default().AddObserver(
                observer_, name, [this, name = std::string(name)](const Core::NotificationPayload& p) {
                    const auto* text = std::any_cast<std::string>(&p);
                    posts_.push_back(name.substr(15) + (text ? "=" + *text : ""));
                });
        }
        wrapper_ = std::make_unique<platform::android::AndroidObject>(host::android::kComplianceWrapper4Engine);
    }
    void Start(int seconds) { wrapper_->Call("UpdateCountdown4Compliance", seconds); }
    int Left() { return wrapper_->Call<int>("GetCountdown4Compliance"); }
    // Real time passes in frames of `ms`; one more frame drains the posts.
    void Pass(std::int64_t ms, int frames = 1) {
        P().RunFrames(frames, ms);
        P().RunFrames(1, 0);
    }

    std::unique_ptr<platform::android::AndroidObject> wrapper_;
    Strings posts_;
    // Declared after posts_ and therefore destroyed before it, as the observer's callbacks write
    // to that list.
    Core::NotificationObserver observer_;
};

TEST_F(ComplianceWrapperTest, MarksOnceTimeUpOnceAndTheSecondsLeft) {
    // With 70 seconds, 9 seconds leave 61 and no post, and one more reaches the mark at 60. After
    // another 59 seconds there is 1 left and still nothing new, and the last second brings the
    // time-up.
    Start(70);  // 300 is not below the start: skipped
    EXPECT_EQ(Left(), 70);
    Pass(9000);
    EXPECT_TRUE(posts_.empty());
    EXPECT_EQ(Left(), 61);
    Pass(1000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=60"}));
    EXPECT_EQ(Left(), 60);
    Pass(59000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=60"}));
    Pass(1000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=60", "TimeUp"}));
    EXPECT_EQ(Left(), 0);
    // Three more minutes after the end must neither repeat the time-up nor post a mark.
    Pass(60000, 3);
    EXPECT_EQ(posts_.size(), 2u);
}

TEST_F(ComplianceWrapperTest, ALateFrameStillPostsTheMarkItCrossed) {
    Start(70);
    // 59.5 seconds are left when this frame runs, yet the post carries the mark that was crossed,
    // 60, and not the time left.
    Pass(10500);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=60"}));
    Pass(60000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=60", "TimeUp"}));
}

// Each round starts at 400 seconds and lets 100 pass, which lands on the mark at 300. Setting the
// countdown anew does not make a posted mark due again. That takes ResetWarning4Compliance, which
// is why the list grows in the third round but not in the second.
TEST_F(ComplianceWrapperTest, PostedMarksStayUntilReset) {
    host::android::ComplianceWrapperSettings::SetWarningMarks({300, 60});
    Start(400);
    Pass(100000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=300"}));
    Start(400);  // an update: 300 was posted already
    Pass(100000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=300"}));
    wrapper_->Call("ResetWarning4Compliance");
    Start(400);
    Pass(100000);
    EXPECT_EQ(posts_, (Strings{"TimeLeft=300", "TimeLeft=300"}));
}

TEST_F(ComplianceWrapperTest, StopEndsTheCountdown) {
    Start(30);
    Pass(10000);
    // A negative value stops the countdown. The seconds left read 0 as they do after a time-up,
    // but no time-up is posted, however long the test waits.
    Start(-1);
    EXPECT_EQ(Left(), 0);
    Pass(30000, 3);
    EXPECT_TRUE(posts_.empty());
    Start(0);  // zero: time up at once
    // No time passes in this call, so the time-up comes from the value 0 itself.
    Pass(0);
    EXPECT_EQ(posts_, (Strings{"TimeUp"}));
}

TEST_F(ComplianceWrapperTest, DialogsPostTheirKeyWhenPressed) {
    wrapper_->Call("ShowComplianceDialog", std::string("健康系统提示"), std::string("first"), std::string("我知道了"),
                   std::string("key-1"));
    wrapper_->Call("ShowComplianceDialog", std::string("健康系统提示"), std::string("second"), std::string("退出游戏"),
                   std::string("key-2"));
    // Both dialogs are open at once under the same name, and the second one shown is at index 1.
    auto dialogs = P().FindRoots(host::android::ComplianceWrapper4Engine::kDialogName);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1]->Find("Panel/Content")->GetComponent<platform::ui::Text>()->text, "second");
    EXPECT_EQ(dialogs[1]->Find("Panel/OK/Label")->GetComponent<platform::ui::Text>()->text, "退出游戏");
    bool logged = false;
    // The log line names title, button and key but leaves out the content.
    for (const auto& line : Logs().Texts())
        logged |= line == "[ZeltoSdkComplianceWrapper4Engine] ShowComplianceDialog title=健康系统提示, "
                          "button=退出游戏, key=key-2";
    EXPECT_TRUE(logged);

    dialogs[1]->Find("Panel/OK")->GetComponent<platform::ui::Button>()->onClick.Invoke();
    // Frames have to run before the post arrives and the pressed dialog is gone. The first dialog
    // stays, and its key is not posted.
    P().RunFrames(2);
    EXPECT_EQ(posts_, (Strings{"OnOk=key-2"}));
    EXPECT_EQ(P().FindRoots(host::android::ComplianceWrapper4Engine::kDialogName).size(), 1u);
}

class ComplianceDialogGolden : public ComplianceWrapperTest {
protected:
    // The screen is created once the base class has set up the player, and TearDown() drops it
    // before the player goes.
    void SetUp() override {
        ComplianceWrapperTest::SetUp();
        screen_.emplace();
    }
    void TearDown() override {
        screen_.reset();
        ComplianceWrapperTest::TearDown();
    }
    std::optional<testsupport::GoldenScreen> screen_;
};

// The compliance module's three health dialogs, one at a time: a short
// text, the time-up button, and the long no-play text that wraps.
TEST_F(ComplianceDialogGolden, HealthDialogs) {
    const struct Case {
        const char* golden;
        const char* content;
        const char* button;
    } cases[] = {
        {"compliance_warning", "未成年可游玩时间剩余1分钟，请合理安排时间，注意休息～", "我知道了"},
        {"compliance_timeup", "您好，防沉迷时间已到，该账号将退出游戏。请您注意休息。", "退出游戏"},
        {"compliance_no_play",
         "尊敬的用户，根据国家最新发布的游戏防沉迷规定，不满 18 岁的未成年人仅能在周五、周六、周日和法定节假日 20 时至 "
         "21  时登录游戏。为了您的身心健康，请合理安排时间。",
         "我知道了"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The golden image's name is also passed as the dialog's key, so the final check on the
        // posts shows which dialogs were pressed and in what order.
        wrapper_->Call("ShowComplianceDialog", std::string("健康系统提示"), std::string(c.content),
                       std::string(c.button), std::string(c.golden));
        // Gives the new dialog frames to be laid out before it is rendered for the comparison.
        P().RunFrames(2);
        auto dialogs = P().FindRoots(host::android::ComplianceWrapper4Engine::kDialogName);
        ASSERT_EQ(dialogs.size(), 1u);
        testsupport::CompareWithGolden(screen_->Render(), QUORVEL_GOLDEN_DIR, c.golden);
        // Pressing the button closes the dialog. If it stayed open, the next round would find two
        // dialogs and draw both into its image.
        dialogs[0]->Find("Panel/OK")->GetComponent<platform::ui::Button>()->onClick.Invoke();
        P().RunFrames(2);
    }
    EXPECT_EQ(posts_, (Strings{"OnOk=compliance_warning", "OnOk=compliance_timeup", "OnOk=compliance_no_play"}));
}

}  // namespace
