#pragma once
// The development backend's analytics ingest: POST /v1/collect with the
// run's key pair. A request whose key id or signature (recomputed from the
// raw body and headers) is wrong is refused with 401; otherwise every
// record of {"messages": [...]} is kept, "#log_id" duplicates are counted
// and the answer is 200 {"code":0}. The "collect" failure kind answers 503.
// After each request one summary line is printed; GET /devserver/ingest
// answers the summary as JSON {"collects", "records", "duplicates",
// "refusals", "failed", "types": {type: n}, "events": {name: n}, "clicks":
// [...]}; each heat-map click record is also printed as it arrives
// ("heat map click: <path> \"<text>\" at (x, y)"). Any thread.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/base/Json.h"

namespace devserver {

struct IngestSummary {
    int collects = 0;      // accepted requests
    int records = 0;
    int duplicates = 0;    // records whose "#log_id" came before
    int refusals = 0;      // 401 answers
    int failed = 0;        // injected 503 answers
    std::map<std::string, int> perType;   // "Event", "UserMutation", ...
    std::map<std::string, int> perEvent;  // event name
    // Each "#page_btn_clicks" record: "<path> \"<text>\" at (x, y)".
    std::vector<std::string> clicks;
};

class IngestBackend {
public:
    // The secret stays in memory: it is never printed or recorded.
    IngestBackend(std::string keyId, std::string secret);
    // Adds the route (before Start).
    void Install(DevServer& server);

    IngestSummary Summary() const;
    std::vector<platform::OrderedJson> Records() const;
    // "ingest: 5 record(s) in 2 request(s): Event 3 (a 1, b 2), ...; duplicates 0, refusals 0, failed 2"
    std::string SummaryLine() const;

private:
    void Collect(DevServer& server, const httplib::Request& req, httplib::Response& res);

    std::string keyId_;
    std::string secret_;
    mutable std::mutex mutex_;  // guards the fields below; server threads
    IngestSummary summary_;
    std::set<std::string> logIds_;
    std::vector<platform::OrderedJson> records_;
};

// Reads "<key id>\n<secret>\n" from a file; throws std::runtime_error when
// it is missing, malformed, or readable by others than its owner.
std::pair<std::string, std::string> ReadKeyPairFile(const std::string& path);

}  // namespace devserver
