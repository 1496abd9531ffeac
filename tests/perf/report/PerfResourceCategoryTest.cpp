// The resource census on the manual clock with a scripted object list: one
// kind per tick at least 0.5 s of real time apart, records stamped with the
// sample index of the start, the largest objects above 30000 bytes (20, or
// 30 with the text assets at the high level) largest first with equal
// sizes in the order found, maxima per period in KB, the slow-scan line,
// starts ignored while a census runs or after the console closed.
#include <gtest/gtest.h>

#include <map>

#include "perf/MessageDebugConsole.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "platform/engine/LoadedObjects.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::Message_DebugConsole;
using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerResourceCategory;
using Kind = platform::LoadedObjectKind;
using Object = platform::LoadedObject;
using Asset = PerfAnalyzerResourceCategory::ResourceCategoryAsset;
using Census = PerfAnalyzerResourceCategory;

// The order matters, since the scanned kinds are compared with this list in sequence. Text assets
// are missing because only a non-zero level adds them.
constexpr Kind kDefaultKinds[] = {Kind::Texture,       Kind::Mesh,      Kind::Material,
                                  Kind::Shader,        Kind::AnimationClip, Kind::AudioClip,
                                  Kind::Font};

// Objects of the given sizes, ids from `firstId`, names "<prefix><id>".
std::vector<Object> Objects(const std::vector<std::int64_t>& sizes, std::int32_t firstId = 1,
                            const std::string& prefix = "tex") {
    std::vector<Object> out;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto id = firstId + static_cast<std::int32_t>(i);
        out.push_back({id, prefix + std::to_string(id), sizes[i]});
    }
    return out;
}

// Turns scripted objects into the records the census should list. The order is kept, so comparing
// the vectors checks sorting as well as id, name and size.
std::vector<Asset> Assets(const std::vector<Object>& objects) {
    std::vector<Asset> out;
    for (const auto& o : objects) out.push_back({o.instanceId, o.name, o.runtimeMemorySize});
    return out;
}

class PerfResourceCategoryTest : public CaptureFixture {
protected:
    struct Scan {
        Kind kind;
        std::int64_t realtimeMs;
    };

    void SetUp() override {
        CaptureFixture::SetUp();
        // The scan is recorded before the clock moves, so realtimeMs is the moment a scan starts,
        // not when it ends. A kind that a test never filled gets an empty list through operator[].
        platform::LoadedObjects::SetScriptForTest([this](Kind kind) {
            scans_.push_back({kind, Clock().RealtimeMs()});
            if (auto it = slowMs_.find(kind); it != slowMs_.end())
                Clock().AdvanceRealtimeNs(it->second * 1000000);
            return objects_[kind];
        });
    }
    void TearDown() override {
        // The script captures the fixture, so it has to be removed before the fixture is
        // destroyed.
        platform::LoadedObjects::SetScriptForTest(nullptr);
        CaptureFixture::TearDown();
    }
    void StartCensusFeature() { Start({Quorvel::Perf::RegisterResourceCategoryFeature}); }
    static Census* Feature() { return Running<Census>(); }

    // Frames of 16 ms until the census in progress completed (at most 10 s).
    void RunUntilIdle() {
        // 625 frames of 16 ms are 10 seconds, while seven kinds half a second apart need a little
        // over three. The bound keeps a census that never ends from hanging the test, and the
        // assertion after it then fails.
        for (int i = 0; i < 625 && Feature() && Feature()->IsChecking(); ++i) P().RunFrame(16);
        ASSERT_FALSE(Feature()->IsChecking());
    }
    // One whole census from now.
    void RunCensus() {
        PerfAnalyzerAgent::StartResourceAssetsCheck();
        RunUntilIdle();
    }
    std::vector<Kind> ScannedKinds() const {
        std::vector<Kind> kinds;
        for (const auto& s : scans_) kinds.push_back(s.kind);
        return kinds;
    }

