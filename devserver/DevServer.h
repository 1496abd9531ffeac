#pragma once
// The local development backend: serves a content folder under the package
// path, takes launch reports and answers the SDK gateway's routes. Bound to
// 127.0.0.1 only; runs on its own threads. Used by the quorvel_devserver
// executable and by tests as a fake server.
//
// SDK gateway routes are added with AddRoute (init_info is one): every
// request to them is recorded (ApiRequests) and printed, masked with the
// project's SecretMasking (secret query values, headers and body members become
// "***"; "Authorization" keeps only its length, "[masked, N characters]").
// The control route "POST /devserver/fail?kind=<kind>&count=<n>" makes the
// next n requests of a kind fail (SetFailFirst), so a running scenario can
// inject a failure; kinds as in ToString.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

#include "devserver/AccountStore.h"

namespace devserver {

// Request kinds that can be told to fail.
enum class RequestKind {
    Version, Manifest, Bundle, Report, InitInfo, PayConfig, PayOrder, PayVerify, Collect, ABTest,
    PerfUpload
};
// "version", "manifest", "bundle", "report", "init_info", "pay_config",
// "pay_order" (the order creations), "pay_verify" (the verifications, simulated status),
// "collect" (analytics ingest, answered 503), "abtest", "perf_upload" (the
// analyzer's report uploads)
const char* ToString(RequestKind kind);
// The kind named by ToString's text.
std::optional<RequestKind> RequestKindFromString(std::string_view name);

// What the SDK gateway's GET /v2/app/init_info answers by default.
inline constexpr const char* kDefaultAppServerConfig =
    R"({"nppa_enable":false,"provide_user_info_enable":true,)"
    R"("app_auth_item":[{"category":1,"enable":true,"minigame_union_enable":false},)"
    R"({"category":2,"enable":true,"minigame_union_enable":false}],)"
    R"("app_pay_item":[{"category":1,"enable":true}]})";

struct DevServerOptions {
    std::filesystem::path contentFolder;
    int port = 0;  // 0: any free port
    // Package path up to the platform folder, then the two last folders.
    std::string packagePath = "/Thornlark_App/CHANNEL_OFFICIAL/9/Android/";
    std::string assetsFolderName = "StreamingAssets";
    std::string assetSystemFolderName = "yoo";
    // The first N requests of a kind answer 500 (see SetFailFirst).
    std::map<RequestKind, int> failFirst;
    // A launch report is answered this long after it arrived (a slow server).
    std::chrono::milliseconds reportDelay{0};
    // The body of GET /v2/app/init_info (a JSON AppServerConfig).
    std::string appServerConfig = kDefaultAppServerConfig;
    // The analyzer's switch reply GET /1.0/report/get_config: "feature" (the
    // switch ids to close, "-1" orders the analyzer off), "device_level",
    // and "time" (the backend's clock, Unix seconds).
    std::string perfSwitches;
    int perfDeviceLevel = 2;
    // An idle kept-alive connection is closed after this long; stopping the
    // server waits for open ones (tests whose client keeps connections use 1).
    int keepAliveSeconds = 5;
    // The player services' routes: the agreement version (GET
    // /v1/app/new_agreement; mode "ok", "fail" (500) or "hang" (answers
    // after 40 s)), the announcement list (GET /v1/app_announcement/list;
    // "list": two announcements, "no-list", "broken-list") and the
    // stop-service notice (GET /v1/app_maintenance_announcement; "notice",
    // "empty" (no body), "empty-id").
    int agreementVersion = 1;
    std::string agreementMode = "ok";
    std::string announcementsMode = "list";
    std::string maintenanceMode = "notice";
    // The account routes: the demo accounts made at start (e-mail and phone
    // with one password; an empty text makes none), the one valid
    // verification code, the limit status of every account made at start,
    // and how many access tokens issued first are expired from the start.
    std::string demoEmail = "demo@quorvel.dev";
    std::string demoPhone = "13800000000";
    std::string demoPassword = "quorvel-demo";
    std::string verificationCode = "246810";
    int limitCode = 1;
    int expireFirstTokens = 0;
    // The identity routes: a minor's play time after a fill, and how many
    // queries the next fills stay pending (2) for (0: verified at once).
    std::int64_t minorRemainTime = 70;
    int identityPendingQueries = 0;
    // Receives one line per event (served file, report); stdout when empty.
    std::function<void(const std::string&)> out;
};

// One launch event as received (an item of a batch counts as one).
struct ReceivedReport {
    std::string env;
    bool batch = false;
    std::string type;
    std::string stage;
    std::string code;
    std::string message;
    std::string json;  // the event's JSON text
};

// One request to the SDK gateway's routes, as received, secrets masked.
struct ReceivedApiRequest {
    std::string method;
    std::string path;
    std::string query;  // text after "?", secret values masked
    std::vector<std::pair<std::string, std::string>> headers;  // secret values masked
    std::string body;                                           // secret members masked
    std::string Header(const std::string& name) const;  // case-insensitive; "" when missing
};

// The record of one request as the backend keeps and prints it.
ReceivedApiRequest MaskedRecord(const httplib::Request& req);

class DevServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit DevServer(DevServerOptions options);
    ~DevServer();  // stops and joins
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 and starts serving; throws std::runtime_error when the
    // port cannot be bound.
    void Start();
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    // Full URL of the served content folder, ending in "/".
    std::string ContentUrl() const;
    // The served path prefix, "<packagePath><assets>/<asset system>/".
    std::string ContentPath() const;

