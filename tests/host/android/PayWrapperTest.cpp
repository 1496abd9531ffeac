/*
 * Drives the payment class through the bridge and checks its answers, its notifications and its
 * file of open purchases. Each test starts with a two-product catalogue on disk, registered
 * classes and a listener for notifications. Pay and Fetch make one call, run frames so that the
 * queued answer arrives, and return it; outcome and delay are set on the PayWrapper singleton and
 * reset after each test. A successful payment is recorded as open, survives a restart, is reported
 * after InitSdk and goes away once FinishOrderStatus gets its receipt.
 */
#include "host/android/PayWrapper4Engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "platform/android/AndroidBridge.h"
#include "platform/base/Json.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/RecordingCallBack.h"

namespace {

using host::android::kPayWrapper4Engine;
using host::android::PayOutcome;
using host::android::PayWrapper;
using platform::android::AndroidObject;
using testsupport::RecordingCallBack;

// Post is handled with one or two string arguments; the second form is stored as id=raw, so a test
// can match both parts in one string.
class NotificationListener : public platform::android::AndroidProxy {
public:
    NotificationListener() : AndroidProxy(platform::android::kEngineListenerInterface) {
        On("Post", [this](const std::string& id) { posts.push_back(id); });
        On("Post", [this](const std::string& id, const std::string& raw) { posts.push_back(id + "=" + raw); });
    }
    std::vector<std::string> posts;  // main thread
};

class PayWrapperTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        WriteCatalog(R"([{"id":"gem_60","name":"60 宝石","description":"a few","price":600,"currencyCode":"CNY"},
                         {"id":"gem_300","name":"300 宝石","description":"many","price":2800,"currencyCode":"CNY"}])");
        Register();
    }
    void TearDown() override {
        // A default outcome pays: the tests that set none and expect success depend on this reset.
        PayWrapper::Instance().SetOutcome({});
        PayWrapper::Instance().SetDelayMs(0);
        PlayerFixture::TearDown();
    }
    void Register() {
        host::android::RegisterCoreClasses();
        host::android::RegisterPaymentClasses();
        wrapper_ = std::make_unique<AndroidObject>(kPayWrapper4Engine);
        listener_ = std::make_shared<NotificationListener>();
        AndroidObject(host::android::kZeltoSdkWrapper4Engine).Call("SetupNotification", listener_);
    }
    // Register puts a fresh listener in place of the old one, so posts is empty after a restart
    // and holds just what the new run sends.
    void Restart() {
        RestartPlayer();
        Register();
    }
    void WriteCatalog(const std::string& text) {
        std::filesystem::create_directories(assetsDir_.Path() / "host");
        std::ofstream(assetsDir_.Path() / PayWrapper::kCatalogPath) << text;
    }
    // ExecutePayment's one answer, after the frame that drains it.
    RecordingCallBack::Call Pay(int type, const std::string& order) {
        auto callback = std::make_shared<RecordingCallBack>();
        const auto frame = P().FrameCount();
        wrapper_->Call("ExecutePayment", type, order, callback);
        EXPECT_EQ(callback->Count(), 0u) << "never inside the call";
        // One frame is enough for the answer; the two further ones would reveal a second answer.
        P().RunFrames(3);
        const auto calls = callback->Calls();
        EXPECT_EQ(calls.size(), 1u);
        // ASSERT_EQ cannot be used in a function that returns a value, so an empty list is handled
        // by hand before calls[0] is read.
        if (calls.empty())
            return {};
        EXPECT_TRUE(calls[0].onMainThread);
        EXPECT_EQ(calls[0].frame, frame + 1);
        return calls[0];
    }
    RecordingCallBack::Call Fetch(const std::string& ids) {
        auto callback = std::make_shared<RecordingCallBack>();
        wrapper_->Call("FetchProductList", ids, callback);
        P().RunFrames(2);
        const auto calls = callback->Calls();
        EXPECT_EQ(calls.size(), 1u) << ids;
        return calls.empty() ? RecordingCallBack::Call{} : calls[0];
    }
    std::filesystem::path PurchasesFile() const { return dataDir_.Path() / PayWrapper::kPurchasesFileName; }

    std::unique_ptr<AndroidObject> wrapper_;
    std::shared_ptr<NotificationListener> listener_;
};

constexpr const char* kOrder = R"({"ret_code":0,"order_id":"o-1","simulate_enable":false,"product_id":"gem_60"})";