    std::map<Kind, std::vector<Object>> objects_;
    std::map<Kind, std::int64_t> slowMs_;  // a scan's duration
    std::vector<Scan> scans_;
    std::int64_t lastCensusEndMs_ = 0;  // the first census's last scan
};

TEST_F(PerfResourceCategoryTest, ACensusScansOneKindPerHalfSecondAndCarriesItsStartSample) {
    objects_[Kind::Texture] = Objects({40000, 50000, 100});
    objects_[Kind::Mesh] = Objects({31000}, 10, "mesh");
    objects_[Kind::Font] = Objects({30000, 2000}, 20, "font");
    StartCensusFeature();
    RunSamples(42);
    ASSERT_EQ(PerfAnalyzer::FrameIndex(), 42);
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    P().RunFrame(16);
    ASSERT_EQ(scans_.size(), 1u);  // the first kind on the next tick
    RunUntilIdle();
    lastCensusEndMs_ = scans_.back().realtimeMs;

    EXPECT_EQ(ScannedKinds(), std::vector<Kind>(std::begin(kDefaultKinds), std::end(kDefaultKinds)));
    for (std::size_t i = 1; i < scans_.size(); ++i)
        EXPECT_GE(scans_[i].realtimeMs - scans_[i - 1].realtimeMs, 500) << i;
    // Seven scans have six gaps of at least 500 ms, which makes 3000 ms from first to last.
    EXPECT_GE(scans_.back().realtimeMs - scans_.front().realtimeMs, 3000);

    const auto data = Census::DataResourcesList();
    const auto assets = Census::AssetsResourcesList();
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(data[0].frameId, 42);
    EXPECT_EQ(assets[0].frameId, 42);
    // The sum and the count take in each object found, even the one of 100 bytes: 40000 + 50000 +
    // 100 = 90100. The 30000 byte limit applies only to the asset list.
    EXPECT_EQ(data[0].texture, (PerfAnalyzerResourceCategory::ResourceCategory{90100, 3}));
    EXPECT_EQ(data[0].mesh, (PerfAnalyzerResourceCategory::ResourceCategory{31000, 1}));
    EXPECT_EQ(data[0].font, (PerfAnalyzerResourceCategory::ResourceCategory{32000, 2}));
    EXPECT_EQ(data[0].material, PerfAnalyzerResourceCategory::ResourceCategory{});
    EXPECT_EQ(data[0].textAsset, PerfAnalyzerResourceCategory::ResourceCategory{});
    EXPECT_EQ(assets[0].texture.count, 3);
    // Sorted by size, so id 2 comes before id 1. The object of 100 bytes is left out of the list
    // while the count stays at 3.
    EXPECT_EQ(assets[0].texture.assets,
              (std::vector<Asset>{{2, "tex2", 50000}, {1, "tex1", 40000}}));
    EXPECT_EQ(assets[0].font.count, 2);
    EXPECT_TRUE(assets[0].font.assets.empty());  // exactly 30000 is not listed

    // The next census waits its half second after the last kind, then lands
    // as the second record.
    scans_.clear();
    const auto second = PerfAnalyzer::FrameIndex();
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    P().RunFrame(16);
    // The half-second spacing carries over from the last scan of the previous census. A new start
    // does not reset it, so the first tick scans nothing here.
    EXPECT_TRUE(scans_.empty());
    RunUntilIdle();
    ASSERT_EQ(scans_.size(), 7u);
    EXPECT_GE(scans_.front().realtimeMs - lastCensusEndMs_, 500);
    ASSERT_EQ(Census::DataResourcesList().size(), 2u);
    EXPECT_EQ(Census::DataResourcesList()[1].frameId, second);
}

