// Scenario "perf-frames": the game starts the analyzer with its debug
// console and brackets its update and a fake physics step with
// BeginSample/EndSample, grows its managed heap (a collection now and
// then) and reports its Lua memory. The console's figures ("1_1", "1_7",
// "1_18") and a line per drained record (from the drain observer, printed
// on the main thread) show the samples; after 20 records the period's
// statistics and the analyzer is disposed.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "apps/sample_game/scenario/ScenarioRun.h"
#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace sample {
namespace {

using namespace Quorvel::Perf;

// Runs a component that burns a known amount of time and fakes heap growth, then checks what the
// analyzer records of it. A callback turns each drained record into a RecordLine in a locked list;
// the scenario coroutine empties that list while it waits, prints the lines and keeps them for the
// checks on order and content. The callback must be in place before the analyzer starts and
// cleared before the coroutine ends, because it refers to the coroutine's own list.
constexpr const char* kDemoToken = "demo-upload-token";
constexpr const char* kUpdateKey = "SampleGame.Update";
constexpr const char* kPhysicsKey = "SampleGame.FakePhysics";
constexpr std::int32_t kLuaMemory = 4096;
constexpr std::size_t kRecords = 20;

// Keeps the thread busy instead of sleeping, so the time counts as work on the CPU. The steady
// clock isn't moved by changes of the system time; a zero or negative span returns at once.
void Spin(std::chrono::microseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// The game's own work: a timed update, a timed fake physics step per fixed
// step, a growing managed heap with a collection every 60 frames.
class TimedGame : public platform::Component {
public:
    void Update() override {
        PerfAnalyzerAgent::BeginSample(kUpdateKey);
        Spin(std::chrono::microseconds(300));
        PerfAnalyzerAgent::EndSample(kUpdateKey);
        auto& profiler = GetPlayer().Profiler();
        heap_ += 96 * 1024;
        // The count goes up before the test, so the first collection falls on the 60th update, not
        // the first. The heap climbs from 8192 KB by 96 KB a time to 13856 KB at the 59th update;
        // the 60th sets it back to 8192 KB before it is reported.
        if (++frames_ % 60 == 0) {
            profiler.SetCollectionCount(profiler.CollectionCount() + 1);
            heap_ = 8 * 1024 * 1024;
        }
        profiler.SetManagedHeap(heap_ + 4 * 1024 * 1024, heap_);
    }
    void FixedUpdate() override {
        PerfAnalyzerAgent::BeginSample(kPhysicsKey);
        Spin(std::chrono::microseconds(200));
        PerfAnalyzerAgent::EndSample(kPhysicsKey);
    }

private:
    std::int64_t heap_ = 8 * 1024 * 1024;
    int frames_ = 0;
};

// One drained record, as the observer saw it.
struct RecordLine {
    std::uint16_t frameId = 0;
    std::string text;
    bool bothSections = false;
    bool lua = false;
};

// The drain observer's records: written on the draining thread, read on
// the main thread (one lock).
class DrainedRecords {
public:
    // Copies what the checks and the printout need out of the record. The text is put together
    // before the lock is taken, which keeps the main thread's Take from waiting on the formatting.
    void Add(const PerfAnalyzerProtoData::FrameData& r) {
        RecordLine line;
        line.frameId = r.frameId;
        bool update = false, physics = false;
        std::string sections;
        for (const auto& s : r.cpuFrameData.samplerFrameList) {
            update = update || s.key == kUpdateKey;
            physics = physics || s.key == kPhysicsKey;
            sections += platform::Format(" {0} x{1} {2} ms;", s.key, s.count, s.totalFrameTime);
        }
        line.bothSections = update && physics;
        line.lua = r.memoryFrameData.luaMemory == kLuaMemory;
        // Seconds become whole milliseconds with the fraction cut off: a longest frame of 0.0339 s
        // prints as 33 ms.
        line.text = platform::Format(
            "record {0}: fps x100 {1}, longest frame {2} ms, cpu {3} %, device memory {4} MB, "
            "managed heap {5} MB, lua {6}, gc {7} ({8} KB), draw calls {9}, battery {10} %, "
            "sections:{11}",
            r.frameId, r.cpuFrameData.fps, static_cast<int>(r.frameUseTime * 1000),
            r.cpuFrameData.appCpuUsage, r.memoryFrameData.frameDeviceMemory,
            r.memoryFrameData.managedHeapSize, r.memoryFrameData.luaMemory,
            static_cast<int>(r.gcFrameData.gcCount), r.gcFrameData.gcHeapAlloc,
            r.gfxFrameData.drawCall, r.batteryLevel.batteryLevel, sections);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Swaps the list with an empty one, so the lock is held only briefly and each record is handed
    // out once, in the order Add stored it. With nothing new the result is empty.
    std::vector<RecordLine> Take() {
        std::lock_guard lock(mutex_);
        std::vector<RecordLine> out;
        out.swap(lines_);
        return out;
    }

private:
    std::mutex mutex_;  // guards lines_; the draining thread and the main thread
    std::vector<RecordLine> lines_;
};

// Only its address matters: together with the name given to each handler it tells the bus which
// listener to remove, so the same address must be used to add and to remove.
int gConsole;  // the scenario's identity on the bus

}  // namespace

platform::Task<void> PerfFramesScenario(ScenarioRun& run) {
    auto& player = platform::Player::Current();
    run.Step("the game starts the analyzer with its debug console");
    PerfAnalyzerURI::SetReportBaseUrl(run.BackendUrl() + "/");
    auto game = player.CreateObject("TimedGame");
    game->AddComponent<TimedGame>();
    DrainedRecords drained;
    // Set before Init so that the first record isn't missed: the order check below expects the
    // list to start at frameId 0.
    PerfAnalyzerFrame::SetDrainObserver(
        [&drained](const PerfAnalyzerProtoData::FrameData& r) { drained.Add(r); });
    PerfAnalyzerAgent::Init(kDemoToken, 1, "Main", true);
    // Two outcomes end the wait: the analyzer runs, or the agent is no longer initialized, so a
    // refused start doesn't use up the full 10 seconds. The check after it tells the two apart.
    if (!co_await run.WaitFor([] { return PerfAnalyzer::IsInit() || !PerfAnalyzerAgent::IsInit(); },
                              10000, "the switch reply arrived") ||
        !run.Check(PerfAnalyzer::IsInit(), "the analyzer runs")) {
        PerfAnalyzerFrame::SetDrainObserver(nullptr);
        co_return;
    }
    // Set straight after the start, with no wait in between, since record 0 is checked for this
    // figure too.
    PerfAnalyzerAgent::SetLuaMemory(kLuaMemory);
    MessageManager::AddListener(
        Message_DebugConsole::FpsData::ID,
        MakeHandler<Message_DebugConsole::FpsData>(&gConsole, "perf-frames.1_1", [&run](const auto& m) {
            run.Note(platform::Format(
                "[console] 1_1 sample {0}: fps {1}, average x100 {2}, jank {3}/10 min, big jank "
                "{4}/10 min, stutter {5}",
                m.frameIndex, static_cast<int>(m.fps), static_cast<int>(m.avgFps),
                m.timeJankCount, m.timeBigJankCount, m.timeLagCount));
        }));
    MessageManager::AddListener(
        Message_DebugConsole::HeapAllocData::ID,
        MakeHandler<Message_DebugConsole::HeapAllocData>(
            &gConsole, "perf-frames.1_7", [&run](const auto& m) {
                run.Note(platform::Format("[console] 1_7 heap +{0} KB",
                                          static_cast<int>(m.heapAlloc)));
            }));
    MessageManager::AddListener(
        Message_DebugConsole::GCData::ID,
        MakeHandler<Message_DebugConsole::GCData>(&gConsole, "perf-frames.1_18", [&run](const auto& m) {
            run.Note(platform::Format("[console] 1_18 collections {0}", m.gcCount));
        }));

    run.Step("20 samples, each drained record shown");
    std::vector<RecordLine> records;
    const bool arrived = co_await run.WaitFor(
        [&] {
            // Runs at each poll. The text is printed before the line is moved into records, as the
            // move may leave it empty. One poll can bring several records, so more than 20 may be
            // kept; the checks look at the first 20.
            for (auto& line : drained.Take()) {
                run.Note(line.text);
                records.push_back(std::move(line));
            }
            return records.size() >= kRecords;
        },
        30000, "20 records drained");
    // Starts false when too few records came, so a timeout can't pass just because the loop found
    // nothing wrong.
    bool inOrder = records.size() >= kRecords;
    bool complete = inOrder;
    for (std::size_t i = 0; i < records.size() && i < kRecords; ++i) {
        // A gap, a repeat or a swap fails this: with ids 0, 1, 3 the entry at index 2 holds 3.
        inOrder = inOrder && records[i].frameId == i;
        complete = complete && records[i].bothSections && records[i].lua;
    }
    run.Check(arrived && inOrder, "the records arrived in frameId order");
    run.Check(complete, "each record has both sections and the Lua figure");

    run.Step("the period's statistics");
    // Read while the analyzer still runs. The mean frame is shown in microseconds to keep the
    // detail that whole milliseconds lose: 0.0167 s gives about 16700 us instead of 16 ms.
    run.Note(platform::Format(
        "frames {0}, mean frame {1} us, longest {2} ms, jank {3}/10 min, big jank {4}/10 min, "
        "stutter {5}, drop {6}/h, low {7}/h, excessive calls {8}, cpu {9} %",
        PerfAnalyzerFrame::UpdateCount(),
        static_cast<int>(PerfAnalyzerFrame::AvgFrameUseTime() * 1e6f),
        static_cast<int>(PerfAnalyzerFrame::MaxFrameUseTime() * 1000), PerfAnalyzerCPU::TimeJankCount(),
        PerfAnalyzerCPU::TimeBigJankCount(), PerfAnalyzerCPU::TimeStutter(),
        PerfAnalyzerCPU::HourDropFpsCount(), PerfAnalyzerCPU::HourLowFpsCount(),
        PerfAnalyzerCPU::ExcessiveCallTimer(), PerfAnalyzerCPU::AvgAppCpuUsage()));
    run.Note(platform::Format(
        "gc {0}/10 min, mean gc frame {1} ms, heap {2} KB a frame; device memory peak {3} MB, "
        "growth {4} MB, managed peak {5} MB, lua peak {6}; draw calls peak {7}, screen {8}x{9}; "
        "battery {10} %/h",
        PerfAnalyzerGCFrame::TimeGcCount(), static_cast<int>(PerfAnalyzerGCFrame::AvgGCTime() * 1000),
        PerfAnalyzerGCFrame::FrameHeapAlloc(), PerfAnalyzerMemory::MaxUseMemory(),
        PerfAnalyzerMemory::DiffMemory(), PerfAnalyzerMemory::MaxUseManagedMemory(),
        PerfAnalyzerMemory::MaxLuaMemory(), PerfAnalyzerGFX::MaxDrawCall(),
        PerfAnalyzerGFX::ScreenWidth(), PerfAnalyzerGFX::ScreenHeight(),
        PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel()));
    run.Check(PerfAnalyzerMemory::MaxLuaMemory() == kLuaMemory, "the Lua peak is the game's figure");

    run.Step("the game disposes the analyzer");
    // The handler part is left empty; owner address and name are those used when the listener was
    // added. The handlers refer to run, so they have to go before the scenario ends.
    MessageManager::RemoveListener(Message_DebugConsole::FpsData::ID,
                                   {&gConsole, "perf-frames.1_1", {}});
    MessageManager::RemoveListener(Message_DebugConsole::HeapAllocData::ID,
                                   {&gConsole, "perf-frames.1_7", {}});
    MessageManager::RemoveListener(Message_DebugConsole::GCData::ID,
                                   {&gConsole, "perf-frames.1_18", {}});
    PerfAnalyzerAgent::Dispose();
    PerfAnalyzerFrame::SetDrainObserver(nullptr);
    player.Destroy(*game);
    run.Check(!PerfAnalyzer::IsInit(), "the analyzer is off");
}

}  // namespace sample
