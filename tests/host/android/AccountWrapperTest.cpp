/*
 * Calls the account wrapper through the Android bridge by method name, as an Android caller would,
 * and checks its answers, files and log lines. Authorize answers through a callback object, and
 * the answer arrives when a later frame runs, so the tests call, run a frame and then read the
 * recorded calls. The guest id and the analytics events are kept as files in the fixture's data
 * folder, which outlives a simulated restart of the player. After such a restart the classes must
 * be registered again and a new wrapper object made, which Restart() does.
 */
#include "host/android/AccountWrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingCallBack.h"

namespace {

using host::android::AccountWrapper;
using host::android::kAccountWrapper4engine;
using platform::android::AndroidException;
using platform::android::AndroidObject;
using testsupport::RecordingCallBack;

class AccountWrapperTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        Register();
    }
    void Restart() {
        RestartPlayer();
        Register();
    }
    void Register() {
        host::android::RegisterCoreClasses();
        host::android::RegisterAccountClasses();
        // Replaces the old wrapper object, so calls made after a restart go to a newly created
        // one.
        wrapper_ = std::make_unique<AndroidObject>(kAccountWrapper4engine);
    }
    // The guest id the wrapper answers for provider -1, after a frame.
    std::string AuthorizedGuestId() {
        auto callback = std::make_shared<RecordingCallBack>();
        wrapper_->Call("Authorize", -1, callback);
        P().RunFrame(16);
        const auto calls = callback->Calls();
        EXPECT_EQ(calls.size(), 1u);
        // EXPECT_EQ does not stop the test, so this return keeps calls[0] from being read when
        // there is none. The empty string then fails IsGuid() in the caller.
        if (calls.size() != 1 || !calls[0].success)
            return "";
        // OrderedJson keeps members in the order of the text, which is what lets the check on
        // begin() prove that guest_id comes first.
        const auto answer = platform::OrderedJson::parse(calls[0].json);
        EXPECT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer.begin().key(), "guest_id") << "members in order";
        EXPECT_EQ(answer["channel"], "pc");
        return answer["guest_id"].get<std::string>();
    }
    static mode_t ModeOf(const std::filesystem::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        // Masks off the file type bits, leaving the permissions to compare with values such as
        // 0600.
        return st.st_mode & 0777;
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<AndroidObject> wrapper_;
};