TEST_F(PerfResourceCategoryTest, BiggestObjectsAndMaximaFollowTheRules) {
    std::vector<std::int64_t> twentyFive;
    // The sizes run from 30001 to 54001 in steps of 1000, so all 25 pass the limit and only the
    // capacity decides what is listed.
    for (int i = 0; i < 25; ++i) twentyFive.push_back(30001 + i * 1000);
    auto topTwenty = Objects(twentyFive);
    // The objects were made in ascending order. Reversed and cut to 20 they run from 54001 down to
    // 35001, and the five smallest drop out.
    std::reverse(topTwenty.begin(), topTwenty.end());
    topTwenty.resize(20);

    std::vector<std::int64_t> twentyEqual(20, 40000);
    twentyEqual.push_back(40000);  // equal to the smallest listed: does not replace it
    twentyEqual.push_back(40001);  // larger: replaces the last one
    auto equalKept = Objects(twentyEqual);
    // Index 21 is the object of 40001 bytes, which goes to the front. It pushes out the last
    // listed one, index 19, so 0 to 18 remain; index 20 never got in, because an equal size does
    // not replace a listed object.
    std::vector<Object> equalExpected = {equalKept[21]};
    equalExpected.insert(equalExpected.end(), equalKept.begin(), equalKept.begin() + 19);

    struct Case {
        const char* name;
        std::vector<Object> textures;
        std::vector<Object> listed;
        std::int64_t total;
        std::int32_t maxMemoryKb;
    };
    // Kilobytes are cut, not rounded: 90001 / 1024 is about 87.9 and gives 87. In the first case
    // the 25 sizes add up to 750,025 + 300,000 = 1,050,025 bytes, or 1025 KB.
    const Case cases[] = {
        {"25 large ones keep the 20 largest", Objects(twentyFive), topTwenty,
         25 * 30001 + 1000 * (24 * 25 / 2), static_cast<std::int32_t>((25 * 30001 + 300000) / 1024)},
        {"30000 bytes count but are never listed", Objects({30000, 30000, 30001}),
         {Objects({30000, 30000, 30001})[2]}, 90001, 87},
        {"equal sizes keep the order found", Objects({35000, 50000, 35000, 35000}, 7),
         {Objects({35000, 50000, 35000, 35000}, 7)[1], Objects({35000, 50000, 35000, 35000}, 7)[0],
          Objects({35000, 50000, 35000, 35000}, 7)[2], Objects({35000, 50000, 35000, 35000}, 7)[3]},
         155000, 151},
        {"at capacity an equal size stays out, a larger one enters", equalKept, equalExpected,
         21 * 40000 + 40001, (21 * 40000 + 40001) / 1024},
        {"10,240,000 bytes are 10000 KB", Objects({10240000}), Objects({10240000}), 10240000, 10000},
        {"nothing loaded", {}, {}, 0, 0},
    };
    StartCensusFeature();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the records and the maxima, so each case sees exactly one record. Without it the
        // larger maxima of earlier cases would still stand when nothing is loaded.
        PerfAnalyzer::ALLReStart();
        objects_[Kind::Texture] = c.textures;
        RunCensus();
        const auto assets = Census::AssetsResourcesList();
        const auto data = Census::DataResourcesList();
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_EQ(assets[0].texture.assets, Assets(c.listed));
        EXPECT_EQ(assets[0].texture.count, static_cast<std::int32_t>(c.textures.size()));
        EXPECT_EQ(data[0].texture.size, c.total);
        EXPECT_EQ(Census::Maxima().textureCount, static_cast<std::int32_t>(c.textures.size()));
        EXPECT_EQ(Census::Maxima().textureMemory, c.maxMemoryKb);
    }
}