    // Adds an SDK gateway route before Start(); `pattern` is a regex on the
    // path. Routes are matched in the order added. Each request is recorded
    // and printed ("<METHOD> <path>[?query] [Authorization ...] [body ...]
    // -> <status>[ (note)]"); the handler may answer an injected failure
    // with AnswerInjectedFailure.
    void AddRoute(const std::string& method, const std::string& pattern, Handler handler);
    // The same, but the body is neither recorded nor printed (only its size).
    void AddRouteWithoutBody(const std::string& method, const std::string& pattern, Handler handler);
    // For a route's handler: counts the request of `kind`; when it must fail
    // answers 500 {"code":500,"message":"injected failure"} and returns true.
    bool AnswerInjectedFailure(RequestKind kind, httplib::Response& res);

    // One line of the backend's output (any thread).
    void Note(const std::string& line) { Print(line); }

    // Any thread.
    std::vector<ReceivedReport> Reports() const;
    std::vector<ReceivedApiRequest> ApiRequests() const;
    int RequestCount(RequestKind kind) const;
    // From now on the next `count` requests of the kind answer 500; the
    // kind's request count starts again from 0.
    void SetFailFirst(RequestKind kind, int count);

    // The account model of the account routes (any thread).
    AccountStore& Accounts() { return accounts_; }
    // The next `count` guest logins answer 32005 (the guest id is invalid).
    void FailNextGuestLogins(int count) { guestFailures_ = count; }
    // The valid verification code of the code login, signup and reset.
    void SetVerificationCode(std::string code);
    // What "/native/verify_limits" answers for the user ("ret_code",
    // "ret_message"); false for an unknown user.
    bool SetLimitStatus(const std::string& userId, int retCode, std::string retMessage = "");
    // The next `count` access tokens issued are expired from the start.
    void ExpireNextAccessTokens(int count) { accounts_.ExpireNextAccessTokens(count); }
    // The heartbeats received from the user's sessions (any thread).
    int HeartbeatCount(const std::string& userId) const;
    // What GET /v1/app/account_agreement_info answers (an
    // AccountAgreementModel: login_version, used_url, secret_url, child_url).
    void SetAgreementInfo(platform::OrderedJson info);
    // The payment routes' "simulate_enable" (default true), for everyone or
    // one user id, and the simulated order's "pay_status" (default 2).
    void SetPaySimulate(bool enable);
    void SetPaySimulateFor(const std::string& userId, bool enable);
    void SetPayStatus(int payStatus);
    // The identity routes' settings (see DevServerOptions).
    void SetMinorRemainTime(std::int64_t seconds);
    void SetIdentityPendingQueries(int queries);
    // POST /v1/pay/create_order answers 400 40021 (the spending limit) while
    // set (the client raises the alert only on the mainland target).
    void SetPayLimit(bool limited) { payLimit_ = limited; }
    // Injected init_info failures answer 400 with this code (0: 500).
    void SetInitInfoFailCode(int code) { initInfoFailCode_ = code; }
    // The orders POST /v1/pay/create_order made and whether a receipt
    // confirmed each (any thread).
    struct MadeOrder {
        std::string userId;
        std::string productId;
        int payCategory = 0;
        int verifications = 0;
    };
    std::map<std::string, MadeOrder> MadeOrders() const;
    // The made orders and the order counter kept in a file between runs
    // (written atomically; a missing or unreadable file is no state: false).
    void SavePayState(const std::string& path) const;
    bool LoadPayState(const std::string& path);

private:
    // A route that is not recorded as an API request (content, reports, control).
    void AddPlainRoute(const std::string& method, const std::string& pattern, Handler handler);
    void AddDefaultRoutes();
    void TakeControl(const httplib::Request& req, httplib::Response& res);
    void ServeContent(const httplib::Request& req, httplib::Response& res,
                      const std::string& fileName);
    void TakeReport(const httplib::Request& req, httplib::Response& res, const std::string& env,
                    bool batch);
    void ServeInitInfo(const httplib::Request& req, httplib::Response& res);
    void ServePerfConfig(const httplib::Request& req, httplib::Response& res);
    // The account gateway's routes (devserver/AccountRoutes.cpp).
    void AddAccountRoutes();
    // Profile, codes, binding, deletion and heartbeat (devserver/AccountRoutes.cpp).
    void AddAccountOperationRoutes();
    // The user of the request's bearer token, or nothing.
    std::optional<std::string> BearerUser(const httplib::Request& req) const;
    void AddDemoAccounts();
    bool CodeValid(const std::optional<std::string>& code) const;
    // The privacy, announcement and help-page routes (devserver/PlayerServicesRoutes.cpp).
    void AddPlayerServicesRoutes();
    // The payment gateway's routes (devserver/PaymentRoutes.cpp).
    void AddPaymentRoutes();
    // The real-name routes (devserver/ComplianceRoutes.cpp).
    void AddComplianceRoutes();
    void AddRecordedRoute(const std::string& method, const std::string& pattern, Handler handler, bool body);
    bool PaySimulateFor(const std::string& userId) const;
    // The note printed after the route's status (the route's thread).
    static void NoteRoute(std::string note);
    // Counts the request; true when it must fail.
    bool CountAndCheckFailure(RequestKind kind);
    void Print(const std::string& line);

