// The Linux user-centre page the account wrapper plays (manual clock): the
// page's calls in order between the two page notifications, the notify
// manager's answers read back, a refresh left unanswered, a wrong proxy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/android/AccountWrapper.h"
#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "host/android/UserCenterPage.h"
#include "platform/android/AndroidBridge.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/PlatformKit.h"
#include "tests/support/PlayerFixture.h"

namespace {

using Strings = std::vector<std::string>;
namespace Core = Quorvel::Sdk::Core;
using platform::android::AndroidObject;

// Handed out by GetCurrentTokenValue and later searched for in the page's log lines, where it must
// not appear.
constexpr const char* kToken = "eyJ.c2Vzc2lvbg.c2ln";

// The SDK's side of the page: records the calls; answers the refresh
// through the notify manager when `answerRefresh`.
class FakePage final : public platform::android::AndroidProxy {
public:
    FakePage(std::shared_ptr<Strings> journal, bool answerRefresh)
        : AndroidProxy(host::android::kUserCenterInterface), journal_(std::move(journal)) {
        On("GetUrl", [this] {
            journal_->push_back("GetUrl");
            return std::string("http://127.0.0.1:9/game-user-center/home?isMainland=true");
        });
        On("GetCurrentTokenValue", [this] {
            journal_->push_back("GetCurrentTokenValue");
            return std::string(kToken);
        });
        On("GetWebConfig", [this] {
            journal_->push_back("GetWebConfig");
            return std::string(R"({"clientID":"app-42","accounts":[],"deviceModel":"Linux PC"})");
        });
        On("UpdateUserProfile", [this, answerRefresh](const std::string& callbackId) {
            journal_->push_back("UpdateUserProfile " + callbackId);
            // The answer arrives inside UpdateUserProfile, before it returns. Its data is the
            // callback id wrapped in quotes, and the quotes are still there when the answer is
            // read back.
            if (answerRefresh)
                AndroidObject(host::android::kUserCenterNotifyManager)
                    .Call("onSuccess", callbackId, "\"" + callbackId + "\"");
        });
        On("Logout", [this] { journal_->push_back("Logout"); });
    }

private:
    std::shared_ptr<Strings> journal_;
};

class UserCenterPageTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        host::android::RegisterCoreClasses();
        host::android::RegisterAccountClasses();
        Core::NativePlatformKit::Service();
        // Both notifications go into the same journal as the page's calls, so one comparison can
        // check the whole order. Each lambda keeps its own copy of the name.
        for (const char* name : {"kUserCenterOpenMessage", "kUserCenterCloseMessage"})
            Core::NotificationCenter::Default().AddObserver(
                observer_, name, [this, name = std::string(name)] { journal_->push_back(name); });
        // Answers are kept behind static functions and can outlive a test, so one stored earlier
        // could otherwise be found under the same id.
        host::android::UserCenterAnswers::Clear();
    }
    // OpenUserCenter returns with nothing played yet; the test has to run frames to move the page
    // on.
    void Open(bool answerRefresh) {
        AndroidObject(host::android::kAccountWrapper4engine)
            .Call("OpenUserCenter", std::make_shared<FakePage>(journal_, answerRefresh));
        EXPECT_TRUE(journal_->empty()) << "the page starts at the next frame";
    }
    // The close notification must be the last entry, so a call made after it would turn this
    // false.
    bool Closed() const {
        return !journal_->empty() && journal_->back() == "kUserCenterCloseMessage";
    }
    // Both markers are matched because the page and the notify manager log under different names.
    std::vector<std::string> PageLines() const {
        std::vector<std::string> out;
        for (const auto& text : logs_->Texts())
            if (text.find("[UserCenterPage] ") != std::string::npos ||
                text.find("[UserCenterNotifyManager] ") != std::string::npos)
                out.push_back(text);
        return out;
    }

    std::shared_ptr<Strings> journal_ = std::make_shared<Strings>();
    Core::NotificationObserver observer_;
};

TEST_F(UserCenterPageTest, ThePagePlaysBetweenItsNotifications) {
    Open(true);
    // Stops at the close notification; the bound of 20 frames makes a stuck page fail the
    // comparison below instead of looping forever.
    for (int i = 0; i < 20 && !Closed(); ++i) P().RunFrames(1);
    EXPECT_EQ(*journal_, (Strings{"kUserCenterOpenMessage", "GetUrl", "GetCurrentTokenValue", "GetWebConfig",
                                  "UpdateUserProfile page-1", "Logout", "kUserCenterCloseMessage"}));
    const auto answer = host::android::UserCenterAnswers::Find("page-1");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->data, "\"page-1\"");
    // A line adds one to a counter when it holds that counter's text, so one load, one token and
    // one refresh line give 3.
    int loads = 0, received = 0, refreshed = 0;
    for (const auto& line : PageLines()) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        loads += line.find("loads http://127.0.0.1:9/game-user-center/home?isMainland=true") != std::string::npos;
        received += line.find("session token received") != std::string::npos;
        refreshed += line.find("profile refresh succeeded") != std::string::npos;
    }
    EXPECT_EQ(loads + received + refreshed, 3);
}

TEST_F(UserCenterPageTest, AnUnansweredRefreshEndsAfterItsLimit) {
    Open(false);
    // Five frames are too few for the limit to pass, so the page must still be waiting. The twelve
    // steps of 1000 ms that follow move the clock on by 12 s, beyond the limit.
    P().RunFrames(5);
    EXPECT_FALSE(Closed());
    P().RunFrames(12, 1000);
    EXPECT_TRUE(Closed());
    // The page still goes through Logout before it closes, as it does when the refresh is
    // answered.
    EXPECT_EQ((*journal_)[journal_->size() - 2], "Logout");
    bool unanswered = false;
    for (const auto& line : PageLines()) unanswered = unanswered || line.find("profile refresh unanswered") != std::string::npos;
    EXPECT_TRUE(unanswered);
}

TEST_F(UserCenterPageTest, TheNotifyManagerKeepsFailuresAndTheWrapperRefusesAnotherProxy) {
    // The manager can be called without a page: the failure is stored under its callback id with
    // code and message, so Find does return an answer, one whose success is false.
    AndroidObject(host::android::kUserCenterNotifyManager).Call("onFailure", std::string("cb-2"), -100, std::string("当前账号"));
    const auto answer = host::android::UserCenterAnswers::Find("cb-2");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(answer->code, -100);
    EXPECT_EQ(answer->message, "当前账号");
    // A proxy for another interface name; the wrapper has to refuse it with an exception rather
    // than start a page.
    auto other = std::make_shared<platform::android::AndroidProxy>("com.example.Other");
    EXPECT_THROW(AndroidObject(host::android::kAccountWrapper4engine).Call("OpenUserCenter", other),
                 platform::android::AndroidException);
}

}  // namespace
