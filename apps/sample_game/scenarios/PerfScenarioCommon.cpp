/*
 * Starts the analyzer for a scenario, reads the stored report queue back and collects what the
 * analyzer sends on the message bus. The watch's listeners only append under a mutex. Draining
 * moves the status lines to a list of the main thread, and the prefix search looks at that list
 * alone, so a scenario drains before it asks for a line. Upload outcomes skip this step and are
 * copied out under the lock.
 */
#include "apps/sample_game/scenarios/PerfScenarioCommon.h"

#include <exception>
#include <utility>

#include "perf/MessageDebugConsole.h"
#include "perf/MessageManager.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/report/ReportQueue.h"
#include "platform/base/FileStore.h"
#include "platform/base/Json.h"
#include "platform/engine/Player.h"

namespace sample {

using namespace Quorvel::Perf;
using Console = Message_DebugConsole;

platform::Task<bool> StartAnalyzerAtBackend(ScenarioRun& run, bool showDebugConsole) {
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init("demo-upload-token", 1, "Main", showDebugConsole);
    // Either ending stops the wait, so a start that was turned off fails in the check below
    // without using up the 10 s.
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              10000, "the switch reply arrived"))
        co_return false;
    co_return run.Check(PerfAnalyzer::IsInit(), "the analyzer runs");
}

std::vector<std::string> QueueFile() {
    const auto path = platform::Player::Current().DataFolder() / ReportQueue::kListName;
    try {
        const auto json = platform::TryParseJson<platform::Json>(
            platform::FileStore::Local().ReadWhole(path, ReportQueue::kMaxFileBytes));
        // An empty array gives an empty vector, which stays distinct from the marker below. An
        // element that is no string makes get throw, and that ends at the marker too.
        if (json && json->is_array())
            return json->get<std::vector<std::string>>();
    } catch (const std::exception&) {
    }
    return {"<no queue file>"};
}

UploadWatch::UploadWatch() {
    MessageManager::AddListener(
        Console::SaveReportState::ID,
        MakeHandler<Console::SaveReportState>(this, "watch.1_10", [this](const auto& m) {
            std::lock_guard lock(mutex_);
            status_.push_back(m.state);
        }));
    MessageManager::AddListener(
        Console::UpReportState::ID,
        MakeHandler<Console::UpReportState>(this, "watch.1_25", [this](const auto& m) {
            std::lock_guard lock(mutex_);
            outcomes_.push_back(m.isSuccess);
        }));
}

UploadWatch::~UploadWatch() {
    // The listeners capture this, so they have to leave the bus before the members go.
    MessageManager::RemoveListener(Console::SaveReportState::ID, {this, "watch.1_10", {}});
    MessageManager::RemoveListener(Console::UpReportState::ID, {this, "watch.1_25", {}});
}

std::vector<std::string> UploadWatch::Drain(ScenarioRun& run) {
    std::vector<std::string> lines;
    {
        // The swap keeps the lock short: noting the lines happens after it is released.
        std::lock_guard lock(mutex_);
        lines.swap(status_);
    }
    for (const auto& l : lines) run.Note("[console] 1_10 " + l);
    seen_.insert(seen_.end(), lines.begin(), lines.end());
    return lines;
}

std::vector<bool> UploadWatch::Outcomes() const {
    std::lock_guard lock(mutex_);
    return outcomes_;
}

platform::Task<bool> UploadWatch::WaitForOutcomes(ScenarioRun& run, std::size_t count,
                                                  std::int64_t limitMs, std::string what) {
    const bool came = co_await run.WaitFor(
        [this, &run, count] {
            Drain(run);
            // The count runs from the watch's construction: after one outcome, waiting for 2 means
            // one more.
            return Outcomes().size() >= count;
        },
        limitMs, std::move(what));
    Drain(run);
    co_return came;
}

bool UploadWatch::Saw(const std::string& prefix) const {
    for (const auto& l : seen_)
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

}  // namespace sample
