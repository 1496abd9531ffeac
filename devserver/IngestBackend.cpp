/*
 * Keeps an in-memory tally of the analytics batches posted to a DevServer, for a scenario or a
 * test to inspect. A request passes three gates in order: an injected failure, the signature check
 * and the shape of its JSON; past them its records are counted and stored. One mutex guards the
 * shared state. It is not recursive, and building a summary line takes it too, so lines are built
 * and printed after the lock is released. The key pair the signature check needs can come from a
 * file restricted to its owner.
 */
#include "devserver/IngestBackend.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <stdexcept>

#include "host/android/event_analyzer/CollectSignature.h"
#include "platform/base/Text.h"

namespace devserver {

namespace {

// "<path> \"<text>\" at (x, y)" of a heat-map click record.
std::optional<std::string> ClickOf(const platform::OrderedJson& record) {
    if (record.value("#event", std::string()) != "#page_btn_clicks")
        return std::nullopt;
    const auto it = record.find("properties");
    if (it == record.end() || !it->is_object())
        return std::nullopt;
    const auto& p = *it;
    const auto text = [&](const char* name) {
        const auto m = p.find(name);
        return m != p.end() && m->is_string() ? m->get<std::string>() : std::string();
    };
    // Integers alone are printed; a missing, textual or fractional coordinate becomes "?". With
    // "#location_x" 120 and "#location_y" 8.5 the text ends in "at (120, ?)".
    const auto number = [&](const char* name) {
        const auto m = p.find(name);
        return m != p.end() && m->is_number_integer() ? std::to_string(m->get<long long>()) : std::string("?");
    };
    return text("#click_path") + " \"" + text("#click_text") + "\" at (" + number("#location_x") + ", " +
           number("#location_y") + ")";
}

}  // namespace

IngestBackend::IngestBackend(std::string keyId, std::string secret)
    : keyId_(std::move(keyId)), secret_(std::move(secret)) {}

void IngestBackend::Install(DevServer& server) {
    // The handlers keep this object and the server by pointer and reference, so both must outlive
    // the serving of requests.
    server.AddRoute("POST", "/v1/collect",
                    [this, &server](const httplib::Request& req, httplib::Response& res) {
                        Collect(server, req, res);
                    });
    server.AddRoute("GET", "/devserver/ingest", [this](const httplib::Request&, httplib::Response& res) {
        const auto s = Summary();
        platform::OrderedJson j = {{"collects", s.collects}, {"records", s.records},
                                   {"duplicates", s.duplicates}, {"refusals", s.refusals},
                                   {"failed", s.failed}, {"types", s.perType},
                                   {"events", s.perEvent}, {"clicks", s.clicks}};
        res.set_content(j.dump(), "application/json");
    });
}

void IngestBackend::Collect(DevServer& server, const httplib::Request& req, httplib::Response& res) {
    // Tested before the signature, so even a badly signed request uses up an injected failure.
    // None of its records are stored, so sending the batch again later adds no duplicates.
    if (server.AnswerInjectedFailure(RequestKind::Collect, res)) {
        res.status = 503;
        {
            std::lock_guard lock(mutex_);
            ++summary_.failed;
        }
        server.Note(SummaryLine());
        return;
    }
    const auto header = [&](const char* name) { return req.get_header_value(name); };
    // Computed over the body bytes as received, before parsing: JSON parsed and written out again
    // could differ in spacing and no longer match.
    const auto expected = host::android::event_analyzer::CollectSignature(
        secret_, keyId_, header("X-Nonce"), header("X-Timestamp"), req.body);
    if (header("X-AccessKeyID") != keyId_ || header("X-Signature") != expected) {
        res.status = 401;
        res.set_content(R"({"code":401,"message":"bad signature"})", "application/json");
        {
            std::lock_guard lock(mutex_);
            ++summary_.refusals;
        }
        server.Note(SummaryLine());
        return;
    }
    // A correctly signed body of the wrong shape ends here with 400, leaving every counter as it
    // was.
    auto body = platform::TryParseJson<platform::OrderedJson>(req.body);
    if (!body || !body->is_object() || !body->contains("messages") ||
        !(*body)["messages"].is_array()) {
        res.status = 400;
        res.set_content(R"({"code":400,"message":"no messages"})", "application/json");
        return;
    }
    std::vector<std::string> clicks;
    {
        // Held for the whole batch, so a concurrent Summary() sees all of its records or none.
        std::lock_guard lock(mutex_);
        ++summary_.collects;
        for (const auto& record : (*body)["messages"]) {
            if (!record.is_object())
                continue;
            ++summary_.records;
            const auto type = record.value("type", std::string());
            ++summary_.perType[type];
            if (type == "Event")
                ++summary_.perEvent[record.value("#event", std::string())];
            // insert() reports false for an id already in the set: ids a, b, a give 3 records and
            // 1 duplicate. Records without "#log_id" share the empty id, so from the second on
            // they count as duplicates. A repeated click is not listed again.
            if (!logIds_.insert(record.value("#log_id", std::string())).second)
                ++summary_.duplicates;
            else if (auto click = ClickOf(record))
                clicks.push_back(*click);
            // Duplicates are stored as well, so Records() shows what arrived, resends included.
            records_.push_back(record);
        }
        summary_.clicks.insert(summary_.clicks.end(), clicks.begin(), clicks.end());
    }
    res.set_content(R"({"code":0})", "application/json");
    for (const auto& click : clicks) server.Note("heat map click: " + click);
    server.Note(SummaryLine());
}

IngestSummary IngestBackend::Summary() const {
    std::lock_guard lock(mutex_);
    return summary_;
}

std::vector<platform::OrderedJson> IngestBackend::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::string IngestBackend::SummaryLine() const {
    const auto s = Summary();
    std::string line = "ingest: " + std::to_string(s.records) + " record(s) in " +
                       std::to_string(s.collects) + " request(s):";
    bool firstType = true;
    // The map yields types in sorted order, and event names are nested under "Event": "Event 3 (a
    // 1, b 2), UserMutation 2".
    for (const auto& [type, n] : s.perType) {
        line += (firstType ? " " : ", ") + type + " " + std::to_string(n);
        firstType = false;
        if (type == "Event" && !s.perEvent.empty()) {
            line += " (";
            bool first = true;
            for (const auto& [name, count] : s.perEvent) {
                line += (first ? "" : ", ") + name + " " + std::to_string(count);
                first = false;
            }
            line += ")";
        }
    }
    line += "; duplicates " + std::to_string(s.duplicates) + ", refusals " +
            std::to_string(s.refusals) + ", failed " + std::to_string(s.failed);
    return line;
}

std::pair<std::string, std::string> ReadKeyPairFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("no key pair file " + path);
    // The mask covers all group and other bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and
    // is refused.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::getuid())
        throw std::runtime_error("the key pair file " + path + " must be the user's and 0600");
    std::ifstream in(path);
    std::string keyId, secret;
    std::getline(in, keyId);
    std::getline(in, secret);
    keyId = platform::TrimAscii(keyId);
    secret = platform::TrimAscii(secret);
    // A file with a single line leaves the secret empty and is refused here too.
    if (keyId.empty() || secret.empty())
        throw std::runtime_error("the key pair file " + path + " holds no key id and secret");
    return {keyId, secret};
}

}  // namespace devserver
