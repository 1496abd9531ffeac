// The consent flag and the three versions over starts, the game's version,
// agree and disagree, the page addresses in effect, and keys per channel.
#include <gtest/gtest.h>

#include "tests/sdk/player_services/privacy/PrivacyFixture.h"

namespace {

using namespace privacytest;
using S = AgreementService;
using Keys = std::map<std::string, std::string>;

// Drives the agreement service against preset storage and a canned server answer, then checks its
// flags, the stored keys and the module's log lines. State is put in with Store, mostly before
// Initialize, because that call reads consent and versions into the run. A fetched answer arrives
// only while frames run, so a test that expects one waits on AnswerHandled before it reads what
// was stored. RestartPlayer separates what a run holds in memory from what was saved.
class ConsentTest : public PrivacyFixture {};

// Each case replaces the whole storage and starts a fresh service. The route is asked only when
// stored consent is true and no update is known yet: local 2 with remote 3 is already an update,
// so nothing is fetched, while local 3 with remote 3 does fetch. An answer withdraws consent only
// when its version is above the local one, so server 4 withdraws over local 3 but not over local
// 5.
TEST_F(ConsentTest, StartUpByStoredStateAndServerAnswer) {
    const struct Case {
        const char* name;
        // Raw stored text, as it stands in the preferences: numbers and flags are bare, addresses
        // keep their JSON quotes.
        Keys stored;
        std::string answer;  // the version route's body
        // Values of the running service after the answer is handled, which can differ from
        // storage. In the second case storage ends with "false", local 3 and remote 4, yet the run
        // still reports accepted and no update, since both were settled at its start.
        bool accepted, update, fetched;
        // Compared as a whole map, so a key stored by mistake fails the case as surely as a
        // missing one. That is how the empty secret_url and the javascript child_url are shown to
        // leave no key.
        Keys after;
        std::vector<std::string> lines;  // each a line of the module (in any order)
    } cases[] = {
        {"first start: nothing stored, nothing fetched", {}, R"({"version": 4})", false, false, false, {},
         {"当前用户未同意协议，跳过本次更新协议条款"}},
        {"consent, remote 3 = local 3, server 4: consent withdrawn in storage only",
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}},
         R"({"version": 4, "used_url": "https://pages.example.test/u4"})", true, false, true,
         {{S::kZeltoSDKAgreement, "false"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "4"}, {S::kTermsOfUseKey, "\"https://pages.example.test/u4\""}},
         {"已更新服务端协议条款版本 - 3 -> 4",
          "服务条款已更新，已将本地 AgreementAccepted 设置为 false ，下次启动将会变更"}},
        {"same version: the addresses are still stored, only web ones",
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}},
         R"j({"version": 3, "used_url": "https://p.test/u", "secret_url": "", "child_url": "javascript:alert(1)"})j",
         true, false, true,
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}, {S::kTermsOfUseKey, "\"https://p.test/u\""}},
         {"当前服务端协议条款版本与本地版本一致", "协议地址不是 http 或 https 地址，未保存 - child_url"}},
        {"server above remote but not above local: consent kept",
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "5"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}},
         R"({"version": 4})", true, false, true,
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "5"},
          {S::kZeltoSDKAgreementRemoteVersion, "4"}},
         {"当前本地版本 - 5, 服务器版本 - 4，不需要更新"}},
        {"an update already known: nothing fetched",
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "2"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}},
         R"({"version": 9})", true, true, false,
         {{S::kZeltoSDKAgreement, "true"}, {S::kZeltoSDKAgreementLocalVersion, "2"},
          {S::kZeltoSDKAgreementRemoteVersion, "3"}},
         {"检查条款协议是否有更新 - True", "[本地版本：2] - [服务器版本：3]"}},
        {"withdrawn consent read at the next start",
         {{S::kZeltoSDKAgreement, "false"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "4"}},
         R"({"version": 4})", false, true, false,
         {{S::kZeltoSDKAgreement, "false"}, {S::kZeltoSDKAgreementLocalVersion, "3"},
          {S::kZeltoSDKAgreementRemoteVersion, "4"}},
         {"协议条款: 本地版本 - 3, 服务器版本 - 4"}},
        {"an answer without version stores nothing",
         {{S::kZeltoSDKAgreement, "true"}}, R"({"ver": 1, "used_url": "https://p.test/u"})", true, false, true,
         {{S::kZeltoSDKAgreement, "true"}}, {"获取协议条款版本失败 - 服务器返回数据格式错误"}},
        {"an unreadable consent is false, but the key exists",
         {{S::kZeltoSDKAgreement, "yes"}}, R"({"version": 1})", false, false, false,
         {{S::kZeltoSDKAgreement, "yes"}},
         {"检查条款协议是否有更新 - False", "当前用户未同意协议，跳过本次更新协议条款"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // StoredKeys gives short names, while the preferences hold them with channel and app id,
        // so FullKey is needed for the delete to hit. Without this sweep a case would inherit the
        // versions of the one before.
        for (const auto& [key, value] : StoredKeys()) P().Prefs().DeleteKey(FullKey(key));
        for (const auto& [key, value] : c.stored) Store(key, value);
        // The request count further down is per case, so requests of earlier cases must be gone
        // before this service starts.
        server_.ClearRequests();
        Answer(200, c.answer);
        // Cleared before the service is made: each case logs the same success line, and an old one
        // would satisfy the check.
        Logs().Clear();
        auto service = NewService();
        service->Initialize();
        // With a fetch expected, a missing answer ends the whole test, as the later checks would
        // read unfinished state. With none expected, three frames give a wrongly sent request time
        // to reach the server and be counted.
        if (c.fetched)
            ASSERT_TRUE(AnswerHandled());
        else
            P().RunFrames(3);
        EXPECT_EQ(server_.RequestsTo("/v1/app/new_agreement").size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(service->IsAgreementAccepted, c.accepted);
        EXPECT_EQ(service->IsUpdate(), c.update);
        EXPECT_EQ(StoredKeys(), c.after);
        EXPECT_TRUE(HasLine("初始化成功"));
        for (const auto& line : c.lines) EXPECT_TRUE(HasLine(line)) << line;
    }
}

// Follows one withdrawal through two runs. Server 4 over local 3 writes "false" to storage but
// leaves the running flag alone; the next start reads it and reports an update; the game then
// restores consent by shipping version 4 itself.
TEST_F(ConsentTest, AWithdrawalTakesEffectAtTheNextStartAndTheGamesVersionRestoresIt) {
    Store(S::kZeltoSDKAgreement, "true");
    Store(S::kZeltoSDKAgreementLocalVersion, "3");
    Store(S::kZeltoSDKAgreementRemoteVersion, "3");
    Answer(200, R"({"version": 4})");
    {
        // The inner block drops this service before the player restarts, so the second one can
        // take its state from storage alone.
        auto service = NewService();
        service->Initialize();
        ASSERT_TRUE(AnswerHandled());
        EXPECT_TRUE(service->IsAgreementAccepted) << "this run keeps its flag";
    }
    RestartPlayer();  // only what was saved survives
    auto service = NewService();
    service->Initialize();
    P().RunFrames(2);
    EXPECT_FALSE(service->IsAgreementAccepted);
    EXPECT_TRUE(service->IsUpdate());

    Logs().Clear();
    // Consent needs a version that reaches the remote one: 3 is below 4, so the flag, the stored
    // consent and the local version all stay.
    service->SetVersion(3);  // not above local 3, below remote 4
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreementLocalVersion], "3");
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreement], "false");
    EXPECT_FALSE(service->IsAgreementAccepted);

    // Two steps follow from 4: it is above local 3, so local becomes 4, and it is not below remote
    // 4, so consent turns true both in memory and in storage.
    service->SetVersion(4);
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreementLocalVersion], "4");
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreement], "true");
    EXPECT_TRUE(service->IsAgreementAccepted);
    EXPECT_TRUE(HasLine("<非首次>临时版本大于本地版本，更新本地版本 3 -> 4"));
    EXPECT_TRUE(HasLine("<非首次>临时版本大等于远程版本将 IsAgreementAccepted 设置为 true"));
    // The check before this could pass on an unsaved value; after a second restart only a saved
    // one is left.
    RestartPlayer();
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreement], "true") << "saved";
}