TEST_F(PayWrapperTest, OutcomesOfAPaymentByTheSetting) {
    struct Case {
        const char* outcome;
        int type;
        bool success;
        int code;
        const char* message;
    };
    // In the first three rows the type is accepted and the outcome decides: fail:6001 gives its
    // code with the stock message, while fail:-7:网络断开 brings its own. The last two rows set
    // success, yet types 5 and 99999 are refused with -1, so an unsupported type wins over the
    // outcome.
    const Case cases[] = {
        {"cancel", 3, false, -2003, "用户取消支付"},
        {"fail:6001", 4, false, 6001, "支付失败"},
        {"fail:-7:网络断开", 2, false, -7, "网络断开"},
        {"success", 5, false, -1, "不支持的支付方式"},
        {"success", 99999, false, -1, "不支持的支付方式"},
    };
    for (const auto& c : cases) {
        PayWrapper::Instance().SetOutcome(*PayOutcome::Parse(c.outcome));
        const auto answer = Pay(c.type, kOrder);
        EXPECT_EQ(answer.success, c.success) << c.outcome;
        EXPECT_EQ(answer.code, c.code) << c.outcome;
        EXPECT_EQ(answer.message, c.message) << c.outcome;
    }
    EXPECT_TRUE(PayWrapper::Instance().OpenPurchases().empty()) << "nothing was paid";
}

TEST_F(PayWrapperTest, APaidPurchaseStaysOpenAcrossARestartUntilFinished) {
    const auto answer = Pay(3, kOrder);
    ASSERT_TRUE(answer.success);
    const auto details = platform::OrderedJson::parse(answer.json);
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details.begin().key(), "receipt");
    EXPECT_EQ(details["product_id"], "gem_60");
    const std::string receipt = details["receipt"].get<std::string>();
    const std::string tx = details["tx_id"].get<std::string>();
    EXPECT_FALSE(receipt.empty());
    EXPECT_NE(receipt, tx);

    struct stat st {};
    ASSERT_EQ(::stat(PurchasesFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Receipts are kept out of the log, so every captured line is searched for this one.
    for (const auto& line : Logs().Texts()) EXPECT_EQ(line.find(receipt), std::string::npos) << line;

    Restart();
    wrapper_->Call("InitSdk");
    EXPECT_TRUE(listener_->posts.empty()) << "posted, not given inside the call";
    P().RunFrame(16);
    ASSERT_EQ(listener_->posts.size(), 1u);
    const std::string prefix = "com.zelto.iap.miss.receipt=";
    // rfind from position 0 can match only at the start, so this is a prefix test; the JSON begins
    // right after it.
    ASSERT_EQ(listener_->posts[0].rfind(prefix, 0), 0u);
    const auto missed = platform::OrderedJson::parse(listener_->posts[0].substr(prefix.size()));
    ASSERT_EQ(missed.size(), 1u);
    // OrderedJson keeps insertion order, so comparing the dumps checks the order of the four keys
    // as well as their values.
    EXPECT_EQ(missed[0].dump(), platform::OrderedJson({{"order_id", "o-1"},
                                                       {"product_id", "gem_60"},
                                                       {"tx_id", tx},
                                                       {"receipt", receipt}})
                                    .dump());

    // A receipt that matches no record removes nothing.
    wrapper_->Call("FinishOrderStatus", std::string("another receipt"));
    EXPECT_EQ(PayWrapper::Instance().OpenPurchases().size(), 1u);
    wrapper_->Call("FinishOrderStatus", receipt);
    EXPECT_TRUE(PayWrapper::Instance().OpenPurchases().empty());
    Restart();
    wrapper_->Call("InitSdk");
    P().RunFrames(2);
    EXPECT_TRUE(listener_->posts.empty()) << "nothing open: no notification";
}

TEST_F(PayWrapperTest, AHangingPaymentNeverAnswers) {
    PayWrapper::Instance().SetOutcome(*PayOutcome::Parse("hang"));
    auto callback = std::make_shared<RecordingCallBack>();
    wrapper_->Call("ExecutePayment", 2, std::string(kOrder), callback);
    // Twenty frames of 1000 ms add up to 20 s, to tell a hang from an answer that is merely late.
    for (int i = 0; i < 20; ++i) P().RunFrame(1000);
    EXPECT_EQ(callback->Count(), 0u);
}

TEST_F(PayWrapperTest, ADelayHoldsTheAnswerForThatMuchRealTime) {
    PayWrapper::Instance().SetDelayMs(500);
    auto callback = std::make_shared<RecordingCallBack>();
    wrapper_->Call("FetchProductList", std::string(R"(["gem_60"])"), callback);
    // The frames add up to 416 ms before the first check and to 532 ms before the second, on
    // either side of the 500 ms delay. The last short frame leaves room for an answer that is
    // queued when the time runs out and delivered one frame later.
    P().RunFrame(16);
    P().RunFrame(400);
    EXPECT_EQ(callback->Count(), 0u);
    P().RunFrame(100);
    P().RunFrame(16);
    EXPECT_EQ(callback->Count(), 1u);
}

TEST_F(PayWrapperTest, ProductsOfTheCatalogueInRequestOrder) {
    struct Case {
        const char* ids;
        bool success;
        const char* answerIds;  // the ids answered, joined
    };
    // The first row asks in the reverse of the file's order and gets the request's order back,
    // with the unknown id dropped. A request that matches nothing, or is empty, still succeeds
    // with an empty list. One that is not an array of strings fails as a whole, even if it
    // contains a valid id.
    const Case cases[] = {
        {R"(["gem_300","nope","gem_60"])", true, "gem_300,gem_60"},
        {R"(["nope"])", true, ""},
        {R"([])", true, ""},
        {R"({"id":"gem_60"})", false, ""},
        {R"(["gem_60",7])", false, ""},
        {"not json", false, ""},
    };
    for (const auto& c : cases) {
        const auto answer = Fetch(c.ids);
        EXPECT_EQ(answer.success, c.success) << c.ids;
        if (!c.success) {
            EXPECT_EQ(answer.code, -1) << c.ids;
            continue;
        }
        std::string ids;
        for (const auto& record : platform::OrderedJson::parse(answer.json))
            ids += (ids.empty() ? "" : ",") + record["id"].get<std::string>();
        EXPECT_EQ(ids, c.answerIds) << c.ids;
    }
    const auto first = platform::OrderedJson::parse(Fetch(R"(["gem_60"])").json)[0];
    EXPECT_EQ(first["price"], 600);
    EXPECT_EQ(first["currencyCode"], "CNY");
}

TEST_F(PayWrapperTest, AnUnreadableCatalogueFailsTheFetch) {
    // Written after the classes are registered, and the fetch still has to fail: registration does
    // not fix the catalogue's contents.
    WriteCatalog("{broken");
    const auto answer = Fetch(R"(["gem_60"])");
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.code, -1);
}

