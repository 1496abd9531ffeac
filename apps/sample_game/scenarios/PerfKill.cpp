// Scenarios "perf-kill" and "perf-kill-recover", two runs on one data folder
// (run.sh runs the player twice). perf-kill: the analyzer mirrors every
// sample into the sync files; once the 30th is mirrored the game ends its
// process with SIGKILL (on the draining thread, right after the 30th record
// was handed on). perf-kill-recover: the analyzer's first tick rebuilds an
// AppKill report from the three files, queues it and deletes them; the
// upload sends it to the backend ("1_25" true).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "apps/sample_game/scenarios/PerfScenarioCommon.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "platform/base/FileStore.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;
using Sync = PerfanalyzerPersistentDataSync;
namespace fs = std::filesystem;

constexpr int kSamples = 30;
constexpr std::size_t kMaxReportBytes = 64u * 1024u * 1024u;

std::atomic<int> gMirrored{0};  // the draining thread counts, the main thread reads

// The three sync files of the data folder with their sizes ("missing" for
// none); true when each holds bytes.
bool NoteSyncFiles(ScenarioRun& run, bool* anyBytes = nullptr) {
    const auto folder = platform::Player::Current().DataFolder();
    bool all = true, any = false;
    for (const char* name : {Sync::META_URL, Sync::REPORT_URL, Sync::DATA_URL}) {
        const auto path = Sync::SyncFilePath(folder, name);
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        run.Note(path.filename().string() + ": " +
                 (ec ? std::string("missing") : std::to_string(size) + " bytes"));
        all = all && !ec && size > 0;
        any = any || (!ec && size > 0);
    }
    if (anyBytes)
        *anyBytes = any;
    return all;
}

// Counts the drained records; the 30th ends the process.
void KillAtTheLastSample(const PerfAnalyzerFrame::FrameData&) {
    if (gMirrored.fetch_add(1, std::memory_order_acq_rel) + 1 != kSamples)
        return;
    std::cout.flush();
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
}

}  // namespace

platform::Task<void> PerfKillScenario(ScenarioRun& run) {
    run.Step("run 1: the analyzer starts; every sample is mirrored into the sync files");
    gMirrored.store(0, std::memory_order_release);
    PerfAnalyzerFrame::SetDrainObserver(&KillAtTheLastSample);
    if (!co_await StartAnalyzerAtBackend(run)) {
        PerfAnalyzerFrame::SetDrainObserver({});
        co_return;
    }
    run.Step("10 samples of 0.5 s: from the 10th on the meta header is mirrored too");
    if (co_await run.WaitFor([] { return gMirrored.load(std::memory_order_acquire) >= 10; }, 15000,
                             "10 samples mirrored"))
        run.Check(NoteSyncFiles(run), "the three sync files hold data");
    run.Step(platform::Format(
        "{0} samples: the {0}th, once mirrored, ends the process with SIGKILL", kSamples));
    co_await run.WaitFor([] { return false; }, 20000, "the process was killed");
    PerfAnalyzerFrame::SetDrainObserver({});
}

platform::Task<void> PerfKillRecoverScenario(ScenarioRun& run) {
    run.Step("run 2: the sync files of the killed run are in the data folder");
    run.Check(NoteSyncFiles(run), "the three sync files hold data");
    UploadWatch watch;

    run.Step("the analyzer starts: its first tick rebuilds the report from the sync files");
    if (!co_await StartAnalyzerAtBackend(run))
        co_return;
    std::string path;
    std::vector<std::uint8_t> file;
    co_await run.WaitFor(
        [&] {
            const auto queued = QueueFile();
            if (queued.size() != 1 || queued[0] == "<no queue file>")
                return false;
            path = queued[0];
            try {
                const auto text = platform::FileStore::Local().ReadWhole(path, kMaxReportBytes);
                file.assign(text.begin(), text.end());
            } catch (const std::exception&) {
                return false;
            }
            return true;
        },
        5000, "one report is queued");
    watch.Drain(run);
    if (file.empty())
        co_return;
    try {
        const auto parts = PerfAnalyzerReportFile::Split(file);
        run.Check(parts.type == PerfAnalyzerSaveReport::ReportType::AppKill, "its type is AppKill");
        auto body = PerfAnalyzerReportFile::InflateBody(parts.body);
        auto buffer = ByteBuffer::Wrap(body);
        const auto read = PerfAnalyzerReportData::ReadBody(buffer);
        bool inOrder = true;
        for (std::size_t i = 0; i < read.frames.size(); ++i)
            inOrder = inOrder && read.frames[i].frameId == i;
        run.Note(platform::Format("{0} samples, frame section {1} bytes", read.frames.size(),
                                  read.frameSectionLength));
        run.Check(read.frames.size() == kSamples && inOrder,
                  platform::Format("its body holds the {0} samples in order", kSamples));
        run.Check(buffer.ReadableLength() == 0, "its body reads back whole");
    } catch (const std::exception& e) {
        run.Check(false, std::string("the report reads back: ") + e.what());
    }
    bool anyBytes = true;
    NoteSyncFiles(run, &anyBytes);
    run.Check(!anyBytes, "no sync file holds the killed run's data any more");

    run.Step("the upload sends the report to the backend");
    co_await watch.WaitForOutcomes(run, 1, 10000, "the upload's outcome was consumed (1_25)");
    run.Check(watch.Outcomes() == std::vector<bool>{true}, "1_25 true: the backend took it");
    run.Check(!fs::exists(path) && QueueFile().empty(),
              "the report file and its queue entry are gone");

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
