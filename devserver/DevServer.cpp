#include "devserver/DevServer.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/assets/PackageManifest.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace devserver {

namespace {

std::string RegexEscape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

RequestKind KindOfContentFile(const std::string& fileName) {
    if (fileName.ends_with(".version"))
        return RequestKind::Version;
    if (fileName.ends_with(".json"))
        return RequestKind::Manifest;
    return RequestKind::Bundle;
}

std::string TextMember(const platform::Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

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
    }
    return "unknown";
}

DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)), failFirst_(options_.failFirst) {
    // No SO_REUSEPORT (the library's default): a second server on a taken
    // port must fail instead of sharing it.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    AddDefaultRoutes();
}

DevServer::~DevServer() {
    Stop();
}

void DevServer::Start() {
    if (thread_.joinable())
        throw std::logic_error("DevServer already started");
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
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        listenEnded_ = true;
    });
    // Stop() only ends a loop that runs, so wait until it does.
    while (!server_.is_running() && !listenEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DevServer::Stop() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string DevServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string DevServer::ContentPath() const {
    return options_.packagePath + options_.assetsFolderName + "/" + options_.assetSystemFolderName +
           "/";
}

std::string DevServer::ContentUrl() const {
    return BaseUrl() + ContentPath();
}

void DevServer::AddRoute(const std::string& method, const std::string& pattern, Handler handler) {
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
    AddRoute("GET", RegexEscape(ContentPath()) + "(.+)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 ServeContent(req, res, req.matches[1]);
             });
    for (bool batch : {false, true}) {
        const std::string pattern =
            std::string("/(dev|review|prod)/v1/report") + (batch ? "/batch" : "");
        AddRoute("POST", pattern,
                 [this, batch](const httplib::Request& req, httplib::Response& res) {
                     TakeReport(req, res, req.matches[1], batch);
                 });
    }
    AddRoute(
        "GET", "/v2/app/init_info",
        [this](const httplib::Request& req, httplib::Response& res) { ServeInitInfo(req, res); });
}

bool DevServer::CountAndCheckFailure(RequestKind kind) {
    std::lock_guard lock(mutex_);
    int n = ++counts_[kind];
    auto it = failFirst_.find(kind);
    return it != failFirst_.end() && n <= it->second;
}

void DevServer::ServeContent(const httplib::Request& req, httplib::Response& res,
                             const std::string& fileName) {
    if (!platform::assets::IsSafeFileName(fileName)) {
        res.status = 404;
        Print("GET " + req.path + " -> 404 (refused name)");
        return;
    }
    const RequestKind kind = KindOfContentFile(fileName);
    if (CountAndCheckFailure(kind)) {
        res.status = 500;
        res.set_content("injected failure", "text/plain");
        Print("GET " + req.path + " -> 500 (injected " + ToString(kind) + " failure)");
        return;
    }
    const std::filesystem::path file = options_.contentFolder / fileName;
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file, ec) || !in) {
        res.status = 404;
        Print("GET " + req.path + " -> 404");
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string body = bytes.str();
    const std::size_t size = body.size();
    res.set_content(std::move(body),
                    kind == RequestKind::Bundle ? "application/octet-stream" : "text/plain");
    Print("GET " + req.path + " -> 200 (" + std::to_string(size) + " bytes)");
}

void DevServer::TakeReport(const httplib::Request& req, httplib::Response& res,
                           const std::string& env, bool batch) {
    if (CountAndCheckFailure(RequestKind::Report)) {
        res.status = 500;
        res.set_content(R"({"code":500,"message":"injected failure"})", "application/json");
        Print("POST " + req.path + " -> 500 (injected report failure)");
        return;
    }
    const platform::Json body = platform::TryParseJson(req.body).value_or(platform::Json());
    std::vector<platform::Json> events;
    if (!batch && body.is_object()) {
        events.push_back(body);
    } else if (batch && body.is_object() && body.contains("items") && body["items"].is_array()) {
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
        Print("report " + env + (batch ? " (batch)" : "") + ": type=" + r.type +
              " stage=" + r.stage + " code=" + r.code + " message=" + r.message);
        std::lock_guard lock(mutex_);
        reports_.push_back(std::move(r));
    }
    res.set_content(R"({"code":0,"message":"ok"})", "application/json");
}

void DevServer::ServeInitInfo(const httplib::Request& req, httplib::Response& res) {
    ReceivedApiRequest received{req.method, req.path, {}, {}};
    if (const std::size_t q = req.target.find('?'); q != std::string::npos)
        received.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
            name != "LOCAL_PORT")
            received.headers.emplace_back(name, value);
    }
    const std::string line = "GET " + req.path + " app_id=" + received.Header("app_id");
    {
        std::lock_guard lock(mutex_);
        apiRequests_.push_back(std::move(received));
    }
    if (CountAndCheckFailure(RequestKind::InitInfo)) {
        res.status = 500;
        res.set_content(R"({"code":500,"message":"injected failure"})", "application/json");
        Print(line + " -> 500 (injected init_info failure)");
        return;
    }
    res.set_content(options_.appServerConfig, "application/json");
    Print(line + " -> 200");
}

std::string ReceivedApiRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (platform::EqualsIgnoreCaseAscii(n, name))
            return v;
    }
    return {};
}

std::vector<ReceivedApiRequest> DevServer::ApiRequests() const {
    std::lock_guard lock(mutex_);
    return apiRequests_;
}

std::vector<ReceivedReport> DevServer::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

int DevServer::RequestCount(RequestKind kind) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

void DevServer::SetFailFirst(RequestKind kind, int count) {
    std::lock_guard lock(mutex_);
    failFirst_[kind] = count;
    counts_[kind] = 0;
}

void DevServer::Print(const std::string& line) {
    std::lock_guard lock(printMutex_);
    if (options_.out) {
        options_.out(line);
    } else {
        std::cout << "[devserver] " << line << std::endl;
    }
}

}  // namespace devserver
