// The Linux analytics library for real: the SQLite store, the upload
// worker against servers on 127.0.0.1, the start-up notice, the facade on
// top of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <thread>

#include "analytics/ZDBEvent.h"
#include "analytics/ZeltoDBAgent.h"
#include "analytics/ZeltoDBSDK.h"
#include "analytics/variant/Constants.h"
#include "devserver/DevServer.h"
#include "devserver/IngestBackend.h"
#include "host/android/CoreClasses.h"
#include "host/android/event_analyzer/EventAnalyzer.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LoopbackServer.h"
#include "tests/analytics/AnalyticsFixture.h"
#include "tests/support/PlayerFixture.h"

namespace {

using namespace Quorvel::Analytics;
using host::android::event_analyzer::CollectSignature;
using host::android::event_analyzer::EventAnalyzer;
using platform::OrderedJson;

constexpr const char* kKeyId = "AK_TEST";
// The leak test searches the logs, the requests and the store file for this text, so it has to be
// a string that cannot turn up there by chance.
constexpr const char* kSecret = "s3cr3t-value-never-logged";

// True once pred() holds, checking every 5 ms for up to 10 s of real time.
template <class F>
bool Eventually(F pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // pred is asked before the deadline is looked at, so a condition that already holds returns
    // without sleeping. It may be called many times and from the test's own thread, which lets
    // callers run a frame inside it. The deadline uses real time because the upload worker is a
    // real thread that the fixture's Clock() does not drive.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class LibraryTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        host::android::RegisterCoreClasses();
        host::android::event_analyzer::RegisterEventAnalyzer();
        // Success flag and message are joined into one string so a single vector comparison checks
        // outcome, text, number and order of the notices. For example, true with "success" is kept
        // as "true success".
        init_ = ZeltoDBSDK::OnInitCompleted().Add([this](bool ok, const std::string& m) {
            inits_.push_back((ok ? "true " : "false ") + m);
            initThread_ = std::this_thread::get_id();
        });
    }
    void TearDown() override {
        // The library is shut down before the fixture takes the Player away, so the worker is not
        // left running past it. Two tests have already called Shutdown by this point, so a second
        // call must do no harm.
        EventAnalyzer::Instance().Shutdown();
        PlayerFixture::TearDown();
    }
    EventAnalyzer& Lib() { return EventAnalyzer::Instance(); }
    // Can be called repeatedly in one test to point the library at another server or give it
    // another secret; rows already stored stay and go to the new end point. The channel and client
    // version set here are expected back in the stored records.
    void Init(const std::string& endPoint, const std::string& secret = kSecret) {
        ZeltoDBConfig config(kKeyId, secret, endPoint);
        config.SetChannel("CH");
        config.SetClientVersion("2.0");
        ZeltoDBSDK::Initialize(config);
    }
    // Reads the store through its own claim mechanism, in claim order. The limit of 1000 is above
    // the 901 rows that the fullest test leaves behind.
    std::vector<OrderedJson> Stored() {
        std::vector<OrderedJson> out;
        for (const auto& r : Lib().Store().Claim(1000)) {
            out.push_back(OrderedJson::parse(r.data));
            // Claiming marks a row as taken, so it is given back at once. Otherwise reading would
            // change UnclaimedCount and keep the row from a later upload.
            Lib().Store().Release({r.id});
        }
        return out;
    }
    // Runs frames until the start-up notice arrived.
    bool AwaitInit() {
        // The notice is delivered from a frame, so each poll has to run one; sleeping alone would
        // never see it arrive.
        return Eventually([&] {
            P().RunFrame(16);
            return !inits_.empty();
        });
    }

    std::vector<std::string> inits_;
    // Holds the thread of the latest notice only, since each new one overwrites it.
    std::thread::id initThread_;
    platform::Subscription init_;
};

