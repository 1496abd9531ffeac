// Scenario "perf-areas": the game's own measurements. The game starts the
// analyzer with the debug console's view open (so the CPU collector's jank
// messages reach the cells), sets a text and an integer label, reports two
// recorders ("enemies" from the start, "particles" from the third sample
// on) and walks a circle of radius 120 through several 50-unit cells,
// stalling a frame now and then and logging an error line of its own. It prints the recorder values of each
// drained record, the cell list, the track, the distance, the average
// speed and the labels.
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerKey.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

constexpr const char* kDemoToken = "demo-upload-token";
constexpr std::int64_t kSwitchLimitMs = 10000;
constexpr std::int64_t kWalkLimitMs = 20000;
constexpr int kWalkSamples = 12;
constexpr float kRadius = 120;
constexpr int kStallEvery = 45;  // frames
constexpr int kStallMs = 150;    // a jank and a big jank at 60 fps
constexpr int kErrorEvery = 100;  // frames

// The custom entries of every drained record, in drain order.
class RecorderLog {
public:
    RecorderLog() {
        PerfAnalyzerFrame::SetDrainObserver([this](const PerfAnalyzerFrame::FrameData& r) {
            std::lock_guard lock(mutex);
            records.push_back({r.frameId, r.customFrameData});
        });
    }
    ~RecorderLog() { PerfAnalyzerFrame::SetDrainObserver(nullptr); }
    struct Record {
        std::uint16_t frameId;
        std::vector<PerfAnalyzerProtoData::CustomFrameData> entries;
    };
    std::vector<Record> Records() {
        std::lock_guard lock(mutex);
        return records;
    }

private:
    std::mutex mutex;  // guards records; the draining thread and the scenario
    std::vector<Record> records;
};

bool Lists(const RecorderLog::Record& record, const std::string& name) {
    for (const auto& e : record.entries)
        if (e.name == name)
            return true;
    return false;
}

// Every record from the first that lists the recorder on lists it too.
bool ListedFromFirstValueOn(const std::vector<RecorderLog::Record>& records,
                            const std::string& name) {
    bool seen = false;
    for (const auto& r : records) {
        const bool listed = Lists(r, name);
        if (seen && !listed)
            return false;
        seen = seen || listed;
    }
    return seen;
}

}  // namespace

platform::Task<void> PerfAreasScenario(ScenarioRun& run) {
    run.Step("the game starts the analyzer with the console view open");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    PerfAnalyzerAgent::Init(kDemoToken, 1, "Main", true);
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              kSwitchLimitMs, "the switch reply arrived"))
        co_return;
    if (!run.Check(PerfAnalyzer::IsInit(), "the analyzer runs"))
        co_return;
    RecorderLog recorderLog;

    run.Step("labels \"map\" and \"build\", recorders \"enemies\" and \"particles\"");
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::SetCustomLabel("build", 1024);
    const auto enemies = PerfAnalyzerKey::StringToHash("enemies");
    const auto particles = PerfAnalyzerKey::StringToHash("particles");

    run.Step(platform::Format("the player walks a circle of radius {0} for {1} samples",
                              kRadius, kWalkSamples));
    const std::uint16_t firstSample = PerfAnalyzer::FrameIndex();
    int frame = 0;
    const auto walk = [&] {
        const float a = static_cast<float>(frame) * 0.01f;
        PerfAnalyzerAgent::SetPointAndRota(kRadius * std::cos(a), 0, kRadius * std::sin(a), 0,
                                           a * 57.29578f, 0);
        PerfAnalyzerAgent::SetCustomRecorder(enemies, static_cast<float>(10 + frame % 7));
        if (PerfAnalyzer::FrameIndex() >= firstSample + 2)
            PerfAnalyzerAgent::SetCustomRecorder(particles, 100.5f + static_cast<float>(frame % 50));
        if (frame % kErrorEvery == kErrorEvery - 1)
            platform::Player::Current().Log().Error(
                "[scenario] the sample game's own error line (counted into its cell)");
        if (++frame % kStallEvery == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
        return PerfAnalyzer::FrameIndex() >= firstSample + kWalkSamples;
    };
    co_await run.WaitFor(walk, kWalkLimitMs, "the walk's samples closed");

    run.Step("the recorder values of each drained record");
    PerfAnalyzerFrame::SendFrameData();
    const auto records = recorderLog.Records();
    for (const auto& r : records) {
        std::string line = platform::Format("record {0}:", r.frameId);
        for (const auto& e : r.entries) line += platform::Format(" {0}={1}", e.name, e.value);
        run.Note(line);
    }
    run.Check(ListedFromFirstValueOn(records, "enemies") &&
                  ListedFromFirstValueOn(records, "particles"),
              "both recorders appear in every record after their first value");

    run.Step("the cells, the track, the distance and the labels");
    const auto cells = PerfAnalyzerCustomAreaTag::GetAreaDataList();
    for (const auto& c : cells) {
        run.Note(platform::Format(
            "cell ({0}, {1}): samples {2}, mean fps {3}, janks {4}, big janks {5}, errors {6}, "
            "render maxima {7}/{8}/{9}/{10}/{11}",
            c.xid, c.zid, c.frameIndex,
            static_cast<int>(c.frameIndex > 0 ? c.avgFps / c.frameIndex : 0), c.jankCount,
            c.bigJankCount, c.errorCount, c.drawCall, c.setPassCall, c.batches, c.vertices,
            c.triangles));
    }
    const auto track = PerfAnalyzerCustomAreaTag::GetPointRotaDataList();
    const std::uint16_t endSample = PerfAnalyzer::FrameIndex();
    const auto speed = PerfAnalyzerCustomAreaTag::GetAvgSpeed();
    run.Note(platform::Format("track {0} points, distance {1}, average speed {2}, cell size {3}",
                              track.size(), static_cast<int>(PerfAnalyzerCustomAreaTag::CountDistance()),
                              speed, PerfAnalyzerCustomAreaTag::GetUseAreaSize()));
    const auto texts = PerfAnalyzerCustomLabel::GetLabelStringList();
    const auto ints = PerfAnalyzerCustomLabel::GetLabelIntList();
    for (const auto& l : texts) run.Note("label " + l.key + " = " + l.value);
    for (const auto& l : ints) run.Note(platform::Format("label {0} = {1}", l.key, l.value));
    run.Check(cells.size() >= 3, "several cells were kept");
    // The first interval covers the first position's sample and the next.
    run.Check(track.size() + 1 == static_cast<std::size_t>(endSample - firstSample),
              "one track point per sample");
    run.Check(speed > 0, "the average speed is above 0");
    run.Check(texts.size() == 1 && texts[0].key == "map" && ints.size() == 1 &&
                  ints[0].key == "build",
              "both labels are listed");

    run.Step("the game disposes the analyzer");
    PerfAnalyzerAgent::Dispose();
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
