#pragma once
// A scripted HTTP server on 127.0.0.1 (port chosen by the system) for
// tests. Routes answer with a status, body, headers and an optional delay;
// every request is recorded. Runs on its own thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One part of a multipart/form-data body, as the server parsed it.
struct RecordedFormPart {
    std::string name;
    std::string fileName;
    std::string contentType;  // "" when the part has none
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // raw query text after "?", or empty
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty for a multipart form: its parts are in `form`
    std::vector<RecordedFormPart> form;
    std::string Header(const std::string& name) const;  // case-insensitive, "" when missing
};

struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool chunked = false;  // body sent with chunked transfer coding (no Content-Length)
};

class LoopbackServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    LoopbackServer();   // starts listening
    ~LoopbackServer();  // stops and joins

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

    // Every request of this method and exact path answers with `response`.
    void Route(const std::string& method, const std::string& path, ScriptedResponse response);
    // Or with what `handler` returns.
    void Route(const std::string& method, const std::string& path, Handler handler);
    // Responses given in turn; the last repeats.
    void RouteSequence(const std::string& method, const std::string& path,
                       std::vector<ScriptedResponse> responses);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
    void ClearRequests();

    // A port on 127.0.0.1 with nothing listening (for refused connections).
    static int UnusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace testsupport