// A fixed digest pins both the algorithm and the argument order: secret, key id, nonce, timestamp,
// body. The second check swaps nonce and timestamp and must give another result, which shows that
// their positions count.
TEST(CollectSignatureTest, KnownVector) {
    EXPECT_EQ(CollectSignature("test-secret", "AK_TEST", "123456", "1700000000000", R"({"messages":[]})"),
              "j4PsR/GJ9SUB02oDXleXnnNk88R/VYxNdnKc6tBOoDM=");
    EXPECT_NE(CollectSignature("test-secret", "AK_TEST", "1700000000000", "123456", R"({"messages":[]})"),
              "j4PsR/GJ9SUB02oDXleXnnNk88R/VYxNdnKc6tBOoDM=");
}

TEST_F(LibraryTest, TheNoticeArrivesOnTheMainThreadAtALaterFrame) {
    testsupport::LoopbackServer server;
    Init(server.BaseUrl());
    EXPECT_TRUE(inits_.empty());  // never inside Initialize
    ASSERT_TRUE(AwaitInit());
    EXPECT_EQ(inits_, (std::vector<std::string>{"true success"}));
    // The test body runs the frames, so its own thread is the main thread here.
    EXPECT_EQ(initThread_, std::this_thread::get_id());
    // A second initialize posts again; bad arguments give code 1.
    Init("http://ingest.example.com");
    // AwaitInit would return after one frame because inits_ already holds the first notice, so the
    // second one is awaited by count.
    ASSERT_TRUE(Eventually([&] {
        P().RunFrame(16);
        return inits_.size() == 2;
    }));
    // rfind with position 0 can match only at the beginning, which makes it a prefix test; the
    // detail that follows "bad arguments" is left open.
    EXPECT_EQ(inits_[1].rfind("false bad arguments", 0), 0u) << inits_[1];
}

// Plain http is accepted for the loopback address but refused for a named host, https needs a host
// after the scheme, and either half of the key pair being empty is refused whatever the end point.
TEST_F(LibraryTest, InitializeAnswersZeroOnlyForAPairAndAnAllowedEndPoint) {
    const struct {
        const char* id;
        const char* secret;
        const char* endPoint;
        int result;
    } cases[] = {{"AK", "SK", "https://ingest.example", 0},
                 {"AK", "SK", "http://127.0.0.1:9", 0},
                 {"", "SK", "https://ingest.example", -1},
                 {"AK", "", "https://ingest.example", -1},
                 {"AK", "SK", "http://ingest.example", -1},
                 {"AK", "SK", "https://", -1},
                 {"AK", "SK", "ftp://ingest.example", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endPoint);
        EXPECT_EQ(Lib().Initialize(c.id, c.secret, c.endPoint, 0), c.result);
    }
}

TEST_F(LibraryTest, RecordsAreStoredBeforeTheCallReturnsWithIdsPresetAndOrder) {
    // User and account ids are set before Initialize on purpose: they must still appear in records
    // reported afterwards.
    ZeltoDBSDK::SetUserId("u-1");
    ZeltoDBSDK::SetAccountId("a-1");
    // The .invalid top-level domain is reserved and never resolves, so no upload can succeed and
    // remove the rows before they are read.
    Init("https://ingest.invalid");
    // The nested object under "drop" must disappear from the stored properties, leaving {"n":1}.
    ZDBEvent::ReportEvent("level", R"({"n":1,"drop":{"x":1}})");
    ZDBEvent::ReportSetOnceDevice(R"({"first":true})");
    const auto records = Stored();
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> keys;
    // OrderedJson keeps insertion order, so collecting the keys checks the order in which they
    // were written as well as their presence.
    for (auto it = records[0].begin(); it != records[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "#event", "#log_id", "#time", "#device_id",
                                              "#user_id", "#account_id", "#channel", "#sdk_version",
                                              "preset", "properties"}));
    EXPECT_EQ(records[0]["type"], "Event");
    EXPECT_EQ(records[0]["#log_id"].get<std::string>().size(), 32u);
    // An exact match is possible because records are stamped from the fixture's clock instead of
    // real time.
    EXPECT_EQ(records[0]["#time"], Clock().UtcNowMs());
    EXPECT_EQ(records[0]["#user_id"], "u-1");
    EXPECT_EQ(records[0]["#account_id"], "a-1");
    EXPECT_EQ(records[0]["#channel"], "CH");
    EXPECT_EQ(records[0]["#sdk_version"], "0.9.28");
    EXPECT_EQ(records[0]["preset"].dump(), R"({"#app_type":"native","#client_version":"2.0"})");
    EXPECT_EQ(records[0]["properties"].dump(), R"({"n":1})");
    EXPECT_EQ(records[1]["type"], "DeviceMutation");
    EXPECT_EQ(records[1]["#operate"], "setOnce");
    // A mutation names its operation in "#operate" and carries no event name.
    EXPECT_FALSE(records[1].contains("#event"));
    // The device id is made once and kept.
    const auto id = ZeltoDBSDK::GetDeviceId();
    EXPECT_EQ(records[0]["#device_id"], id);
    // The generated id is also written to the store's key-value part, the copy that can outlive
    // the process.
    EXPECT_EQ(Lib().Store().GetValue("zelto_db_device_id_key"), id);
    // An id set by the game replaces the generated one for later reads.
    ZeltoDBAgent::SetDeviceId("game-dev");
    EXPECT_EQ(ZeltoDBSDK::GetDeviceId(), "game-dev");
}