// Accepts exactly 32 lowercase hex digits, without dashes or braces.
bool IsGuid(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(AccountWrapperTest, TheGuestIdSurvivesARestartAndChangesWhenRegenerated) {
    const std::string first = AuthorizedGuestId();
    EXPECT_TRUE(IsGuid(first)) << first;
    const auto file = dataDir_.Path() / AccountWrapper::kGuestIdFileName;
    EXPECT_EQ(ModeOf(file), 0600u);
    Restart();
    // The id is the same after a restart, so it was read back from the file and not generated
    // anew.
    EXPECT_EQ(AuthorizedGuestId(), first);
    wrapper_->Call("RegenerateGuestId");
    const std::string second = AuthorizedGuestId();
    EXPECT_TRUE(IsGuid(second)) << second;
    EXPECT_NE(second, first);
    EXPECT_EQ(ModeOf(file), 0600u);
    // Restarting right after the change shows that the new id is on disk without any separate step
    // to save it.
    Restart();
    EXPECT_EQ(AuthorizedGuestId(), second) << "written at once";
}

TEST_F(AccountWrapperTest, AnswersComeOnceAtTheNextFrameOnTheMainThread) {
    struct Case {
        int provider;
        bool success;
    };
    // Provider -1 is the guest login and the one case here that succeeds. The other three numbers
    // must fail with code -1 and the same message.
    for (const Case c : {Case{-1, true}, Case{3, false}, Case{13, false}, Case{7, false}}) {
        auto callback = std::make_shared<RecordingCallBack>();
        const auto frame = P().FrameCount();
        wrapper_->Call("Authorize", c.provider, callback);
        EXPECT_EQ(callback->Count(), 0u) << "never inside the call: " << c.provider;
        P().RunFrame(16);
        // The second frame would expose an answer that is delivered twice.
        P().RunFrame(16);
        const auto calls = callback->Calls();
        ASSERT_EQ(calls.size(), 1u) << c.provider;
        EXPECT_TRUE(calls[0].onMainThread);
        // The frame count was taken before the call, so an answer in the next frame carries that
        // count plus one.
        EXPECT_EQ(calls[0].frame, frame + 1) << c.provider;
        EXPECT_EQ(calls[0].success, c.success) << c.provider;
        if (!c.success) {
            EXPECT_EQ(calls[0].code, -1);
            EXPECT_EQ(calls[0].message, "当前平台暂不支持此账号提供商");
        }
    }
}

TEST_F(AccountWrapperTest, ANullOrForeignCallbackThrows) {
    // A valid proxy, but for a different interface than the callback Authorize expects.
    class Listener : public platform::android::AndroidProxy {
    public:
        Listener() : AndroidProxy(platform::android::kEngineListenerInterface) {}
    };
    // A typed null pointer, so the call still has the right number of arguments and it is the null
    // value that is refused.
    EXPECT_THROW(
        wrapper_->Call("Authorize", -1, std::shared_ptr<platform::android::AndroidProxy>()),
        AndroidException);
    EXPECT_THROW(wrapper_->Call("Authorize", -1, std::make_shared<Listener>()), AndroidException);
    // Runs a frame after the refused calls to show that nothing they left behind breaks it.
    P().RunFrame(16);
}

TEST_F(AccountWrapperTest, AnalyticsEventsAreAppendedAsJsonLines) {
    wrapper_->Call("ReportAnalysisEvent", std::string("page_show"),
                   std::string(R"({"curr_page":"p","app_id":"a"})"));
    // Properties that do not parse as JSON are kept as a JSON string, so the line as a whole stays
    // valid JSON.
    wrapper_->Call("ReportAnalysisEvent", std::string("odd"), std::string("not json"));
    const auto file = dataDir_.Path() / AccountWrapper::kAnalyticsFileName;
    EXPECT_EQ(Read(file),
              "{\"name\":\"page_show\",\"properties\":{\"curr_page\":\"p\",\"app_id\":\"a\"}}\n"
              "{\"name\":\"odd\",\"properties\":\"not json\"}\n");
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(AccountWrapperTest, TheOtherMethodsOnlyLog) {
    wrapper_->Call("Initialize");
    wrapper_->Call("EnableAnalysis",
                   std::string(R"({"accessKeyId":"ABC_id","accessKeySecret":"DEF_secret",)"
                               R"("endPoint":"https://ingest.example","app_id":"a"})"));
    wrapper_->Call("ShowToast", std::string("hello"));
    wrapper_->Call("OpenConsumerService", std::string("https://help.example"));
    EXPECT_FALSE(wrapper_->Call<bool>("OpenWeChatMiniGame", std::string("{}")));
    const auto lines = Logs().Matching("[ZeltoSdkWrapper4engine]");
    // Five calls give five lines in call order, so lines[1] belongs to EnableAnalysis. Its end
    // point may be logged, but the two access key values must not appear in any of the lines.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("https://ingest.example"), std::string::npos);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("ABC_id"), std::string::npos) << line;
        EXPECT_EQ(line.find("DEF_secret"), std::string::npos) << line;
    }
    std::size_t warnings = 0;
    for (const auto& line : Logs().Lines()) {
        // Adds a bool, so the sum goes up by one for each line that is both a warning and about
        // OpenConsumerService.
        warnings += line.level == platform::LogLevel::Warning &&
                    line.text.find("OpenConsumerService") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1u);
}

TEST_F(AccountWrapperTest, TheOptionalModulesAreNotThereOnLinux) {
    for (const char* name : {"com.quorvel.sdk.phone.engine.PhoneAuth4Engine",
                             "com.quorvel.sdk.wechat.engine.WechatAuth4Engine"}) {
        // The braces matter: with parentheses the statement would declare a new variable called
        // name instead of building an object from it.
        EXPECT_THROW(AndroidObject{name}, AndroidException) << name;
    }
}

}  // namespace