TEST_F(PerfResourceCategoryTest, MaximaAreThePeriodsLargestAndARestartZeroesThem) {
    StartCensusFeature();
    objects_[Kind::Texture] = Objects({10240000, 5000});
    objects_[Kind::Mesh] = Objects({2048, 2048, 2048}, 10);
    RunCensus();
    objects_[Kind::Texture] = Objects({1024, 1024, 1024});  // more objects, less memory
    objects_[Kind::Mesh] = {};
    RunCensus();
    auto m = Census::Maxima();
    // Count and memory are separate maxima and may come from different censuses: the 3 is from the
    // second one, the 10004 KB from the first.
    EXPECT_EQ(m.textureCount, 3);
    EXPECT_EQ(m.textureMemory, (10240000 + 5000) / 1024);
    // The second census found no meshes at all, yet the 3 objects and 6144 / 1024 = 6 KB of the
    // first one remain.
    EXPECT_EQ(m.meshCount, 3);
    EXPECT_EQ(m.meshMemory, 6);
    EXPECT_EQ(Census::DataResourcesList().size(), 2u);

    // A census under way when the period restarts lands in the new period
    // with the sample index it started at.
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    // Read before a frame runs, so it is the sample index the census took at its start. The record
    // must keep it although the restart comes before the census ends.
    const auto started = PerfAnalyzer::FrameIndex();
    P().RunFrame(16);
    PerfAnalyzer::ALLReStart();
    EXPECT_EQ(Census::Maxima(), Census::CategoryMaxima{});
    EXPECT_TRUE(Census::DataResourcesList().empty());
    EXPECT_TRUE(Census::AssetsResourcesList().empty());
    RunUntilIdle();
    ASSERT_EQ(Census::DataResourcesList().size(), 1u);
    EXPECT_EQ(Census::DataResourcesList()[0].frameId, started);
}

TEST_F(PerfResourceCategoryTest, TheHighLevelAddsTextAssetsAndKeepsThirty) {
    std::vector<std::int64_t> thirtyFive;
    // All 35 sizes are above the limit and more than either capacity, so the number listed shows
    // directly whether 20 or 30 applies.
    for (int i = 0; i < 35; ++i) thirtyFive.push_back(40000 + i);
    objects_[Kind::Texture] = Objects(thirtyFive);
    objects_[Kind::TextAsset] = Objects({50000, 60000}, 100, "text");
    StartCensusFeature();

    struct Step {
        const char* name;
        std::int32_t level;  // sent as "1_31"
        std::size_t kinds;
        std::size_t listed;
        std::int32_t saveNum;
    };
    // The steps build on each other: a level stays in force until the next message, and the last
    // step needs the 0 before it. The -1 of the first step sends nothing and so tests the state
    // after the start.
    const Step steps[] = {
        {"default", -1, 7, 20, 20},
        {"high level", 1, 8, 30, 30},
        {"any non-zero level is high", 3, 8, 30, 30},
        {"level 0 drops it", 0, 7, 20, 20},
        {"0 again changes nothing", 0, 7, 20, 20},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.level >= 0)
            Message_DebugConsole::ProfilerLevelChange::Send(s.level);
        // The capacity figure itself changes as soon as the message arrives, before another census
        // has run.
        EXPECT_EQ(Feature()->SaveNum(), s.saveNum);
        // The capacity applies to lists made after the change.
        PerfAnalyzer::ALLReStart();
        // This census is run only to be thrown away. The one after the next restart is measured,
        // so its lists are certain to be made after the level change, and scans_ is cleared to
        // count that one alone.
        RunCensus();
        PerfAnalyzer::ALLReStart();
        scans_.clear();
        RunCensus();
        EXPECT_EQ(scans_.size(), s.kinds);
        const auto assets = Census::AssetsResourcesList();
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_EQ(assets[0].texture.assets.size(), s.listed);
        const auto data = Census::DataResourcesList();
        EXPECT_EQ(data[0].textAsset.count, s.kinds == 8 ? 2 : 0);
        EXPECT_EQ(assets[0].textAsset.assets.size(), s.kinds == 8 ? 2u : 0u);
    }
    // Text assets have no maxima.
    EXPECT_EQ(Census::Maxima().textureCount, 35);
}