TEST_F(LibraryTest, UnknownTypesAndTextThatIsNoObjectStoreNothing) {
    // Two unknown number pairs and one JSON text that is an array: three refusals, with one log
    // line for each.
    Lib().ReportCustom(3, 1, "{}");
    Lib().ReportCustom(1, 4, "{}");
    Lib().ReportEvent("e", "[1]");
    EXPECT_EQ(Lib().Store().Count(), 0);
    EXPECT_EQ(Logs().Matching("[ZeltoBridge]").size(), 3u);
}

TEST_F(LibraryTest, StatusAndSendTypeDecideWhatIsStoredAndSent) {
    testsupport::LoopbackServer server;
    server.Route("POST", "/v1/collect", testsupport::Reply(200, R"({"code":0})"));
    Init(server.BaseUrl());
    // StopCollect drops the event at the report call itself, so nothing reaches the store and
    // nothing can be sent later.
    ZeltoDBSDK::SetSDKStatus(ZeltoDBReportStatus::StopCollect);
    ZDBEvent::ReportEvent("dropped", "{}");
    EXPECT_EQ(Lib().Store().Count(), 0);
    ZeltoDBSDK::SetSDKStatus(ZeltoDBReportStatus::OnlyCollect);
    ZeltoDBSDK::SetSDKSendType(ZeltoDBReportType::Now);
    ZDBEvent::ReportEvent("kept", "{}");
    ZeltoDBSDK::Flush();
    // A minute is four times the 15 s interval used below, so a timed upload would be due as well
    // as the flush.
    Clock().Advance(60000);
    // The absence of a request cannot be polled for, so the worker gets a short stretch of real
    // time in which it could wrongly send one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.Requests().empty());  // nothing sent while only collecting
    EXPECT_EQ(Lib().Store().Count(), 1);
    ZeltoDBSDK::SetSDKStatus(ZeltoDBReportStatus::Default);
    ZDBEvent::ReportEvent("now", "{}");  // send type Now: sent after the store
    // Reaching zero means that "kept", held back while only collecting, went out as well as "now".
    ASSERT_TRUE(Eventually([&] { return Lib().Store().Count() == 0; }));
    ZeltoDBSDK::SetSDKSendType(ZeltoDBReportType::Delay);
    ZDBEvent::ReportEvent("later", "{}");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Lib().Store().Count(), 1);  // waits for the interval
    // No flush here: moving the fixture's clock by the 15 s interval is what makes the waiting
    // record due.
    Clock().Advance(15000);
    EXPECT_TRUE(Eventually([&] { return Lib().Store().Count() == 0; }));
}

