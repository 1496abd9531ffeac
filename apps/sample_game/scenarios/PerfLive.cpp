// Scenario "perf-live": the game starts the analyzer with the debug console
// on and the live-session address the run hands over (game argument
// "perf_live_url", the backend's live server), then sends "1_23" as the
// console does. The backend answers "connect_success", counts the streamed
// records, asks for the report ("up_report"), waits for the upload's
// outcome and closes; the scenario prints the session's status lines.
#include <mutex>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "platform/engine/LaunchArguments.h"
#include "platform/websocket/WebSocket.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;
using M = Message_DebugConsole;

constexpr const char* kOwnerOp = "perf-live.bus";

// The session's status lines and outcomes; the client's thread sends some.
class Seen {
public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Prints the lines not printed yet (main thread).
    void Print(ScenarioRun& run) {
        std::lock_guard lock(mutex_);
        for (; printed_ < lines_.size(); ++printed_) run.Note(lines_[printed_]);
    }
    bool Has(const std::string& line) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l == line)
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;  // the main thread and the client's I/O thread
    std::vector<std::string> lines_;
    std::size_t printed_ = 0;
};

}  // namespace

platform::Task<void> PerfLiveScenario(ScenarioRun& run) {
    run.Step("the game points the analyzer at the live server and starts it with the debug console");
    const auto url = platform::LaunchArguments().GetOr("perf_live_url", "");
    const auto uri = platform::WebSocketUri::Parse(url);
    if (!run.Check(uri.has_value() && uri->target == "/client", "the live-session address " + url))
        co_return;
    PerfAnalyzerURI::SetPerfDogHost(uri->host);
    PerfAnalyzerURI::SetPerfDogPort(uri->port);
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init("demo-upload-token", 1, "Main", true);
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); }, 10000,
                              "the switch reply arrived"))
        co_return;
    if (!run.Check(PerfAnalyzer::IsInit(), "the analyzer runs"))
        co_return;
    // Report saving answers "1_4" when it is built; else the session ends
    // after the records were streamed.
    const bool saves = MessageManager::ListenerCount(M::SaveReport::ID) > 0;

    Seen seen;
    int owner = 0;
    MessageManager::AddListener(M::SaveReportState::ID, MakeHandler<M::SaveReportState>(&owner, kOwnerOp, [&](const auto& m) {
                                    seen.Add(m.state);
                                }));
    MessageManager::AddListener(M::UpReportState::ID, MakeHandler<M::UpReportState>(&owner, kOwnerOp, [&](const auto& m) {
                                    seen.Add(m.isSuccess ? "upload outcome: success" : "upload outcome: failure");
                                }));

    run.Step("the console starts the live session (1_23)");
    M::StartPerfDog::Send();
    auto waitLine = [&](const std::string& line, std::int64_t limitMs) {
        return run.WaitFor([&seen, &run, line] {
            seen.Print(run);
            return seen.Has(line);
        }, limitMs, "status line \"" + line + "\"");
    };
    co_await waitLine("Message:connect_success", 10000);
    run.Check(PerfAnalyzerAgent::IsStartPerfDog(), "the samples are streamed");
    co_await waitLine("Message:up_report", 30000);
    run.Check(!PerfAnalyzerAgent::IsStartPerfDog(), "streaming stopped for the report");
    if (saves) {
        co_await waitLine("Message:close", 30000);
        co_await waitLine("WS 关闭成功", 10000);
    } else {
        run.Note("report saving is not in this build: the session ends after the records were streamed");
    }

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    seen.Print(run);
    MessageManager::RemoveListener(M::SaveReportState::ID, {&owner, kOwnerOp, {}});
    MessageManager::RemoveListener(M::UpReportState::ID, {&owner, kOwnerOp, {}});
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