    DevServerOptions options_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};  // set by the server thread
    int port_ = 0;

    std::mutex printMutex_;     // one printed line at a time (server threads)
    mutable std::mutex mutex_;  // guards the fields below (server threads, caller)
    std::vector<ReceivedReport> reports_;
    std::vector<ReceivedApiRequest> apiRequests_;
    std::map<RequestKind, int> counts_;
    std::map<RequestKind, int> failFirst_;
    AccountStore accounts_;
    std::atomic<int> guestFailures_{0};
    platform::OrderedJson agreementInfo_;  // guarded by mutex_
    std::string verificationCode_;         // guarded by mutex_
    std::map<std::string, int> heartbeats_;  // by user id; guarded by mutex_
    std::atomic<bool> paySimulate_{true};
    std::map<std::string, bool> paySimulateByUser_;  // guarded by mutex_
    std::map<std::string, int> identityPending_;     // user -> queries left pending; guarded by mutex_
    std::int64_t minorRemainTime_ = 70;              // guarded by mutex_
    int identityPendingQueries_ = 0;                 // guarded by mutex_
    std::atomic<int> payStatus_{2};
    std::atomic<int> orderCount_{0};
    std::atomic<bool> payLimit_{false};
    std::atomic<int> initInfoFailCode_{0};
    std::map<std::string, MadeOrder> madeOrders_;  // guarded by mutex_
};

}  // namespace devserver