TEST_F(LibraryTest, UploadsAreSignedBatchesOfTheLimit) {
    testsupport::LoopbackServer server;
    server.Route("POST", "/v1/collect", testsupport::Reply(200, R"({"code":0})"));
    Init(server.BaseUrl());
    // Five records with a limit of 2 make batches of 2, 2 and 1, so a single flush has to lead to
    // three requests.
    ZeltoDBSDK::SetReportLimit(2);
    for (int i = 0; i < 5; ++i) ZDBEvent::ReportEvent("e" + std::to_string(i), "{}");
    ZeltoDBSDK::Flush();
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 3; }));
    const auto first = server.Requests()[0];
    EXPECT_EQ(first.Header("Content-Type"), "application/json");
    EXPECT_EQ(first.Header("X-AccessKeyID"), kKeyId);
    EXPECT_EQ(first.Header("X-Timestamp"), std::to_string(Clock().UtcNowMs()));
    const auto nonce = first.Header("X-Nonce");
    EXPECT_EQ(nonce.size(), 6u);
    // The signature is recomputed over the body as it was received, so any change to the text
    // between signing and sending would show up.
    EXPECT_EQ(first.Header("X-Signature"),
              CollectSignature(kSecret, kKeyId, nonce, first.Header("X-Timestamp"), first.body));
    const auto body = OrderedJson::parse(first.body);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["#event"], "e0");
    // The third batch holds what remains: 5 - 2 - 2 = 1 record.
    EXPECT_EQ(OrderedJson::parse(server.Requests()[2].body)["messages"].size(), 1u);
    // The server notes a request before the worker has handled its answer, so the deletion of the
    // rows needs a wait of its own.
    EXPECT_TRUE(Eventually([&] { return Lib().Store().Count() == 0; }));
}