// A negative version is dropped before TempVersion is set, which therefore keeps its 0. The log is
// cleared after Initialize because starting up writes lines of its own.
TEST_F(ConsentTest, ANegativeVersionChangesNothingAndLogsNothing) {
    auto service = NewService();
    service->Initialize();
    Logs().Clear();
    service->SetVersion(-1);
    EXPECT_EQ(service->TempVersion, 0);
    EXPECT_TRUE(PrivacyLines().empty());
}

// Only remote version 2 is stored at first, so consent and the local version are both absent. The
// handlers that OpenUI sets are called directly, in place of button clicks.
TEST_F(ConsentTest, AgreeStoresAndSyncsThenDisagreeDeletesTheKey) {
    Store(S::kZeltoSDKAgreementRemoteVersion, "2");
    Answer(200, R"({"version": 2})");
    auto service = NewService();
    service->Initialize();
    int confirmed = 0;
    service->OpenUI([&] { ++confirmed; });  // no dialog resource here: handlers only
    // An assertion, because calling an empty std::function on the next line would throw.
    ASSERT_TRUE(service->UI.OnAgreeHandler);
    service->UI.OnAgreeHandler();
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(service->IsAgreementAccepted);
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreement], "true");
    // Agreeing accepts the newest known text, so the local version goes from absent to the remote
    // 2. The fetch that follows answers 2 as well, which is not above local and so withdraws
    // nothing.
    EXPECT_EQ(StoredKeys()[S::kZeltoSDKAgreementLocalVersion], "2") << "synced to the remote version";
    EXPECT_TRUE(HasLine("用户已同意协议条款"));
    EXPECT_TRUE(HasLine("协议条款已同步: 本地版本 - 2, 服务器版本 - 2"));
    ASSERT_TRUE(AnswerHandled()) << "the agree handler tries an update";

    service->OpenUI([&] { ++confirmed; });
    service->UI.OnDisagreeHandler();
    EXPECT_EQ(confirmed, 2);
    EXPECT_FALSE(service->IsAgreementAccepted);
    // Disagreeing removes the key instead of writing "false". The difference matters to
    // SetVersion: a stored "false" can be turned back to true by a high enough version, a missing
    // key cannot, even by 9 over remote 2.
    EXPECT_EQ(StoredKeys().count(S::kZeltoSDKAgreement), 0u);
    EXPECT_TRUE(HasLine("用户未同意协议条款"));

    // No key: the game's version never sets consent by itself.
    service->SetVersion(9);
    EXPECT_FALSE(service->IsAgreementAccepted);
    EXPECT_EQ(StoredKeys().count(S::kZeltoSDKAgreement), 0u);
}

