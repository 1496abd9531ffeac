/*
 * A local HTTP server that plays the backend: it serves content files, takes error reports and
 * answers the API routes, all on 127.0.0.1. The constructor registers the routes, Start() binds
 * and runs the accept loop on its own thread, and Stop() ends and joins it. API requests pass
 * through a wrapper that masks and records them, runs the handler and prints one line with the
 * outcome. Handlers run on server threads, so the counters, records and reports share mutex_,
 * while printing has a lock of its own. Failures can be injected per request kind, from the
 * options or at run time.
 */
#include "devserver/DevServer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/assets/PackageManifest.h"
#include "platform/base/Json.h"
#include "platform/base/SecretMasking.h"
#include "platform/base/Text.h"

namespace devserver {

namespace {

// Puts a backslash before each regex character, as "$&" stands for the matched text: "/a.b/"
// becomes "/a\.b/". Unescaped, the dot in a configured path would match other characters too.
std::string RegexEscape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Goes by the ending alone; a name with neither ending counts as a bundle, whether or not such a
// file exists.
RequestKind KindOfContentFile(const std::string& fileName) {
    if (fileName.ends_with(".version"))
        return RequestKind::Version;
    if (fileName.ends_with(".json"))
        return RequestKind::Manifest;
    return RequestKind::Bundle;
}

using platform::SecretMasking;

// What a route's handler adds to the printed line of its request (the
// handler runs on the thread that prints it).
thread_local std::string tRouteNote;

// Limits the printed line only; the record kept for ApiRequests() holds the whole masked body.
constexpr std::size_t kPrintedBodyLimit = 300;

// RequestKindFromString searches this list, so a new kind must be added here as well as to
// ToString, or the control route refuses its name.
const RequestKind kAllKinds[] = {RequestKind::Version,   RequestKind::Manifest,
                                 RequestKind::Bundle,    RequestKind::Report,
                                 RequestKind::InitInfo,  RequestKind::PayConfig,
                                 RequestKind::PayOrder,  RequestKind::PayVerify,
                                 RequestKind::Collect,   RequestKind::ABTest,
                                 RequestKind::PerfUpload};

// httplib stores the connection's addresses among the request headers. The client did not send
// them, so they stay out of the record.
bool IsConnectionHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

// Keeps just enough to tell an empty value from a full one: "Bearer abc" becomes "[masked, 10
// characters]".
std::string LengthOnly(const std::string& value) {
    return "[masked, " + std::to_string(platform::Utf16Length(value)) + " characters]";
}

// The printed form of a recorded request, without its outcome.
std::string Describe(const ReceivedApiRequest& r) {
    // Expects a record from MaskedRecord, since the query, header and body go into the line as
    // they are.
    std::string line = r.method + " " + r.path;
    if (!r.query.empty())
        line += "?" + r.query;
    if (const std::string auth = r.Header("Authorization"); !auth.empty())
        line += " Authorization " + auth;
    if (!r.body.empty()) {
        line += " body " + (r.body.size() > kPrintedBodyLimit
                                ? platform::Utf16Truncate(r.body, kPrintedBodyLimit) + "..."
                                : r.body);
    }
    return line;
}

// A missing member and one that is no string both give "", so a numeric "code" reads as empty
// here; the report's full JSON still has it.
std::string TextMember(const platform::Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// These names are also what the control route accepts as "kind", so changing one changes that
// route's input.
const char* ToString(RequestKind kind) {
    switch (kind) {
        case RequestKind::Version:
            return "version";
        case RequestKind::Manifest:
            return "manifest";
        case RequestKind::Bundle:
            return "bundle";
        case RequestKind::Report:
            return "report";
        case RequestKind::InitInfo:
            return "init_info";
        case RequestKind::PayConfig:
            return "pay_config";
        case RequestKind::PayOrder:
            return "pay_order";
        case RequestKind::PayVerify:
            return "pay_verify";
        case RequestKind::Collect:
            return "collect";
        case RequestKind::ABTest:
            return "abtest";
        case RequestKind::PerfUpload:
            return "perf_upload";
    }
    return "unknown";
}

std::optional<RequestKind> RequestKindFromString(std::string_view name) {
    for (RequestKind kind : kAllKinds) {
        if (name == ToString(kind))
            return kind;
    }
    return std::nullopt;
}

ReceivedApiRequest MaskedRecord(const httplib::Request& req) {
    ReceivedApiRequest r{req.method, req.path, {}, {}, {}};
    // The query is taken from the raw target, because `path` does not carry it. The leading "?"
    // goes through the masking and is then cut off; Describe puts it back.
    if (const std::size_t q = req.target.find('?'); q != std::string::npos)
        r.query = SecretMasking::MaskUrlQuery(req.target.substr(q)).substr(1);
    for (const auto& [name, value] : req.headers) {
        if (IsConnectionHeader(name))
            continue;
        // Handled before the general secret check so that the record still shows how long the
        // credential was.
        if (platform::EqualsIgnoreCaseAscii(name, "Authorization")) {
            r.headers.emplace_back(name, LengthOnly(value));
        } else {
            r.headers.emplace_back(name, SecretMasking::IsSecretMember(name, true)
                                             ? std::string(SecretMasking::kMask)
                                             : value);
        }
    }
    if (!req.body.empty())
        r.body = SecretMasking::MaskJsonText(req.body);
    return r;
}

// The members are initialized from options_, not from the parameter, which has been moved from by
// then.
DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)),
      failFirst_(options_.failFirst),
      verificationCode_(options_.verificationCode) {
    AddDemoAccounts();
    accounts_.ExpireNextAccessTokens(options_.expireFirstTokens);
    // No SO_REUSEPORT (the library's default): a second server on a taken
    // port must fail instead of sharing it.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server_.set_keep_alive_timeout(options_.keepAliveSeconds);
    // An answer is written in two parts (head, body): without this, a client
    // that keeps its connection waits for a delayed acknowledgement between them.
    server_.set_tcp_nodelay(true);
    AddDefaultRoutes();
}

// The accept loop's thread uses this object, and destroying a std::thread that is still joinable
// ends the program, so it is joined first.
DevServer::~DevServer() {
    Stop();
}

void DevServer::Start() {
    if (thread_.joinable())
        throw std::logic_error("DevServer already started");
    // Port 0 lets the system pick a free port, which BaseUrl() then reports. A fixed port that is
    // taken gives -1 and ends in the exception below.
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        port_ = 0;
        throw std::runtime_error("Cannot bind 127.0.0.1:" + std::to_string(options_.port));
    }
    // The socket already listens: early connections wait for the accept loop.
    listenEnded_ = false;
    // listenEnded_ is set when the loop returns, so the wait below also ends if listening fails at
    // once and is_running() never becomes true.
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        listenEnded_ = true;
    });
    // Stop() only ends a loop that runs, so wait until it does.
    while (!server_.is_running() && !listenEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// May be called before Start() or a second time: there is then no joinable thread, and the join is
// skipped.
void DevServer::Stop() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

// Useful only after Start(), since with port 0 the number is known only once the socket is bound.
std::string DevServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// No slash is put between packagePath and assetsFolderName, so packagePath has to bring its own.
// The same text builds the route and ContentUrl(), which keeps the two in step.
std::string DevServer::ContentPath() const {
    return options_.packagePath + options_.assetsFolderName + "/" + options_.assetSystemFolderName +
           "/";
}

std::string DevServer::ContentUrl() const {
    return BaseUrl() + ContentPath();
}

void DevServer::AddRoute(const std::string& method, const std::string& pattern, Handler handler) {
    AddRecordedRoute(method, pattern, std::move(handler), true);
}

void DevServer::AddRouteWithoutBody(const std::string& method, const std::string& pattern, Handler handler) {
    AddRecordedRoute(method, pattern, std::move(handler), false);
}

// The request is recorded before its handler runs, so one that the handler refuses is in
// ApiRequests() too. With `body` false, only the body's size is kept.
void DevServer::AddRecordedRoute(const std::string& method, const std::string& pattern, Handler handler,
                                 bool body) {
    AddPlainRoute(method, pattern,
                  [this, body, handler = std::move(handler)](const httplib::Request& req,
                                                             httplib::Response& res) {
                      ReceivedApiRequest record = MaskedRecord(req);
                      if (!body && !record.body.empty())
                          record.body = "[not recorded, " + std::to_string(req.body.size()) + " bytes]";
                      // Built before the record is moved into the list, as it reads the record's
                      // fields.
                      const std::string line = Describe(record);
                      {
                          // Released before the handler runs, because handlers lock mutex_
                          // themselves, for instance in CountAndCheckFailure.
                          std::lock_guard lock(mutex_);
                          apiRequests_.push_back(std::move(record));
                      }
                      // A server thread handles many requests, so a note left by the previous one
                      // must go first.
                      tRouteNote.clear();
                      handler(req, res);
                      // httplib leaves the status at -1 until it is set and then sends 200, so a
                      // handler that only sets content is printed as 200.
                      const int status = res.status == -1 ? 200 : res.status;
                      Print(line + " -> " + std::to_string(status) +
                            (tRouteNote.empty() ? "" : " (" + tRouteNote + ")"));
                  });
}

// Each call counts one request, even when it returns false, so a handler calls it once. On true
// the answer is complete and the handler must return.
bool DevServer::AnswerInjectedFailure(RequestKind kind, httplib::Response& res) {
    if (!CountAndCheckFailure(kind))
        return false;
    res.status = 500;
    res.set_content(R"({"code":500,"message":"injected failure"})", "application/json");
    tRouteNote = std::string("injected ") + ToString(kind) + " failure";
    return true;
}

// The pattern is a regular expression that has to match the whole path; its groups reach the
// handler as req.matches.
void DevServer::AddPlainRoute(const std::string& method, const std::string& pattern,
                              Handler handler) {
    if (method == "GET") {
        server_.Get(pattern, std::move(handler));
    } else if (method == "POST") {
        server_.Post(pattern, std::move(handler));
    } else if (method == "PUT") {
        server_.Put(pattern, std::move(handler));
    } else if (method == "DELETE") {
        server_.Delete(pattern, std::move(handler));
    } else {
        throw std::invalid_argument("Unsupported method " + method);
    }
}

void DevServer::AddDefaultRoutes() {
    // The group takes the rest of the path, slashes included; ServeContent decides whether that is
    // an acceptable file name.
    AddPlainRoute("GET", RegexEscape(ContentPath()) + "(.+)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 ServeContent(req, res, req.matches[1]);
             });
    // Registers the single and the batch path for the three environments. The first group is the
    // environment name, which is stored with the report.
    for (bool batch : {false, true}) {
        const std::string pattern =
            std::string("/(dev|review|prod)/v1/report") + (batch ? "/batch" : "");
        AddPlainRoute("POST", pattern,
                      [this, batch](const httplib::Request& req, httplib::Response& res) {
                          TakeReport(req, res, req.matches[1], batch);
                      });
    }
    // A plain route, so switching failures on does not show up among the recorded API requests.
    AddPlainRoute("POST", "/devserver/fail",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      TakeControl(req, res);
                  });
    AddRoute(
        "GET", "/v2/app/init_info",
        [this](const httplib::Request& req, httplib::Response& res) { ServeInitInfo(req, res); });
    AddRoute("GET", "/1\\.0/report/get_config",
             [this](const httplib::Request& req, httplib::Response& res) { ServePerfConfig(req, res); });
    AddAccountRoutes();
    AddPlayerServicesRoutes();
    AddPaymentRoutes();
    AddComplianceRoutes();
}