TEST_F(LibraryTest, NoUploadBeforeInitialize) {
    ZDBEvent::ReportEvent("early", "{}");
    ZeltoDBSDK::Flush();
    Clock().Advance(60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Neither the flush nor a minute on the clock may send anything without a key pair and an end
    // point, yet the record itself is stored.
    EXPECT_EQ(Lib().Store().Count(), 1);
    // A zero sum shows that no batch was even tried, neither accepted nor refused.
    EXPECT_EQ(Lib().Stats().sentBatches + Lib().Stats().refusedBatches, 0);
}

// Server errors, 401, 403, 408 and 429 keep the rows for another try, while 400 and 404 drop them.
// The 204 row also ends with an empty store, but because the batch was accepted; that is why the
// dropped counter is checked only from status 400 up.
TEST_F(LibraryTest, AnswersThatMaySucceedLaterKeepTheRowsOthersDropThem) {
    const struct {
        int status;
        bool kept;
    } cases[] = {{503, true}, {500, true}, {401, true}, {403, true}, {408, true},
                 {429, true}, {400, false}, {404, false}, {204, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        testsupport::LoopbackServer server;
        server.Route("POST", "/v1/collect", testsupport::Reply(c.status, "{}"));
        Init(server.BaseUrl());
        // The counters run on through all the cases, so each case compares against its own
        // snapshot.
        const auto before = Lib().Stats();
        ZDBEvent::ReportEvent("e", "{}");
        ZeltoDBSDK::Flush();
        // Whichever way the answer is taken, one of the three counters rises, so a larger sum
        // means that this batch has been dealt with.
        ASSERT_TRUE(Eventually([&] {
            const auto s = Lib().Stats();
            return s.sentBatches + s.refusedBatches + s.droppedRecords >
                   before.sentBatches + before.refusedBatches + before.droppedRecords;
        }));
        EXPECT_EQ(Lib().Store().Count(), c.kept ? 1 : 0);
        // Count includes claimed rows, so the second figure is what proves the row was released.
        // After a 503 both are 1; a row left claimed would give 1 and 0.
        EXPECT_EQ(Lib().Store().UnclaimedCount(), c.kept ? 1 : 0);
        if (c.status >= 400 && !c.kept) {
            EXPECT_EQ(Lib().Stats().droppedRecords, before.droppedRecords + 1);
        }
        // Leave the store empty for the next case.
        for (const auto& r : Lib().Store().Claim(100)) Lib().Store().Delete({r.id});
    }
}

TEST_F(LibraryTest, ARefusedPortAndATimeOutKeepTheRows) {
    // Nothing listens on this port, so the connection itself fails and no HTTP status exists to
    // decide by.
    Init("http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::UnusedPort()));
    ZDBEvent::ReportEvent("e", "{}");
    ZeltoDBSDK::Flush();
    ASSERT_TRUE(Eventually([&] { return Lib().Stats().refusedBatches == 1; }));
    EXPECT_EQ(Lib().Store().UnclaimedCount(), 1);

    testsupport::LoopbackServer slow;
    auto late = testsupport::Reply(200, "{}");
    // The answer takes 3000 ms against a timeout of 200 ms, so the client gives up long before it
    // comes.
    late.delay = std::chrono::milliseconds(3000);
    slow.Route("POST", "/v1/collect", late);
    Lib().SetConnectionTimeout(std::chrono::milliseconds(200));
    Init(slow.BaseUrl());
    // No new event is reported: the row that survived the refused connection is sent again here.
    ZeltoDBSDK::Flush();
    // The counter is cumulative, one for the refused port and one for the timeout.
    ASSERT_TRUE(Eventually([&] { return Lib().Stats().refusedBatches == 2; }));
    EXPECT_EQ(Lib().Store().UnclaimedCount(), 1);
}

TEST_F(LibraryTest, TheDevelopmentIngestAcceptsSignedBatchesAndRefusesAnotherPair) {
    devserver::DevServerOptions options;
    options.out = [](const std::string&) {};
    devserver::DevServer server(options);
    devserver::IngestBackend ingest(kKeyId, kSecret);
    ingest.Install(server);
    server.Start();
    // The key id matches but the secret does not, so the signature computed by the server differs
    // and the batch is refused.
    Init(server.BaseUrl(), "another-secret");
    ZDBEvent::ReportEvent("e", "{}");
    ZeltoDBSDK::Flush();
    ASSERT_TRUE(Eventually([&] { return Lib().Stats().refusedBatches == 1; }));
    EXPECT_EQ(ingest.Summary().refusals, 1);
    EXPECT_EQ(Lib().Store().UnclaimedCount(), 1);  // 401 keeps the rows
    // Initialising again with the right secret must be enough to deliver the same stored row,
    // without reporting it anew.
    Init(server.BaseUrl());
    ZeltoDBSDK::Flush();
    ASSERT_TRUE(Eventually([&] { return ingest.Summary().records == 1; }));
    EXPECT_EQ(ingest.Records()[0]["#event"], "e");
    // The refused attempt must not have been taken in, or the second delivery of the same row
    // would count as a duplicate.
    EXPECT_EQ(ingest.Summary().duplicates, 0);
    for (const auto& r : server.ApiRequests()) {
        if (r.path == "/v1/collect") {
            // The server's own request list shows the signature masked, although the real value
            // was needed to check the batch.
            EXPECT_EQ(r.Header("X-Signature"), "***");
        }
    }
}

TEST_F(LibraryTest, AFullStoreShedsTheOldestHundred) {
    // The last event pushes the store past 1000 rows and the oldest 100 go: 1001 - 100 = 901. That
    // removes e0 to e99, so e100 is the first one left. Initialize is never called, so no upload
    // can change the count.
    for (int i = 0; i < 1001; ++i) Lib().ReportEvent("e" + std::to_string(i), "{}");
    EXPECT_EQ(Lib().Store().Count(), 901);
    EXPECT_EQ(Lib().Stats().shedRecords, 100);
    EXPECT_EQ(Stored().front()["#event"], "e100");
    EXPECT_EQ(Logs().Matching("the oldest 100 records were dropped").size(), 1u);
}

TEST_F(LibraryTest, RecordsOlderThanFifteenDaysGoAtStartClaimedOnesComeBack) {
    // The first start's recovery must not see the clock jump below.
    ASSERT_TRUE(Eventually([&] { return Lib().Stats().startsRecovered == 1; }));
    Lib().ReportEvent("old", "{}");
    // Sixteen days are 1,382,400,000 ms, beyond the expiry of 1,296,000,000 ms (15 days). Only
    // "old" was stored before the jump, so only it is over age.
    Clock().SetUtcMs(Clock().UtcNowMs() + 16LL * 24 * 3600 * 1000);
    Lib().ReportEvent("fresh", "{}");
    Lib().ReportEvent("claimed", "{}");
    // All three rows are claimed and not released, the state that a run killed during an upload
    // leaves behind.
    auto claimed = Lib().Store().Claim(3);
    ASSERT_EQ(claimed.size(), 3u);
    host::android::event_analyzer::RegisterEventAnalyzer();  // a new start
    // Recovery does not finish inside the registration call, so its result is awaited. A claim
    // does not shield "old" from expiry, while the two younger rows are freed and keep their
    // order.
    EXPECT_TRUE(Eventually([&] { return Lib().Stats().expiredRecords == 1; }));
    std::vector<std::string> names;
    for (const auto& r : Stored()) names.push_back(r["#event"]);
    EXPECT_EQ(names, (std::vector<std::string>{"fresh", "claimed"}));
}

TEST_F(LibraryTest, TheStoreFileIsPrivateAndNothingHoldsTheSecret) {
    testsupport::LoopbackServer server;
    server.Route("POST", "/v1/collect", testsupport::Reply(200, "{}"));
    // Debug mode is on so that the log search below also covers whatever it prints.
    Lib().EnableDebug();
    Init(server.BaseUrl());
    ZDBEvent::ReportEvent("e", "{}");
    ZeltoDBSDK::Flush();
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1; }));
    ASSERT_TRUE(AwaitInit());
    struct stat st {};
    ASSERT_EQ(::stat(Lib().StoreFile().c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions: 0600 lets only the owner
    // read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& line : Logs().Texts()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    for (const auto& r : server.Requests()) {
        EXPECT_EQ(r.body.find(kSecret), std::string::npos);
        for (const auto& [name, value] : r.headers) EXPECT_EQ(value.find(kSecret), std::string::npos);
    }
    // The library is stopped first so the files are no longer being written while they are read.
    EventAnalyzer::Instance().Shutdown();
    // SQLite can hold recent pages in the write-ahead log before they reach the main file, so both
    // are searched. The log may be gone once the database is closed, hence the check that it
    // exists.
    for (const char* suffix : {"", "-wal"}) {
        const auto file = Lib().StoreFile().string() + suffix;
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(testsupport::ReadBytes(file).find(kSecret), std::string::npos) << file;
        }
    }
}