// Address lookup has two sources: the one stored from the server, and the game's default for when
// none is stored. The default also wins when the game's own version is above the stored remote
// one.
TEST_F(ConsentTest, PageAddressesInEffect) {
    auto service = NewService();
    service->Initialize();
    Logs().Clear();
    // With neither source set, the result is an empty string and a log line that asks for the
    // address.
    EXPECT_EQ(service->GetTermsOfUseURL(), "");
    EXPECT_EQ(service->GetPrivacyProtocolURL(), "");
    EXPECT_EQ(service->GetChildProtocolURL(), "");
    for (const char* line : {"请先设置用户协议 URL", "请先设置隐私协议 URL", "请先设置儿童保护协议 URL"})
        EXPECT_TRUE(HasLine(line)) << line;

    service->SetTermsOfUseURL("https://game.test/terms");
    service->SetTermsOfUseURL("");  // ignored
    service->SetPrivacyProtocolURL("https://game.test/privacy");
    service->SetChildProtocolURL("https://game.test/child");
    EXPECT_EQ(service->TermsOfUseURL(), "https://game.test/terms");

    Store(S::kTermsOfUseKey, "\"https://server.test/terms\"");
    // TempVersion is still 0 here, which is not above 4, so the stored server address beats the
    // game's default.
    Store(S::kZeltoSDKAgreementRemoteVersion, "4");
    EXPECT_EQ(service->TermsOfUseURL(), "https://server.test/terms");
    EXPECT_EQ(service->PrivacyProtocolURL(), "https://game.test/privacy") << "none stored: the default";

    // 5 is above remote 4, so the default is used even though a server address for the terms is
    // still stored.
    service->TempVersion = 5;  // the game ships newer texts than the server knows
    EXPECT_EQ(service->TermsOfUseURL(), "https://game.test/terms");
    EXPECT_EQ(service->ChildProtocolURL(), "https://game.test/child");
}

// A stored name is the key, the channel and the app id joined by underscores, so changing either
// part hides the old values and the getters fall back to their defaults.
TEST_F(ConsentTest, KeysOfOneChannelOrAppIdAreNotSeenUnderAnother) {
    Store(S::kZeltoSDKAgreement, "true");
    Store(S::kZeltoSDKAgreementRemoteVersion, "7");
    auto& storage = InnerDataStorage::Instance();
    EXPECT_TRUE(storage.Get<bool>(S::kZeltoSDKAgreement, false));
    storage.UpdateInfo(std::string(kAppId), "other");
    EXPECT_FALSE(storage.HasKey(S::kZeltoSDKAgreement));
    EXPECT_EQ(storage.Get<int>(S::kZeltoSDKAgreementRemoteVersion, 0), 0);
    // The empty app id still leaves its separator, hence the trailing underscore in "k_ch_".
    storage.UpdateInfo(std::nullopt, kChannel);  // a null app id counts as ""
    EXPECT_EQ(storage.FullKey("k"), "k_ch_");
    storage.Set<int>("k", 3);
    EXPECT_EQ(P().Prefs().GetString("k_ch_"), "3");
    // The storage is one shared instance, so the fixture's own app id and channel are put back
    // before the test ends.
    storage.UpdateInfo(std::string(kAppId), kChannel);
}

TEST_F(ConsentTest, ResetDeletesConsentAndVersionsButKeepsAddresses) {
    Store(S::kZeltoSDKAgreement, "true");
    Store(S::kZeltoSDKAgreementLocalVersion, "1");
    Store(S::kZeltoSDKAgreementRemoteVersion, "1");
    Store(S::kChildProtocolKey, "\"https://server.test/child\"");
    auto service = NewService();
    // Set by hand because Initialize is not called here; otherwise the flag would be false already
    // and the reset would prove nothing.
    service->IsAgreementAccepted = true;
    service->ResetAgreement();
    EXPECT_FALSE(service->IsAgreementAccepted);
    // The whole map is compared, which shows consent and both versions gone and the child address
    // untouched.
    EXPECT_EQ(StoredKeys(), (Keys{{S::kChildProtocolKey, "\"https://server.test/child\""}}));
}

}  // namespace
