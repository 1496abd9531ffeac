// The facade and the Android agent against the recording bridge: the
// static set-up, Initialize's steps, the guarded and unguarded calls.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBAgent.h"
#include "analytics/ZeltoDBSDK.h"
#include "tests/analytics/AnalyticsFixture.h"

namespace {

using namespace Quorvel::Analytics;
using platform::android::AndroidValue;
using testsupport::AnalyticsFixture;

// What the bridge records, in order, when the agent is set up for the first time. Each entry is
// the kind of call followed by the method name.
const std::vector<std::string> kSetUp = {"new <init>", "static registerNotification",
                                         "static setPresetData", "static setSdkVersion"};

// Builds a full expected journal: the set-up calls, then the calls of the operation itself.
std::vector<std::string> SetUpThen(std::vector<std::string> rest) {
    auto out = kSetUp;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

class AgentTest : public AnalyticsFixture {};

// journal is everything the bridge may record for the call, set-up included, so a stray extra call
// fails the case.
struct FirstUseCase {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> journal;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void LegacyStatus4() {
    ZeltoDBSDK::SetSDKStatus(static_cast<EnumConstants::DBSDK_STATUS_ENUM>(4));
}
#pragma GCC diagnostic pop

// Each case runs in a process of its own (the agent is process-wide).
class FirstUseTest : public AnalyticsFixture, public ::testing::WithParamInterface<FirstUseCase> {};

// The whole journal is compared, so this checks the order as well as the presence of the calls.
TEST_P(FirstUseTest, SetsUpTheAgentThenMakesItsOwnCall) {
    GetParam().call();
    EXPECT_EQ(bridge_.Journal(), GetParam().journal);
}

// SetOpenId, GetAppType, Reset and LegacyStatus4 run the set-up and send nothing more, not even a
// request for the instance. SetChannel fetches the instance although its own call is static.
// Adding an init handler leaves the journal empty. The last argument turns each name into a test
// name, so the names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, FirstUseTest,
    ::testing::Values(
        FirstUseCase{"SetUserId", [] { ZeltoDBSDK::SetUserId("u-1"); },
                     SetUpThen({"static getInstance", "instance setUserId"})},
        FirstUseCase{"GetDeviceId", [] { ZeltoDBSDK::GetDeviceId(); },
                     SetUpThen({"static getInstance", "engine currentActivity",
                                "instance getDeviceId"})},
        FirstUseCase{"SetChannel", [] { ZeltoDBAgent::SetChannel("c"); },
                     SetUpThen({"static getInstance", "static setChannel"})},
        FirstUseCase{"SetOpenId", [] { ZeltoDBSDK::SetOpenId("open"); }, kSetUp},
        FirstUseCase{"GetAppType", [] { EXPECT_EQ(ZeltoDBSDK::GetAppType(), "native"); }, kSetUp},
        FirstUseCase{"Reset", [] { ZeltoDBSDK::Reset(); }, kSetUp},
        FirstUseCase{"LegacyStatus4", &LegacyStatus4, kSetUp},
        FirstUseCase{"ZDBEvent", [] { ZDBEvent::ReportEvent("e", JsonText("{\"a\":1}")); },
                     SetUpThen({"static getInstance", "instance reportEvent"})},
        FirstUseCase{"OnInitCompletedAdd",
                     [] { auto s = ZeltoDBSDK::OnInitCompleted().Add([](bool, const std::string&) {}); },
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentTest, SetUpSendsTheAppTypePresetAndTheSdkVersion) {
    ZeltoDBSDK::SetAccountId("a-1");
    EXPECT_EQ(bridge_.Journal(), SetUpThen({"static getInstance", "instance setAccountId"}));
    EXPECT_EQ(bridge_.CallsOf("setPresetData")[0].args,
              (platform::android::AndroidArgs{AndroidValue(R"({"#app_type":"native"})")}));
    EXPECT_EQ(bridge_.CallsOf("setSdkVersion")[0].args,
              (platform::android::AndroidArgs{AndroidValue("0.9.28")}));
    // The listener handed over is a proxy for the Java interface, and its text form names that
    // interface.
    const auto listener = bridge_.CallsOf("registerNotification")[0].args.at(0);
    EXPECT_EQ(listener.ToString(), "proxy(com.quorvel.eventAnalyzer.callBack.ZeltoSdkListener)");
    EXPECT_EQ(ZeltoDBAgent::AccountId(), "a-1");
}

// Neither adding the handler nor dropping the subscription may touch the bridge, so a handler can
// be in place before the set-up starts.
TEST_F(AgentTest, AddingAnInitHandlerStartsNoSetUp) {
    auto s = ZeltoDBSDK::OnInitCompleted().Add([](bool, const std::string&) {});
    s.Reset();
    EXPECT_TRUE(bridge_.Journal().empty());
    EXPECT_FALSE(ZeltoDBAgent::IsSetUp());
}

// The set-up is not guarded: its failure reaches the caller, and the caller's own call is not
// made. The agent stays not set up, so the next call runs every step again from the constructor
// on.
TEST_F(AgentTest, AFailedSetUpFailsItsCallAndRunsAgainAtTheNext) {
    bridge_.Fail("registerNotification");
    EXPECT_THROW(ZeltoDBSDK::SetUserId("u-1"), platform::android::AndroidException);
    EXPECT_FALSE(ZeltoDBAgent::IsSetUp());
    EXPECT_TRUE(bridge_.CallsOf("setUserId").empty());
    bridge_.Heal("registerNotification");
    // Drops the calls of the failed attempt, so the journal below shows the second set-up alone.
    bridge_.ClearCalls();
    ZeltoDBSDK::SetUserId("u-2");
    EXPECT_EQ(bridge_.Journal(), SetUpThen({"static getInstance", "instance setUserId"}));
    EXPECT_EQ(ZeltoDBAgent::UserId(), "u-2");
}

// Fails a later step than the test above. The agent must not count as set up until the steps have
// succeeded.
TEST_F(AgentTest, AFailingPresetCallFailsTheSetUpToo) {
    bridge_.Fail("setPresetData");
    EXPECT_THROW(ZeltoDBSDK::Flush(), platform::android::AndroidException);
    EXPECT_FALSE(ZeltoDBAgent::IsSetUp());
    bridge_.Heal("setPresetData");
    ZeltoDBSDK::Flush();
    // One call, from the second Flush: the first failed in the set-up and did not get as far as
    // its own call.
    EXPECT_EQ(bridge_.CallsOf("flush").size(), 1u);
}

TEST_F(AgentTest, IdsAreStoredBeforeTheCallAndClearsSendEmptyIds) {
    ZeltoDBSDK::SetUserId("u-1");
    bridge_.Fail("setUserId");
    ZeltoDBSDK::SetUserId("u-2");  // guarded: swallowed
    // The id is stored before the bridge is called, so it is the new one even though the call
    // failed.
    EXPECT_EQ(ZeltoDBAgent::UserId(), "u-2");
    bridge_.Heal("setUserId");
    bridge_.ClearCalls();
    ZeltoDBSDK::SetUserId("");
    ZeltoDBSDK::ClearUserId();
    ZeltoDBSDK::ClearAccountId();
    const auto calls = bridge_.CallsOf("setUserId");
    // SetUserId("") and ClearUserId each send one call, and both send an empty string.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) EXPECT_EQ(c.args, (platform::android::AndroidArgs{AndroidValue("")}));
    EXPECT_EQ(ZeltoDBAgent::UserId(), "");
    EXPECT_EQ(bridge_.CallsOf("setAccountId").size(), 1u);
}

TEST_F(AgentTest, GuardedCallsSwallowFailures) {
    // Runs the set-up while every call still works. setSdkVersion is failed below and belongs to
    // the set-up, so without this line the first guarded call would throw from there.
    ZeltoDBSDK::Reset();
    for (const char* m : {"setSDKStatus", "setSDKSendType", "setChannel", "setDeviceId",
                          "reportEvent", "reportCustom", "setReportInterval", "setReportLimit",
                          "flush", "setSdkVersion"})
        bridge_.Fail(m);
    EXPECT_NO_THROW({
        ZeltoDBSDK::SetSDKStatus(ZeltoDBReportStatus::OnlyCollect);
        ZeltoDBSDK::SetSDKSendType(ZeltoDBReportType::Now);
        ZeltoDBAgent::SetChannel("c");
        ZeltoDBAgent::SetDeviceId("d");
        ZDBEvent::ReportEvent("e", JsonText("{}"));
        ZDBEvent::ReportSetUser(JsonText("{\"a\":1}"));
        ZeltoDBSDK::SetReportInterval(5);
        ZeltoDBSDK::SetReportLimit(-3);
        ZeltoDBSDK::Flush();
    });
    bridge_.Fail("getDeviceId");
    // A guarded call that returns a value answers with an empty string when the bridge fails.
    EXPECT_EQ(ZeltoDBSDK::GetDeviceId(), "");
}

TEST_F(AgentTest, ValuesPassThroughUncheckedAndLegacyOverloadsMap) {
    // Reset makes no call beyond the set-up, so after the clear the record holds just the calls
    // under test.
    ZeltoDBSDK::Reset();
    bridge_.ClearCalls();
    ZeltoDBSDK::SetSDKStatus(static_cast<ZeltoDBReportStatus>(9));
    ZeltoDBSDK::SetSDKSendType(static_cast<ZeltoDBReportType>(7));
    ZeltoDBSDK::SetReportInterval(-1);
    ZeltoDBSDK::SetReportLimit(100000);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The legacy enums are translated, not passed on: ONLY_COLLECT is sent as 3 and NOW as 1. The
    // values 4 and 3 cast in below have no counterpart and send nothing, which is why eight calls
    // give six entries. The current enums above go through as they are, even 9 and 7.
    ZeltoDBSDK::SetSDKStatus(EnumConstants::DBSDK_STATUS_ENUM::ONLY_COLLECT);
    ZeltoDBSDK::SetSDKStatus(static_cast<EnumConstants::DBSDK_STATUS_ENUM>(4));
    ZeltoDBSDK::SetSDKSendType(EnumConstants::DBSDK_SEND_TYPE_ENUM::NOW);
    ZeltoDBSDK::SetSDKSendType(static_cast<EnumConstants::DBSDK_SEND_TYPE_ENUM>(3));
#pragma GCC diagnostic pop
    std::vector<std::string> sent;
    for (const auto& c : bridge_.Calls()) {
        // Leaves out the static and engine calls, such as fetching the instance, which are not
        // under test here.
        if (c.kind == "instance")
            sent.push_back(c.method + "(" + c.args.at(0).ToString() + ")");
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"setSDKStatus(9)", "setSDKSendType(7)",
                                              "setReportInterval(-1)", "setReportLimit(100000)",
                                              "setSDKStatus(3)", "setSDKSendType(1)"}));
}

// --- Initialize ---------------------------------------------------------

struct InitCase {
    const char* name;
    // A function, so that each config is built inside its own case; Initialize writes to the
    // config it is given.
    std::function<ZeltoDBConfig()> make;
    std::vector<std::string> journal;    // the instance and static calls after the set-up
    std::string endPoint;                // sent to "initialize" and written back
    std::string keyId;
};

TEST_F(AgentTest, InitializeRunsItsStepsInOrder) {
    // The first row has a no-break space, a tab and an ideographic space around the keys, and no
    // end point, so the default is used with its slash kept. The second gives two trailing slashes
    // and keeps one. The OAID rows differ by type: CertData goes out before the activity is
    // fetched, CertFileName after the preset data, and an unknown type sends nothing.
    const InitCase cases[] = {
        {"bare pair, trimmed, default end point",
         [] { return ZeltoDBConfig(" \u00A0AK\t", "\u3000secret \n", ""); },
         {"static getInstance", "engine currentActivity", "instance initialize"},
         "https://ingest.invalid/", "AK"},
        {"every step",
         [] {
             ZeltoDBConfig c("AK", "SK", "https://ingest.example//");
             c.SetDeviceID("dev");
             c.SetChannel("ch");
             c.SetClientVersion("1.2.3");
             c.OAIDEnable(ZeltoOaidConfigType::CertFileName, "cert.pem");
             return c;
         },
         {"static getInstance", "engine currentActivity", "instance setDeviceId",
          "static setChannel", "static setPresetData", "instance setOAIDCerAssetName",
          "instance initialize"},
         "https://ingest.example/", "AK"},
        {"OAID data",
         [] {
             ZeltoDBConfig c("AK", "SK", "https://i.example");
             c.OAIDEnable(ZeltoOaidConfigType::CertData, "-----BEGIN-----");
             return c;
         },
         {"static getInstance", "instance setOAIDCerInfo", "engine currentActivity",
          "instance initialize"},
         "https://i.example", "AK"},
        {"OAID of another type sends nothing",
         [] {
             ZeltoDBConfig c("AK", "SK", "https://i.example");
             c.OAIDEnable(static_cast<ZeltoOaidConfigType>(5), "x");
             return c;
         },
         {"static getInstance", "engine currentActivity", "instance initialize"},
         "https://i.example", "AK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure the set-up has run before the journal is cleared, so a case sees only what
        // Initialize itself does.
        ZeltoDBSDK::Reset();
        bridge_.ClearCalls();
        auto config = c.make();
        ZeltoDBSDK::Initialize(config);
        // The handles are cached after the first case (its exact journal:
        // FirstInitializeJournalIsExact).
        auto journal = bridge_.Journal();
        auto want = c.journal;
        // Removed from both sides, because only the first case still records them. The order of
        // the remaining calls is compared exactly.
        for (auto* v : {&journal, &want}) {
            std::erase(*v, "static getInstance");
            std::erase(*v, "engine currentActivity");
        }
        EXPECT_EQ(journal, want);
        // Initialize takes the config by reference and writes the resolved end point back into it.
        EXPECT_EQ(config.endPoint, c.endPoint);
        const auto init = bridge_.CallsOf("initialize").back();
        // The arguments are the activity, the key id, the secret, the end point and a time, which
        // is 0 here.
        ASSERT_EQ(init.args.size(), 5u);
        EXPECT_EQ(init.args[0], AndroidValue(activity_));
        EXPECT_EQ(init.args[1], AndroidValue(c.keyId));
        EXPECT_EQ(init.args[3], AndroidValue(c.endPoint));
        EXPECT_EQ(init.args[4], AndroidValue(std::int64_t{0}));  // no load-time hook ran
        EXPECT_EQ(ZeltoDBAgent::KeyID(), c.keyId);
    }
}

TEST_F(AgentTest, FirstInitializeJournalIsExact) {
    ZeltoDBConfig config("AK", "SK", "https://ingest.example//");
    config.SetDeviceID("dev");
    config.SetChannel("ch");
    config.SetClientVersion("1.2.3");
    config.OAIDEnable(ZeltoOaidConfigType::CertFileName, "cert.pem");
    ZeltoDBSDK::Initialize(config);
    EXPECT_EQ(bridge_.Journal(),
              SetUpThen({"static getInstance", "engine currentActivity", "instance setDeviceId",
                         "static setChannel", "static setPresetData",
                         "instance setOAIDCerAssetName", "instance initialize"}));
    // The preset data is sent twice, first by the set-up and again for the client version. The
    // second call repeats the app type beside the version, and back() picks that one.
    EXPECT_EQ(bridge_.CallsOf("setPresetData").back().args,
              (platform::android::AndroidArgs{
                  AndroidValue(R"({"#app_type":"native","#client_version":"1.2.3"})")}));
    EXPECT_EQ(bridge_.CallsOf("initialize")[0].args[2], AndroidValue("SK"));
    EXPECT_EQ(config.endPoint, "https://ingest.example/");
}

TEST_F(AgentTest, AnOaidFailurePropagatesKeepsTheOldPairAndFreesTheLock) {
    ZeltoDBConfig first("AK1", "SK1", "https://i.example");
    ZeltoDBSDK::Initialize(first);
    bridge_.Fail("setOAIDCerInfo");
    ZeltoDBConfig second("AK2", "SK2", "https://i.example");
    second.OAIDEnable(ZeltoOaidConfigType::CertData, "cert");
    // Forgets the first Initialize, so the check that no "initialize" was sent refers to the
    // second config alone.
    bridge_.ClearCalls();
    EXPECT_THROW(ZeltoDBSDK::Initialize(second), platform::android::AndroidException);
    // The key pair is replaced only after the OAID step has succeeded, so a failure there leaves
    // the old pair complete.
    EXPECT_EQ(ZeltoDBAgent::KeyID(), "AK1");
    EXPECT_EQ(ZeltoDBAgent::KeySecret(), "SK1");
    EXPECT_TRUE(bridge_.CallsOf("initialize").empty());
    // The lock is free: another thread can initialise at once.
    bridge_.Heal("setOAIDCerInfo");
    // Uses another thread because that is what a lock still held would block: the join below would
    // then not return.
    std::thread other([&] { ZeltoDBSDK::Initialize(second); });
    other.join();
    EXPECT_EQ(ZeltoDBAgent::KeyID(), "AK2");
}

// Two failures, neither reaching the caller: setDeviceId is a guarded step, and a failing
// "initialize" is ignored. The new key id is stored all the same.
TEST_F(AgentTest, AFailingInitializeCallIsIgnoredAndAGuardedStepIsSwallowed) {
    bridge_.Fail("initialize");
    bridge_.Fail("setDeviceId");
    ZeltoDBConfig config("AK", "SK", "https://i.example");
    config.SetDeviceID("dev");
    EXPECT_NO_THROW(ZeltoDBSDK::Initialize(config));
    EXPECT_EQ(ZeltoDBAgent::KeyID(), "AK");
}

TEST_F(AgentTest, DeprecatedInitializersUseTheDefaultOrTheGivenEndPoint) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ZeltoDBSDK::Initialize("AK", "SK");
    ZeltoDBSDK::Initialize("AK", "SK", "https://given.example/");
    ZeltoDBSDK::Initialize("AK", "SK", "");
#pragma GCC diagnostic pop
    const auto calls = bridge_.CallsOf("initialize");
    ASSERT_EQ(calls.size(), 3u);
    // A missing and an empty end point both give the default, which keeps its trailing slash. A
    // given one loses a slash, as the second call shows.
    EXPECT_EQ(calls[0].args[3], AndroidValue("https://ingest.invalid/"));
    EXPECT_EQ(calls[1].args[3], AndroidValue("https://given.example"));
    EXPECT_EQ(calls[2].args[3], AndroidValue("https://ingest.invalid/"));
}

TEST_F(AgentTest, TheDefaultEndPointIsASettingUnderTheServerAddressRule) {
    // Plain http is refused for an ordinary host and accepted for the loopback address below. The
    // setting is stored with its slash and used when a config gives no end point.
    EXPECT_THROW(ZeltoDBAgent::SetDefaultEndPoint("http://staging.example/"), std::invalid_argument);
    ZeltoDBAgent::SetDefaultEndPoint("http://127.0.0.1:9/");
    ZeltoDBConfig config("AK", "SK", "");
    ZeltoDBSDK::Initialize(config);
    EXPECT_EQ(config.endPoint, "http://127.0.0.1:9/");
}

// --- configuration --------------------------------------------------------

TEST(ZeltoDBConfigTest, TrimsKeysAndCutsOneSlash) {
    // Trimming covers Unicode spaces as well as ASCII ones: here an em space, a no-break space and
    // an ideographic space.
    ZeltoDBConfig c("\u2003 id \u00A0", "\tsecret\u3000", "https://a.example//");
    EXPECT_EQ(c.keyID, "id");
    EXPECT_EQ(c.keySecret, "secret");
    EXPECT_EQ(c.endPoint, "https://a.example/");
    // An empty string clears the end point, but leaves the A/B address as it was, as the end of
    // this test shows.
    c.SetEndPoint("");
    EXPECT_EQ(c.endPoint, "");
    c.SetABTestEndPoint("https://ab.example/");
    EXPECT_EQ(c.abTestEndPoint, "https://ab.example");
    c.SetABTestEndPoint("");
    EXPECT_EQ(c.abTestEndPoint, "https://ab.example");
    // Only the ends are trimmed; a no-break space inside the key stays.
    ZeltoDBConfig inner("a\u00A0b", "x", "");
    EXPECT_EQ(inner.keyID, "a\u00A0b");
}

}  // namespace