TEST_F(PayWrapperTest, OnlyGoogleAlipayAndWeChatAreThere) {
    // The list includes both neighbours of the accepted range 2 to 4, so a shifted bound would
    // show.
    for (int type : {0, 1, 2, 3, 4, 5, 99999})
        EXPECT_EQ(wrapper_->Call<bool>("HasPayment", type), type >= 2 && type <= 4) << type;
}

TEST_F(PayWrapperTest, OutcomeTexts) {
    struct Case {
        const char* text;
        bool valid;
        PayOutcome::Kind kind;
        int code;
        const char* message;
    };
    // A failure needs a code that fits an int: an empty one, a letter and 99999999999 are refused.
    // Only the first colon after the code separates it from the message, so fail:-2:a:b gives -2
    // and a:b. Without a message the stock text is used.
    const Case cases[] = {
        {"success", true, PayOutcome::Kind::Success, 0, ""},
        {"cancel", true, PayOutcome::Kind::Cancel, 0, ""},
        {"hang", true, PayOutcome::Kind::Hang, 0, ""},
        {"fail:6001", true, PayOutcome::Kind::Fail, 6001, "支付失败"},
        {"fail:6001:用户中途取消", true, PayOutcome::Kind::Fail, 6001, "用户中途取消"},
        {"fail:-2:a:b", true, PayOutcome::Kind::Fail, -2, "a:b"},
        {"fail:", false, {}, 0, ""},
        {"fail:x", false, {}, 0, ""},
        {"fail:99999999999", false, {}, 0, ""},
        {"ok", false, {}, 0, ""},
        {"", false, {}, 0, ""},
    };
    for (const auto& c : cases) {
        const auto parsed = PayOutcome::Parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        // A refused text has no value to look into; the kind, code and message columns of its row
        // are fillers.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind, c.kind) << c.text;
        EXPECT_EQ(parsed->code, c.code) << c.text;
        EXPECT_EQ(parsed->message, c.message) << c.text;
    }
}

TEST_F(PayWrapperTest, AnUnreadablePurchasesFileIsKeptAside) {
    // The broken file counts as no open purchases and is kept under the added suffix .corrupt, so
    // the next payment can still be recorded in a readable list.
    std::ofstream(PurchasesFile()) << "[{broken";
    EXPECT_TRUE(PayWrapper::Instance().OpenPurchases().empty());
    EXPECT_TRUE(std::filesystem::exists(PurchasesFile().string() + ".corrupt"));
    ASSERT_TRUE(Pay(2, kOrder).success);
    EXPECT_EQ(PayWrapper::Instance().OpenPurchases().size(), 1u);
}

}  // namespace
