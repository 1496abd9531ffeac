/*
 * Drives the platform kit against recorded Android classes and compares the calls it makes, their
 * order and how answers and errors come back. The fixture registers the classes and a DeviceInfos
 * answer before the kit exists, since creating the kit already calls them. Tests then script
 * further answers or failures through android_ and read the journal. Where an answer is read once,
 * as with DeviceInfos, scripting must come before the object that reads it; other answers can
 * change between calls. The last test uses the default kit, which needs none of these fakes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;
using platform::android::AndroidValue;

// The full names are what the SDK looks the classes up by; the journal shortens them to the part
// after the last dot.
constexpr const char* kLogger = "com.quorvel.sdk.bridge.base.engine.Logger4Engine";
constexpr const char* kWrapper = "com.quorvel.sdk.bridge.base.engine.ZeltoSdkWrapper4Engine";

// The kit against recording fakes of the two Android-side core classes.
class PlatformKitTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        android_.Register(kLogger);
        android_.Register(kWrapper);
        // Answered here and not in the tests, because the device facts are read when the info
        // object is made. Without a valid answer each test would start with an extra error line.
        android_.Answer(
            kWrapper, "DeviceInfos",
            R"({"appName":"Game","appVersion":"2.1","packageName":"com.q.game","deviceModel":"Pixel"})");
    }
    // Error lines that the core logger sent to the fake log sink.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const auto& c : android_.CallsOf("LogError")) {
            EXPECT_EQ(c.args.at(0).As<std::string>(), "[ ZeltoCore ]");
            out.push_back(c.args.at(1).As<std::string>());
        }
        return out;
    }
    testsupport::RecordingAndroidSide android_;
};

// The wrapper class is instantiated twice: #1 belongs to the kit and receives the listener, #2
// belongs to the device info and reads the facts. Moving a call to the other instance changes the
// journal and fails here.
TEST_F(PlatformKitTest, StartUpCreatesAndCallsTheAndroidClassesByExactNameInOrder) {
    RegisterCoreModules();
    EXPECT_EQ(android_.Journal(),
              (std::vector<std::string>{"Logger4Engine#1.<init>", "ZeltoSdkWrapper4Engine#1.<init>",
                                        "ZeltoSdkWrapper4Engine#1.SetupNotification",
                                        "ZeltoSdkWrapper4Engine#2.<init>",
                                        "ZeltoSdkWrapper4Engine#2.DeviceInfos"}));
    const auto calls = android_.Calls();
    EXPECT_EQ(calls[0].className, kLogger);
    EXPECT_EQ(calls[1].className, kWrapper);
    EXPECT_TRUE(calls[0].args.empty());
    // An assertion that stops the test, since the next statement reads args[0]. Index 2 is the
    // SetupNotification call in the journal above.
    ASSERT_EQ(calls[2].args.size(), 1u);
    auto listener = calls[2].args[0].As<std::shared_ptr<platform::android::AndroidProxy>>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->InterfaceName(),
              "com.quorvel.sdk.base.engine.listener.ZeltoSdkEngineListener");
    // Kit and registry must hand out the same object; a second one would read the device facts
    // again.
    EXPECT_EQ(NativePlatformKit::Service().GetNativeInfo(),
              ModuleRegister::Service().Get(ServiceIdentifier::NativePlatformInfo));
}

TEST_F(PlatformKitTest, EveryKitCallGoesToItsAndroidMethod) {
    auto& kit = NativePlatformKit::Service();
    // Fetched before the journal is cleared, so that the start-up calls stay out of the comparison
    // and the list holds just the calls made below.
    auto info = kit.GetNativeInfo();
    android_.ClearCalls();
    android_.Answer(kWrapper, "StorageHasKey", true);
    android_.Answer(kWrapper, "DeivceUniqueIdentifier", "dev-1");

    kit.EnableLog(true);
    kit.LogInfo("[ T ]", "i");
    kit.LogWarning("[ T ]", "w");
    kit.LogError("[ T ]", "e");
    kit.StorageSet("k", "\"v\"");
    // The default stays on this side: the Android method is called with the key alone, as the
    // expected list shows.
    kit.StorageGet("k", "unused default");
    EXPECT_TRUE(kit.StorageHasKey("k"));
    kit.StorageDeleteKey("k");
    EXPECT_EQ(info->DeivceUniqueIdentifier(), "dev-1");
    // The result is not needed; the call is made to see that it goes to instance #2.
    info->CurrentLanguage();

    std::vector<std::string> seen;
    for (const auto& c : android_.Calls()) {
        // Builds lines such as Logger4Engine#1.EnableLog(true). ToString puts texts in quotes and
        // escapes inner ones, so a stored "v" with its quotes appears as "\"v\"" in the expected
        // list.
        std::string line = c.className.substr(c.className.find_last_of('.') + 1) + "#" +
                           std::to_string(c.instance) + "." + c.method + "(";
        for (std::size_t i = 0; i < c.args.size(); ++i)
            line += (i ? ", " : "") + c.args[i].ToString();
        seen.push_back(line + ")");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Logger4Engine#1.EnableLog(true)",
                        "Logger4Engine#1.LogInfo(\"[ T ]\", \"i\")",
                        "Logger4Engine#1.LogWarning(\"[ T ]\", \"w\")",
                        "Logger4Engine#1.LogError(\"[ T ]\", \"e\")",
                        R"(ZeltoSdkWrapper4Engine#1.StorageSet("k", "\"v\""))",
                        "ZeltoSdkWrapper4Engine#1.StorageGet(\"k\")",
                        "ZeltoSdkWrapper4Engine#1.StorageHasKey(\"k\")",
                        "ZeltoSdkWrapper4Engine#1.StorageDeleteKey(\"k\")",
                        "ZeltoSdkWrapper4Engine#2.DeivceUniqueIdentifier()",
                        "ZeltoSdkWrapper4Engine#2.CurrentLanguage()",
                    }));
}

TEST_F(PlatformKitTest, DeviceFactsComeFromDeviceInfosReadOnceTheDeviceIdFromEveryRead) {
    auto info = NativePlatformKit::Service().GetNativeInfo();
    // Scripted after the info object was made, so it must have no effect: AppName() below still
    // gives "Game".
    android_.Answer(kWrapper, "DeviceInfos", R"({"appName":"Changed"})");
    // Two different answers in a row show that the id is asked for on each read and not kept.
    for (const char* id : {"dev-1", "dev-2"}) {
        android_.Answer(kWrapper, "DeivceUniqueIdentifier", id);
        EXPECT_EQ(info->DeivceUniqueIdentifier(), id);
    }
    EXPECT_EQ(info->AppName(), "Game");
    EXPECT_EQ(info->AppVersion(), "2.1");
    EXPECT_EQ(info->PackageName(), "com.q.game");
    EXPECT_EQ(info->DeviceModel(), "Pixel");
    // Not among the members of the DeviceInfos answer, so this value comes from the class itself.
    EXPECT_EQ(info->CodeName(), "android");
    EXPECT_EQ(info->Identifier(), "quorvel.sdk.internal.native.platform.info");
    EXPECT_EQ(info->Level(), 800);
    EXPECT_EQ(NativePlatformKit::Service().GetNativeInfo(), info);
}

TEST_F(PlatformKitTest, UnreadableDeviceInfosGiveEmptyValuesAndOneErrorLine) {
    // The first text is not JSON at all, the second is valid JSON but not an object. Both have to
    // end in empty values, not in an exception from the constructor or a getter.
    for (const char* text : {"{broken", "[1,2]"}) {
        android_.Answer(kWrapper, "DeviceInfos", text);
        AndroidPlatformInfo info;
        EXPECT_EQ(info.AppName(), "");
        EXPECT_EQ(info.DeviceModel(), "");
    }
    android_.Answer(kWrapper, "DeviceInfos", R"({"appName":"Game"})");
    // A readable object without packageName is no error: the getter returns an empty text and the
    // count stays at two, one line for each unreadable answer. Reading two getters per object adds
    // no further lines.
    AndroidPlatformInfo partial;
    EXPECT_EQ(partial.PackageName(), "");
    EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(PlatformKitTest, UnreadableDeviceInfosDoNotStopTheCoreFromRegistering) {
    android_.Answer(kWrapper, "DeviceInfos", "not json");
    RegisterCoreModules();
    EXPECT_NE(ModuleRegister::Service().Get(ServiceIdentifier::NativePlatformInfo), nullptr);
    // A second module is checked as well, to show that registration carried on beyond the device
    // info.
    EXPECT_NE(ModuleRegister::Service().Get(ServiceIdentifier::Localization), nullptr);
    EXPECT_EQ(ErrorLines().size(), 1u);
}

TEST_F(PlatformKitTest, LanguageTagsMapExactlyAndCaseSensitively) {
    auto info = NativePlatformKit::Service().GetNativeInfo();
    struct Case {
        AndroidValue tag;
        PlatformLanguage language;
    };
    // Four tags map to a Chinese variant and everything else falls back to English, including
    // "zh-Hans", tags in another letter case, an empty text and a null answer. Matching by prefix
    // or ignoring case would break several of these rows.
    const std::vector<Case> cases = {
        {"zh", PlatformLanguage::Chinese},
        {"zh-CN", PlatformLanguage::Chinese},
        {"zh-HK", PlatformLanguage::ChineseTraditional},
        {"zh-TW", PlatformLanguage::ChineseTraditional},
        {"zh-Hans", PlatformLanguage::English},
        {"ZH", PlatformLanguage::English},
        {"zh-cn", PlatformLanguage::English},
        {"ja-JP", PlatformLanguage::English},
        {"", PlatformLanguage::English},
        {AndroidValue(), PlatformLanguage::English},
    };
    for (const auto& c : cases) {
        // The answer changes on every turn with the same info object, so a language kept from the
        // first read would fail on the third row.
        android_.Answer(kWrapper, "CurrentLanguage", c.tag);
        EXPECT_EQ(info->CurrentLanguage(), c.language) << c.tag.ToString();
    }
}

// Null comes back as nullopt and an empty text as an empty text; in both cases the kit ignores its
// default "d". ZeltoDataStorage sits on top and turns both into the caller's default. Once the
// Android call throws, the kit logs the error and returns "d".
TEST_F(PlatformKitTest, StorageGetReturnsTheAndroidAnswerAsItComesAndTheDefaultOnlyAfterAnError) {
    auto& kit = NativePlatformKit::Service();
    ZeltoDataStorage storage(kit);

    android_.Answer(kWrapper, "StorageGet", AndroidValue());
    EXPECT_EQ(kit.StorageGet("k", "d"), std::nullopt);
    EXPECT_EQ(storage.Get<std::string>("k", "caller"), "caller");
    android_.Answer(kWrapper, "StorageGet", "");
    EXPECT_EQ(kit.StorageGet("k", "d"), "");
    EXPECT_EQ(storage.Get<std::string>("k", "caller"), "caller");
    // Checked before the failure is scripted, to show that a missing or empty value is not logged
    // as an error.
    EXPECT_TRUE(ErrorLines().empty());

    android_.Fail(kWrapper, "StorageGet", "storage closed");
    EXPECT_EQ(kit.StorageGet("k", "d"), "d");
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{"java.lang.RuntimeException: storage closed"}));
}

// Unlike StorageGet, these calls have no default to fall back on, so the exception passes through
// the kit and the caller has to handle it.
TEST_F(PlatformKitTest, OtherAndroidSideErrorsReachTheCaller) {
    auto& kit = NativePlatformKit::Service();
    android_.Fail(kWrapper, "StorageHasKey", "boom");
    android_.Fail(kWrapper, "StorageDeleteKey", "boom");
    android_.Fail(kLogger, "LogInfo", "boom");
    EXPECT_THROW(kit.StorageHasKey("k"), platform::android::AndroidException);
    EXPECT_THROW(kit.StorageDeleteKey("k"), platform::android::AndroidException);
    EXPECT_THROW(kit.LogInfo("t", "c"), platform::android::AndroidException);
}

TEST_F(PlatformKitTest, TheListenerPostsIntoTheNotificationCenter) {
    NativePlatformKit::Service();
    // Taken from the recorded call, because the kit gives the listener to the Android side when it
    // is created and the test then plays that side.
    auto listener = android_.CallsOf("SetupNotification")
                        .at(0)
                        .args.at(0)
                        .As<std::shared_ptr<platform::android::AndroidProxy>>();
    NotificationObserver observer;
    std::vector<std::string> seen;
    NotificationCenter::Default().AddObserver(
        observer, "com.zelto.iap.miss.receipt", [&](const NotificationPayload& p) {
            // The listener passes its text on as a std::string. A payload of another type would
            // make any_cast throw, and `seen` would then lack an entry.
            seen.push_back(p.has_value() ? std::any_cast<std::string>(p) : "<null>");
        });
    // Called on the test's own thread, so the handler has run by the time this returns and no
    // frame is needed. A missing second argument and a null one both arrive as a post without
    // payload.
    platform::android::InvokeChecked(*listener, "Post", {"com.zelto.iap.miss.receipt"});
    platform::android::InvokeChecked(*listener, "Post",
                                     {"com.zelto.iap.miss.receipt", R"([{"id":"r1"}])"});
    platform::android::InvokeChecked(*listener, "Post",
                                     {"com.zelto.iap.miss.receipt", AndroidValue()});
    EXPECT_EQ(seen, (std::vector<std::string>{"<null>", R"([{"id":"r1"}])", "<null>"}));
}

// The kit for a platform without the Android side.
TEST_F(PlatformKitTest, DefaultKitUsesTheEngineLogAndPreferenceStore) {
    DefaultServiceKit kit;
    kit.StorageSet("k", "v");
    EXPECT_EQ(kit.StorageGet("k", "d"), "v");
    EXPECT_EQ(kit.StorageGet("missing", "d"), "d");
    // An empty stored text reads back as if the key were missing, so the default is returned. The
    // Android kit differs here: it returns the empty text.
    kit.StorageSet("empty", "");
    EXPECT_EQ(kit.StorageGet("empty", "d"), "d");
    EXPECT_TRUE(kit.StorageHasKey("k"));
    kit.StorageDeleteKey("k");
    EXPECT_FALSE(kit.StorageHasKey("k"));
    kit.StorageSet("kept", "v2");  // saved at once
    // No explicit save comes before the restart, so "v2" can be found afterwards only if
    // StorageSet wrote it through.
    RestartPlayer();
    EXPECT_EQ(kit.StorageGet("kept", "d"), "v2");

    kit.LogInfo("[ Tag ]", "hello");
    kit.LogWarning("[ Tag ]", "careful");
    kit.LogError("[ Tag ]", "bad");
    const auto lines = Logs().Lines();
    // Stops the test before lines[2] is read. The exact count also shows that the storage calls
    // above logged nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "[ Tag ]: hello");
    EXPECT_EQ(lines[1].level, platform::LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "[ Tag ]: careful");
    EXPECT_EQ(lines[2].level, platform::LogLevel::Error);
    auto info = kit.GetNativeInfo();
    // Compared with the player's own facts, since this kit has no DeviceInfos answer to read from.
    EXPECT_EQ(info->AppVersion(), P().Facts().appVersion);
    EXPECT_EQ(info->CodeName(), "android");
}

}  // namespace
