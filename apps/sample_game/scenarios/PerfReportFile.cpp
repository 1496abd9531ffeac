// Scenario "perf-report-file": the game starts the analyzer as perf-start
// does, sets a report tag, starts one census, lets 20 samples close, then closes the running
// sample as saving does and writes the period as a report file (body,
// marker, type, meta header) to <data folder>/perf-period.json. The file is
// read back: it splits, its header reads, its body inflates and reads to
// its end. run.sh then prints it through perf_report_dump.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

// Takes a period of samples through the whole path of a report and back: the analyzer's data
// becomes a compressed body, a separate header is added, the bytes are stored and then split,
// inflated and parsed again. The steps build on each other: the running sample must be closed
// before the body is made, and a failed start or write ends the scenario early. The read-back uses
// the bytes from disk, not those in memory.
constexpr const char* kDemoToken = "demo-upload-token";
constexpr std::int64_t kSwitchLimitMs = 10000;
constexpr std::int64_t kSamplesLimitMs = 30000;
constexpr int kSamples = 20;
constexpr const char* kFileName = "perf-period.json";

}  // namespace

platform::Task<void> PerfReportFileScenario(ScenarioRun& run) {
    run.Step("the game starts the analyzer (token, Dev, scene \"Main\")");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init(kDemoToken, 1, "Main", false);
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              kSwitchLimitMs, "the switch reply arrived"))
        co_return;
    if (!run.Check(PerfAnalyzer::IsInit(), "the analyzer runs"))
        co_return;

    run.Step(
        platform::Format("a report tag, a custom label, one census, then {0} samples", kSamples));
    PerfAnalyzerAgent::SetReportSign("boss_fight");
    PerfAnalyzerAgent::SetTag("wave 1");
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    // Counting starts here, after the tag, label and census were set, so 20 samples close after
    // them; from 5 the wait lasts until 25.
    const std::uint16_t first = PerfAnalyzer::FrameIndex();
    co_await run.WaitFor([first] { return PerfAnalyzer::FrameIndex() >= first + kSamples; },
                         kSamplesLimitMs, platform::Format("{0} samples closed", kSamples));

    const auto census = PerfAnalyzerResourceCategory::DataResourcesList();
    run.Check(census.size() == 1, "one census finished within the samples");
    run.Step("the running sample closes and the period becomes a report file");
    // Has to come before the body is serialized, so that the sample still running is part of the
    // period.
    PerfAnalyzer::SaveFrameData();
    const auto body = PerfAnalyzerSerialize::GetReportSerialize();
    ByteBuffer meta = ByteBuffer::Allocate(PerfAnalyzerSaveReport::kMetaBufferCapacity);
    PerfAnalyzerSaveReport::OnGetMetaData(meta);
    const auto raw = meta.RawBuffer();
    // The buffer is allocated at full capacity; only the bytes up to the write index were filled,
    // so only those go into the header.
    const std::vector<std::uint8_t> header(raw.begin(), raw.begin() + meta.WriteIndex());
    const auto file = PerfAnalyzerSaveReport::ReportFileBytes(
        header, body, PerfAnalyzerSaveReport::ReportType::Normal);
    // No bytes means the report couldn't be put together, and there is nothing to store or read
    // back.
    if (!run.Check(!file.empty(), "the body and the header were written"))
        co_return;
    const std::filesystem::path path =
        std::filesystem::path(PerfAnalyzerURI::GetLocalUrl()) / kFileName;
    try {
        // The length is given explicitly because the body is binary: a zero byte would otherwise
        // end the text.
        platform::WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    } catch (const std::exception& e) {
        run.Check(false, std::string("the file was written: ") + e.what());
        co_return;
    }
    run.Note(platform::Format("{0}: {1} bytes, body {2} bytes compressed, header {3} bytes",
                              kFileName, file.size(), body.size(), header.size()));

    run.Step("the file is read back");
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take each byte as it is, without skipping white space. If the file
    // can't be opened the vector stays empty and the comparison below fails.
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    run.Check(stored == file, "the stored file holds the written bytes");
    try {
        const auto parts = PerfAnalyzerReportFile::Split(stored);
        const auto h = PerfAnalyzerReportFile::ReadMetaHeader(parts.meta);
        run.Check(h.version == PerfAnalyzerSaveReport::VERSION && h.groupIndex == 1,
                  "the header reads (version 0.2.8, first period of the run)");
        auto inflated = PerfAnalyzerReportFile::InflateBody(parts.body);
        ByteBuffer b = ByteBuffer::Wrap(inflated);
        const auto read = PerfAnalyzerReportData::ReadBody(b);
        run.Note(platform::Format("{0} frame records, {1} samples, {2} s, {3} key events",
                                  read.frames.size(), read.data.frameIndex, read.data.reportSeconds,
                                  read.data.keyEvents.size()));
        // Nothing left to read means the reader used up the body to its last byte. More than 20
        // frames are fine, as the body can also hold samples closed before the count began and the
        // one closed by hand.
        run.Check(b.ReadableLength() == 0 && read.frames.size() >= kSamples,
                  "the body reads back whole");
    } catch (const std::exception& e) {
        // An exception from splitting, inflating or parsing becomes a failed check, and the
        // scenario still goes on to dispose the analyzer.
        run.Check(false, std::string("the file reads back: ") + e.what());
    }

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