// Parameters the client left out are skipped in the printed line, and the answer does not depend
// on them: it comes from the options and the clock.
void DevServer::ServePerfConfig(const httplib::Request& req, httplib::Response& res) {
    // The decoded facts the analyzer sent (no secret among them).
    std::string facts;
    for (const char* name : {"device", "memory_size", "processor_frequency", "processor_count",
                             "device_soc"}) {
        if (req.has_param(name))
            facts += std::string(facts.empty() ? "" : ", ") + name + "=\"" + req.get_param_value(name) + "\"";
    }
    Print("perf switches asked: " + facts);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    nlohmann::json reply = {{"feature", options_.perfSwitches},
                            {"device_level", options_.perfDeviceLevel},
                            {"time", now}};
    res.set_content(reply.dump(), "application/json");
}
// A later note replaces an earlier one. It is printed only for routes added through AddRoute or
// AddRouteWithoutBody.
void DevServer::NoteRoute(std::string note) { tRouteNote = std::move(note); }

void DevServer::TakeControl(const httplib::Request& req, httplib::Response& res) {
    const auto kind = RequestKindFromString(req.get_param_value("kind"));
    int count = -1;
    const std::string countText = req.get_param_value("count");
    // Digits only, so a sign is refused, and at most six of them, so the largest value is 999999
    // and std::stoi cannot overflow. Otherwise count stays -1 and the request gets a 400.
    if (!countText.empty() && countText.size() <= 6 &&
        std::all_of(countText.begin(), countText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        count = std::stoi(countText);
    if (!kind || count < 0) {
        res.status = 400;
        res.set_content(R"({"code":400,"message":"kind or count missing or bad"})",
                        "application/json");
        Print("control: refused (" + SecretMasking::MaskUrlQuery(req.target) + ")");
        return;
    }
    // "kind=bundle&count=2" makes the next two bundle requests fail; a count of 0 ends the
    // failures of that kind.
    SetFailFirst(*kind, count);
    res.set_content(R"({"code":0,"message":"ok"})", "application/json");
    Print("control: the next " + std::to_string(count) + " " + ToString(*kind) +
          " request(s) fail");
}

// Counting and comparing happen under one lock, so parallel requests get different numbers. With a
// limit of 2, requests 1 and 2 fail and request 3 passes. Kinds without a limit are counted too,
// for RequestCount().
bool DevServer::CountAndCheckFailure(RequestKind kind) {
    std::lock_guard lock(mutex_);
    int n = ++counts_[kind];
    auto it = failFirst_.find(kind);
    return it != failFirst_.end() && n <= it->second;
}

void DevServer::ServeContent(const httplib::Request& req, httplib::Response& res,
                             const std::string& fileName) {
    // Checked before the name is joined to the content folder. A refused name is not counted and
    // uses up no injected failure.
    if (!platform::assets::IsSafeFileName(fileName)) {
        res.status = 404;
        Print("GET " + req.path + " -> 404 (refused name)");
        return;
    }
    const RequestKind kind = KindOfContentFile(fileName);
    // Comes before the file lookup, so a request for a missing file counts as well.
    if (CountAndCheckFailure(kind)) {
        res.status = 500;
        res.set_content("injected failure", "text/plain");
        Print("GET " + req.path + " -> 500 (injected " + ToString(kind) + " failure)");
        return;
    }
    const std::filesystem::path file = options_.contentFolder / fileName;
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    // Opening a directory can succeed on some systems, hence the separate check for a regular
    // file. The error_code form reports a missing path without throwing.
    if (!std::filesystem::is_regular_file(file, ec) || !in) {
        res.status = 404;
        Print("GET " + req.path + " -> 404");
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string body = bytes.str();
    // Read before the body is moved into the response, for the printed line.
    const std::size_t size = body.size();
    res.set_content(std::move(body),
                    kind == RequestKind::Bundle ? "application/octet-stream" : "text/plain");
    Print("GET " + req.path + " -> 200 (" + std::to_string(size) + " bytes)");
}

void DevServer::TakeReport(const httplib::Request& req, httplib::Response& res,
                           const std::string& env, bool batch) {
    // Sleeps without holding a lock, so other requests go on meanwhile. Answers with an injected
    // failure are delayed as well.
    if (options_.reportDelay.count() > 0)
        std::this_thread::sleep_for(options_.reportDelay);
    if (CountAndCheckFailure(RequestKind::Report)) {
        res.status = 500;
        res.set_content(R"({"code":500,"message":"injected failure"})", "application/json");
        Print("POST " + req.path + " -> 500 (injected report failure)");
        return;
    }
    // A body that does not parse becomes a null value, which fails both shape checks below and
    // gets the 400.
    const platform::Json body = platform::TryParseJson(req.body).value_or(platform::Json());
    std::vector<platform::Json> events;
    if (!batch && body.is_object()) {
        events.push_back(body);
    } else if (batch && body.is_object() && body.contains("items") && body["items"].is_array()) {
        // Items that are no objects are dropped without failing the batch. An empty "items" array
        // is accepted and stores nothing.
        for (const auto& item : body["items"]) {
            if (item.is_object())
                events.push_back(item);
        }
    } else {
        res.status = 400;
        res.set_content(R"({"code":400,"message":"bad report body"})", "application/json");
        Print("POST " + req.path + " -> 400 (bad body)");
        return;
    }
    for (const auto& e : events) {
        ReceivedReport r{env,
                         batch,
                         TextMember(e, "type"),
                         TextMember(e, "stage"),
                         TextMember(e, "code"),
                         TextMember(e, "message"),
                         e.dump()};
        // Printed before `r` is moved into the list, and before mutex_ is taken, so slow output
        // does not hold up other handlers.
        Print("report " + env + (batch ? " (batch)" : "") + ": type=" + r.type +
              " stage=" + r.stage + " code=" + r.code + " message=" + r.message);
        std::lock_guard lock(mutex_);
        reports_.push_back(std::move(r));
    }
    res.set_content(R"({"code":0,"message":"ok"})", "application/json");
}

void DevServer::ServeInitInfo(const httplib::Request&, httplib::Response& res) {
    // The code only chooses what a failure looks like; how many requests fail still comes from the
    // limit for InitInfo. Each branch counts the request exactly once.
    if (const int code = initInfoFailCode_.load(); code != 0) {
        // An injected failure with the gateway's own code (e.g. 31000).
        if (CountAndCheckFailure(RequestKind::InitInfo)) {
            res.status = 400;
            res.set_content(nlohmann::json{{"code", code}, {"message", "package name mismatch"}}.dump(),
                            "application/json");
            tRouteNote = "injected init_info failure " + std::to_string(code);
            return;
        }
    } else if (AnswerInjectedFailure(RequestKind::InitInfo, res)) {
        return;
    }
    res.set_content(options_.appServerConfig, "application/json");
}

// Names are compared without regard to ASCII case. The first match wins, and a missing header
// gives the same "" as an empty one.
std::string ReceivedApiRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (platform::EqualsIgnoreCaseAscii(n, name))
            return v;
    }
    return {};
}

// Returns a copy, so the caller can walk through it while server threads go on adding requests.
std::vector<ReceivedApiRequest> DevServer::ApiRequests() const {
    std::lock_guard lock(mutex_);
    return apiRequests_;
}

std::vector<ReceivedReport> DevServer::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

// Counts since the start or since the last SetFailFirst() for this kind, which sets the counter
// back.
int DevServer::RequestCount(RequestKind kind) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

// The counter restarts together with the limit: after five bundle requests, a limit of 2 must hit
// the next two, which would otherwise be numbers 6 and 7 and pass.
void DevServer::SetFailFirst(RequestKind kind, int count) {
    std::lock_guard lock(mutex_);
    failFirst_[kind] = count;
    counts_[kind] = 0;
}

// The lock keeps lines from different threads whole. It is held while options_.out runs, so that
// callback must not cause another Print() on the same thread.
void DevServer::Print(const std::string& line) {
    std::lock_guard lock(printMutex_);
    if (options_.out) {
        options_.out(line);
    } else {
        std::cout << "[devserver] " << line << std::endl;
    }
}

}  // namespace devserver