TEST_F(PerfResourceCategoryTest, TheLevelAnsweredAtInitCountsAndADropMidCensusEndsIt) {
    // The level has to be set before the start because the feature asks for it at init. No change
    // message is sent in this test before the eight kinds are checked.
    PerfAnalyzer::OnSetProfilerLevel(1);  // the core answers "1_26" with 1
    StartCensusFeature();
    EXPECT_EQ(Feature()->CheckList().size(), 8u);
    EXPECT_EQ(Feature()->SaveNum(), 30);

    // The level drops after the font's turn, while the text assets are due.
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    // Stops right after the seventh scan, while the census is still running and the text assets
    // are due as the eighth.
    for (int i = 0; i < 625 && scans_.size() < 7; ++i) P().RunFrame(16);
    ASSERT_EQ(scans_.size(), 7u);
    Message_DebugConsole::ProfilerLevelChange::Send(0);
    RunUntilIdle();
    // With the last kind gone the census finishes without an eighth scan and still delivers its
    // record; it neither hangs nor is thrown away.
    EXPECT_EQ(scans_.size(), 7u);
    EXPECT_EQ(Census::DataResourcesList().size(), 1u);
    // The level belongs to the core and would otherwise carry over into later tests, which expect
    // seven kinds.
    PerfAnalyzer::OnSetProfilerLevel(0);
}

TEST_F(PerfResourceCategoryTest, StartsAreIgnoredWhileACensusRunsAndAfterTheConsoleClosed) {
    StartCensusFeature();
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    const auto first = PerfAnalyzer::FrameIndex();
    // Moves the sample index on, so if the second start were accepted the record would carry a
    // later index than the first one.
    RunSamples(3);
    PerfAnalyzerAgent::StartResourceAssetsCheck();  // ignored: one runs
    RunUntilIdle();
    ASSERT_EQ(Census::DataResourcesList().size(), 1u);
    EXPECT_EQ(Census::DataResourcesList()[0].frameId, first);
    EXPECT_EQ(scans_.size(), 7u);

    Message_DebugConsole::ClosePerfanalyzerUI::Send();
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    // 300 frames are 4.8 seconds, longer than a whole census even with its first half-second wait,
    // so the unchanged counts mean that nothing started and not that it is still waiting.
    for (int i = 0; i < 300; ++i) P().RunFrame(16);
    EXPECT_EQ(scans_.size(), 7u);
    EXPECT_EQ(Census::DataResourcesList().size(), 1u);
}

TEST_F(PerfResourceCategoryTest, AScanOverTenMillisecondsIsLogged) {
    slowMs_[Kind::Mesh] = 20;
    // The two durations enclose the limit: 20 ms gives a line, while exactly 10 ms gives none, so
    // the comparison is strictly greater.
    slowMs_[Kind::Shader] = 10;  // exactly 10: not logged
    StartCensusFeature();
    RunCensus();
    auto lines = Events("CustomLog");
    // Other log lines may share this event, so only those about the census are kept before the
    // exact comparison.
    std::erase_if(lines, [](const std::string& l) { return l.find("资源详情类型") == std::string::npos; });
    EXPECT_EQ(lines, (std::vector<std::string>{"资源详情类型 Mesh 耗时 20 ms"}));
}

TEST_F(PerfResourceCategoryTest, OffNothingStartsAndTheGettersAnswerEmpty) {
    StartCensusFeature();
    objects_[Kind::Texture] = Objects({50000});
    // Produces a record and non-zero maxima first, so the empty answers after Dispose are not
    // simply the state of a census that never ran.
    RunCensus();
    PerfAnalyzerAgent::Dispose();
    EXPECT_TRUE(Census::DataResourcesList().empty());
    EXPECT_TRUE(Census::AssetsResourcesList().empty());
    EXPECT_EQ(Census::Maxima(), Census::CategoryMaxima{});
    scans_.clear();
    // Calls the feature's static entry directly, without the agent, to check that it does nothing
    // by itself while the feature is off. The 1.6 seconds that follow would be enough for several
    // scans.
    Census::OnStartResourceAssetsCheck();
    for (int i = 0; i < 100; ++i) P().RunFrame(16);
    EXPECT_TRUE(scans_.empty());
}

}  // namespace
}  // namespace perftest
