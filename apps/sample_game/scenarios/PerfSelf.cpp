// Scenario "perf-self": the game starts the analyzer and, as the debug
// console does, sends "1_3" true; the self-overhead monitor then sends its
// table ("1_2") at each sample close, which the scenario prints.
#include <sstream>
#include <string>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "platform/base/Format.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

constexpr int kTables = 3;

}  // namespace

platform::Task<void> PerfSelfScenario(ScenarioRun& run) {
    run.Step("the game starts the analyzer");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init("demo-upload-token", 1, "Main", false);
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              10000, "the switch reply arrived"))
        co_return;
    // The wait above also ends when the facade has switched itself off, so this check tells a
    // running analyzer from a refused start.
    if (!run.Check(PerfAnalyzer::IsInit(), "the analyzer runs"))
        co_return;

    run.Step("the console switches the self-overhead monitor on (1_3 true)");
    int tables = 0;
    bool totals = true;
    // Only the address matters: it identifies the listener here and again at its removal.
    int owner = 0;
    // Listening starts before the monitor is switched on, so the first table cannot be missed.
    MessageManager::AddListener(
        Message_DebugConsole::SelfLog::ID,
        MakeHandler<Message_DebugConsole::SelfLog>(&owner, "perf-self.1_2", [&](const auto& m) {
            // Tables after the third are ignored, which keeps the printout and the totals result
            // to the first three.
            if (tables >= kTables)
                return;
            ++tables;
            // One table without the marker text turns this false for good.
            totals = totals && m.info.find("总耗时") != std::string::npos;
            run.Note(platform::Format("table {0}:", tables));
            std::istringstream lines(m.info);
            for (std::string line; std::getline(lines, line);)
                if (!line.empty())
                    run.Note("  " + line);
        }));
    Message_DebugConsole::SelfInfoEnabled::Send(true);
    co_await run.WaitFor([&] { return tables >= kTables; }, 10000,
                         platform::Format("{0} tables arrived", kTables));
    // The count is tested as well because totals starts out true and would pass with no table at
    // all.
    run.Check(tables >= kTables && totals, "each table lists its totals");
    // The handler refers to locals of this coroutine, so it must be gone before the coroutine
    // ends.
    MessageManager::RemoveListener(Message_DebugConsole::SelfLog::ID, {&owner, "perf-self.1_2", {}});

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