TEST_F(LibraryTest, QuitStopsTheWorkerDuringAnUploadAndTheRowsComeBack) {
    testsupport::LoopbackServer slow;
    auto late = testsupport::Reply(200, "{}");
    late.delay = std::chrono::milliseconds(30000);
    slow.Route("POST", "/v1/collect", late);
    Init(slow.BaseUrl());
    ZDBEvent::ReportEvent("e", "{}");
    ZeltoDBSDK::Flush();
    // Once the server has seen the request, the worker is waiting for an answer, the moment at
    // which Shutdown has to interrupt it.
    ASSERT_TRUE(Eventually([&] { return slow.Requests().size() == 1; }));
    // The upload is aborted, not awaited (the server would answer after 30 s).
    const auto start = std::chrono::steady_clock::now();
    EventAnalyzer::Instance().Shutdown();
    // The bound lies well below the 30 s delay, so passing it proves that the answer was not
    // waited for, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Lib().Store().Count(), 1);
}

}  // namespace

// --- kills --------------------------------------------------------------

namespace {

// Unlike LibraryTest it does not start the library in SetUp. The child process has to start its
// own, because threads of this process would not exist in it.
class KillTest : public testsupport::PlayerFixture {};

// The library in this process, on the fixture's Player.
void StartLibrary() {
    host::android::RegisterCoreClasses();
    host::android::event_analyzer::RegisterEventAnalyzer();
}

// Starts the library as the next run does, initialised against a server
// that takes everything, and gives the first record it received.
OrderedJson FirstRecordOfTheNextStart() {
    testsupport::LoopbackServer server;
    server.Route("POST", "/v1/collect", testsupport::Reply(200, "{}"));
    StartLibrary();
    ZeltoDBConfig config(kKeyId, kSecret, server.BaseUrl());
    ZeltoDBSDK::Initialize(config);
    // No event is reported here, so whatever arrives was left in the store by the killed run.
    ZeltoDBSDK::Flush();
    // If nothing arrives in time the caller gets a null value, and its comparison fails instead of
    // the test hanging.
    if (!Eventually([&] { return !server.Requests().empty(); }))
        return OrderedJson();
    return OrderedJson::parse(server.Requests()[0].body)["messages"][0];
}

TEST_F(KillTest, ARecordStoredBeforeAKillIsDeliveredAtTheNextStart) {
    const int code = testsupport::RunInChild([] {
        StartLibrary();
        // The child never calls Initialize: being stored must not depend on it. The next start
        // supplies the key pair and the end point.
        ZDBEvent::ReportEvent("before_kill", R"({"n":1})");
        ::raise(SIGKILL);  // right after the call returned
        // Reached only if the signal did not end the process; the exit code would then be 0 and
        // the check in the parent would fail.
        return 0;
    });
    // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
    ASSERT_EQ(code, 128 + SIGKILL);
    EXPECT_EQ(FirstRecordOfTheNextStart()["#event"], "before_kill");
    EventAnalyzer::Instance().Shutdown();
}

TEST_F(KillTest, AKillBetweenSendAndCommitResendsTheSameLogId) {
    // The child makes its own server (no thread of this process is copied
    // into it): one that never answers in time.
    const int code = testsupport::RunInChild([] {
        testsupport::LoopbackServer hanging;
        auto never = testsupport::Reply(200, "{}");
        // The delay far exceeds the wait for the request, so no answer can arrive and settle the
        // batch before the kill.
        never.delay = std::chrono::milliseconds(60000);
        hanging.Route("POST", "/v1/collect", never);
        const auto url = hanging.BaseUrl();
        StartLibrary();
        ZeltoDBConfig config(kKeyId, kSecret, url);
        ZeltoDBSDK::Initialize(config);
        ZDBEvent::ReportEvent("in_flight", "{}");
        ZeltoDBSDK::Flush();
        // Claimed by the upload that waits for its answer, not committed.
        Eventually([&] { return !hanging.Requests().empty(); });
        ::raise(SIGKILL);
        return 1;
    });
    ASSERT_EQ(code, 128 + SIGKILL);
    // The row is still there, claimed.
    std::string logId;
    {
        // A second store object on the same file looks at what the child left. It lives in its own
        // block so that it is closed before the library opens the file again.
        host::android::event_analyzer::EventStore probe;
        ASSERT_TRUE(probe.Open(P().DataFolder() / Constants::DATA_BASE_NAME, {}));
        EXPECT_EQ(probe.Count(), 1);
        // One row in total and none unclaimed: the upload had taken it and never settled it.
        EXPECT_EQ(probe.UnclaimedCount(), 0);
        // Recover frees the claimed row. Without it Claim(1) would come back empty and at(0) would
        // throw.
        ASSERT_TRUE(probe.Recover(0) == 0);
        // The row is claimed again here and left so, which means that the next start has to
        // recover it by itself before it can send it.
        logId = OrderedJson::parse(probe.Claim(1).at(0).data)["#log_id"];
    }
    // A resend must carry the same log id, since that is how a receiver can tell it from a new
    // record.
    EXPECT_EQ(FirstRecordOfTheNextStart()["#log_id"], logId);
    EventAnalyzer::Instance().Shutdown();
}

}  // namespace
