/*
 * Drives the step that prepares a WeChat scan login: it fetches a ticket, signs it together with
 * the app id, a noncestr and the current time, and hands the result to the bridge as JSON. The
 * step takes the bridge by pointer, so most tests pass a recording one and read what it was given.
 * The network is scripted: after a request the step waits until the test calls Respond. Success
 * and failure both end in a hand-over, while an unknown channel stops before any request.
 */
#include "sdk/account/WeChatScanTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Crypto.h"
#include "sdk/account/AndroidBridge.h"
#include "tests/sdk/account/AccountFixture.h"
#include "tests/support/sdk/RecordingAccountBridge.h"

namespace {

using namespace Quorvel::Sdk::Account;

class WeChatScanTicketTest : public accounttest::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        SetUpRegisteredNetwork();
        // The 123 milliseconds are there to be cut off: 1700000000123 has to appear as the
        // timestamp "1700000000".
        Clock().SetUtcMs(1700000000123);
    }
    // No ticket, signature or handed-over text in any line.
    void ExpectNoSecretsLogged(const std::vector<std::string>& secrets) {
        // Searches every captured log text, not just the account module's lines.
        for (const auto& line : Logs().Texts()) {
            for (const auto& secret : secrets) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
    testsupport::RecordingBridge bridge_;
};

// Fixed expected values pin the field order, the separators and the digest. The tests below
// compute their expected signature with these same functions, so they would not notice a change in
// the format.
TEST(WeChatScanTicketSignatureTest, GoldenTextAndDigest) {
    const std::string text = WeChatScanTicket::SignatureText("a", "b", "c", "1");
    EXPECT_EQ(text, "appid=a&noncestr=b&sdk_ticket=c&timestamp=1");
    EXPECT_EQ(WeChatScanTicket::Signature(text), "3ff657f53815f141ae10bbce10b2a81558f68014");
}

TEST_F(WeChatScanTicketTest, TheTicketIsFetchedSignedAndHandedOver) {
    WeChatScanTicket step(&bridge_);
    step.OnBeginRequestTicketHandler({{"name", "wechat"}, {"appid", "wx-app"}});
    ASSERT_EQ(http_->Count(), 1u);
    EXPECT_NE(http_->Last().Json()["url"].get<std::string>().find("/v3/account/wechat_scan_ticket"),
              std::string::npos);
    EXPECT_TRUE(bridge_.continued.empty()) << "after the answer";
    http_->Respond(0, 200, R"({"ticket":"TICKET-SECRET-9"})");
    ASSERT_EQ(bridge_.continued.size(), 1u);
    // The ordered JSON type keeps members as they were written, which makes the comparison of the
    // key order below meaningful.
    const auto data = platform::OrderedJson::parse(bridge_.continued[0]);
    std::vector<std::string> keys;
    for (const auto& item : data.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"appid", "noncestr", "scope", "timestamp", "signature",
                                              "code", "message"}));
    EXPECT_EQ(data["appid"], "wx-app");
    // The noncestr is not known in advance, so it is read from the payload and put back into the
    // expected signature.
    const std::string noncestr = data["noncestr"];
    EXPECT_EQ(noncestr.size(), 32u);
    EXPECT_EQ(data["scope"], "snsapi_userinfo");
    EXPECT_EQ(data["timestamp"], "1700000000");
    EXPECT_EQ(data["signature"], WeChatScanTicket::Signature(WeChatScanTicket::SignatureText(
                                     "wx-app", noncestr, "TICKET-SECRET-9", "1700000000")));
    EXPECT_EQ(data["code"], 0);
    EXPECT_EQ(data["message"], "微信签名成功");
    // The signature and the noncestr are kept out of the logs as well as the ticket itself.
    ExpectNoSecretsLogged({"TICKET-SECRET-9", data["signature"].get<std::string>(), noncestr});
}

TEST_F(WeChatScanTicketTest, MissingMembersReadAsEmptyTexts) {
    WeChatScanTicket step(&bridge_);
    step.OnBeginRequestTicketHandler({{"name", "wechat"}});
    // Neither the app id nor the ticket is present here. Both enter the signature text as empty
    // values, and the step carries on instead of failing.
    http_->Respond(0, 200, "{}");
    ASSERT_EQ(bridge_.continued.size(), 1u);
    const auto data = platform::OrderedJson::parse(bridge_.continued[0]);
    EXPECT_EQ(data["appid"], "");
    EXPECT_EQ(data["signature"],
              WeChatScanTicket::Signature(WeChatScanTicket::SignatureText(
                  "", data["noncestr"].get<std::string>(), "", "1700000000")));
}

TEST_F(WeChatScanTicketTest, AFailedFetchHandsOverTheError) {
    WeChatScanTicket step(&bridge_);
    step.OnBeginRequestTicketHandler({{"name", "wechat"}, {"appid", "wx-app"}});
    http_->Respond(0, 500, R"({"code":500,"message":"down"})");
    ASSERT_EQ(bridge_.continued.size(), 1u);
    const auto data = platform::OrderedJson::parse(bridge_.continued[0]);
    std::vector<std::string> keys;
    for (const auto& item : data.items()) keys.push_back(item.key());
    // The error payload has none of the signing members, so the receiving side can tell it from a
    // success by its keys as well as by its code.
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "message"}));
    EXPECT_EQ(AccountLinesWith("获取微信票据失败 - ").size(), 1u);
}

TEST_F(WeChatScanTicketTest, AnUnknownChannelOnlyWarns) {
    struct Case {
        platform::Json data;
        std::string line;
    };
    // The name must match exactly: "WeChat" is refused although "wechat" works, and a missing name
    // is reported as <>.
    const std::vector<Case> cases = {
        {{{"name", "qq"}, {"appid", "x"}}, "未识别的渠道 <qq> ，无法请求票据"},
        {{{"name", "WeChat"}}, "未识别的渠道 <WeChat> ，无法请求票据"},
        {{{"appid", "x"}}, "未识别的渠道 <> ，无法请求票据"},
    };
    WeChatScanTicket step(&bridge_);
    for (const auto& c : cases) {
        step.OnBeginRequestTicketHandler(c.data);
        // Each case produces a different line, so every count is 1 even though one step serves all
        // of them.
        EXPECT_EQ(AccountLinesWith(c.line).size(), 1u) << c.line;
    }
    EXPECT_EQ(http_->Count(), 0u);
    EXPECT_TRUE(bridge_.continued.empty());
}

// The real bridge without the WeChat module: still fetched and signed, then
// one warning instead of the hand-over.
TEST_F(WeChatScanTicketTest, WithoutTheWeChatModuleTheHandOverWarns) {
    testsupport::RecordingAndroidSide android;
    android.Register(kAccountWrapperClass);
    AndroidBridge bridge;
    WeChatScanTicket step(&bridge);
    step.OnBeginRequestTicketHandler({{"name", "wechat"}, {"appid", "wx-app"}});
    http_->Respond(0, 200, R"({"ticket":"TICKET-SECRET-9"})");
    // This line shows that signing was finished before the bridge found the module missing; the
    // check happens at the hand-over, not at the start.
    EXPECT_EQ(AccountLinesWith("微信扫码票据签名完成").size(), 1u);
    EXPECT_EQ(AccountLinesWith("微信授权模块未集成，无法继续微信授权流程").size(), 1u);
    // The warning replaces the call: the Android side must not be asked to continue.
    for (const auto& call : android.Calls()) EXPECT_NE(call.method, "ContinueAuthorizeProcess");
    ExpectNoSecretsLogged({"TICKET-SECRET-9"});
}

}  // namespace
