// The report body: list entries byte by byte against hand-written bytes,
// the empty report data, a whole period through the report file and back
// (split, inflate, ReadBody), the text dump of chosen samples, and the
// reader on cut and damaged bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerReportSign.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/ReportErrors.h"
#include "platform/engine/LoadedObjects.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using namespace Quorvel::Perf;
using Bytes = std::vector<std::uint8_t>;
using Data = PerfAnalyzerReportData;
using Proto = PerfAnalyzerProtoData;

// Leaves out whatever the raw buffer holds past the write index.
Bytes Written(const ByteBuffer& b) {
    const auto raw = b.RawBuffer();
    return {raw.begin(), raw.begin() + b.WriteIndex()};
}

// Runs the given writer on a fresh buffer and returns its output, so a list can be compared
// without the rest of the body. Output above 64 bytes, such as the 228-byte summary, makes the
// buffer grow.
template <typename F>
Bytes Encode(F&& write) {
    ByteBuffer b = ByteBuffer::Allocate(64);
    write(b);
    return Written(b);
}

// Together with PutI32 this builds expected bytes without ByteBuffer, so a byte order mistake
// there cannot hide on both sides of a comparison.
void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Lowest byte first; the shift is done unsigned so that negative values keep their bits. 2500 is
// 0x09C4 and becomes C4 09 00 00.
void PutI32(Bytes& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// Fractions are rounded down: -0.2 is stored as -1, where cutting the fraction off would give 0.
// Of the rotation just y is kept, 271.9 as 271 or 0x010F, and the 5 and 8 do not appear. An entry
// takes 22 bytes after the four of the list count.
TEST(ReportDataEntries, TrackPointKeepsWholeUnitsAndOnlyTheYRotation) {
    Proto::AreaPointRotaData p;
    p.frameId = 7;
    p.frameTime = 65.9f;
    p.point = {10.7f, -0.2f, 3.0f};
    p.rota = {5, 271.9f, 8};
    p.speed = 4;
    const Bytes expected = {1,    0,    0, 0,                                      // one point
                            7,    0,                                               // frameId
                            65,   0,                                               // seconds
                            10,   0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0,  // x y z
                            0x0F, 0x01, 0, 0,                                      // 271
                            4,    0};
    EXPECT_EQ(Encode([&](ByteBuffer& b) { Data::SerializeAreaPointRotaList(b, {p}); }), expected);
}

TEST(ReportDataEntries, GridCellRoundsItsTimeUpAndWritesBatchesBeforeSetPass) {
    PerfAnalyzerCustomAreaTag::AreaData c;
    c.frameTime = 12.2f;
    c.jankCount = 3;
    c.bigJankCount = 1;
    c.avgFps = 1200;
    c.frameIndex = 20;
    c.stutter = 0.25f;
    c.errorCount = 2;
    c.xid = -1;
    c.zid = 5;
    c.drawCall = 100;
    c.setPassCall = 20;
    c.batches = 50;
    c.vertices = 12;
    c.triangles = 34;
    c.tag = 99;
    c.index = 3;
    Bytes expected = {1, 0, 0, 0};
    // 12.2 seconds round up to 13, but the jank and stutter values are worked out from the
    // unrounded 12.2.
    PutU16(expected, 13);
    // The expected values come from the same functions that other code can call, so this test
    // fixes their place and width, not their formulas.
    PutU16(expected, PerfAnalyzerCPU::CountJank(3, 12.2f));
    PutU16(expected, PerfAnalyzerCPU::CountJank(1, 12.2f));
    PutI32(expected, PerfAnalyzer::CountAvgFps(1200, 20));
    PutI32(expected, PerfAnalyzerCPU::CountStutter(0.25f, 12.2f));
    PutI32(expected, 2);
    for (std::uint8_t b : Bytes{0xFF, 0xFF, 5, 0}) expected.push_back(b);  // xid -1, zid 5
    for (std::uint16_t v : {100, 50, 20}) PutU16(expected, v);  // drawCall, batches, setPass
    PutI32(expected, 12);
    PutI32(expected, 34);
    const Bytes bytes = Encode([&](ByteBuffer& b) { Data::SerializeCustomAreaDataList(b, {c}); });
    // Four bytes of list count, then 36 for the cell: three 16-bit values, three of 32 bits, two
    // coordinates, three 16-bit draw figures and two 32-bit ones. That leaves no room for tag and
    // index, which are set above but not stored.
    EXPECT_EQ(bytes.size(), 4u + 36u);
    EXPECT_EQ(bytes, expected);
}

TEST(ReportDataEntries, ListsOfTheReportData) {
    // Both index lists get their own count, so the empty second one still takes four zero bytes.
    const Proto::NetworkLossDataForID loss{"c1", 2500, {3, 9}, 0, {}};
    Bytes lossBytes = {1, 0, 0, 0, 2, 0, 'c', '1'};
    PutI32(lossBytes, 2500);
    PutI32(lossBytes, 2);
    PutU16(lossBytes, 3);
    PutU16(lossBytes, 9);
    PutI32(lossBytes, 0);
    PutI32(lossBytes, 0);
    Data::ResourceCategoryData totals;
    totals.frameId = 4;
    // The size goes out first as 64 bits, lowest byte first, followed by a 32-bit count.
    totals.texture = {0x0102030405060708, 9};
    Bytes totalsBytes = {1, 0, 0, 0, 4, 0, 8, 7, 6, 5, 4, 3, 2, 1, 9, 0, 0, 0};
    // The entry is a 2-byte frame id and 96 bytes of totals, 12 of them for the texture; the
    // remaining ones stay zero.
    totalsBytes.resize(4 + 98, 0);
    Data::ResourceCategoryAssets assets;
    assets.frameId = 4;
    // The count differs from the list length on purpose: both are stored, and a writer that
    // derived one from the other would fail.
    assets.textAsset.count = 3;
    assets.textAsset.assets = {{-7, "ab", 300000}};
    Bytes assetsBytes = {1, 0, 0, 0, 4, 0};
    // Seven categories come before the text assets, with a zero count and a zero list length of 4
    // bytes each.
    for (int k = 0; k < 7; ++k) assetsBytes.resize(assetsBytes.size() + 8, 0);
    PutI32(assetsBytes, 3);
    PutI32(assetsBytes, 1);
    // The stored order is name, size, id, though the id comes first in the struct. 300000 is
    // 0x0493E0.
    for (std::uint8_t b :
         Bytes{2, 0, 'a', 'b', 0xE0, 0x93, 0x04, 0, 0, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF})
        assetsBytes.push_back(b);  // name, size 300000 (i64), id -7
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    };
    // The bytes are encoded while the table is built. An empty text is a zero length, an empty
    // list is four zero bytes, and the key event's frame 258 is 0x0102, so a swapped pair would
    // show.
    const Case cases[] = {
        {"tags",
         Encode([](ByteBuffer& b) {
             Data::SerializeMessageString(b, {"a", ""});
         }),
         {2, 0, 0, 0, 1, 0, 'a', 0, 0}},
        {"key events",
         Encode([](ByteBuffer& b) {
             Data::SerializeMessageBytes(b, {{258, "Tag", "x"}});
         }),
         {1, 0, 0, 0, 2, 1, 3, 0, 'T', 'a', 'g', 1, 0, 'x'}},
        {"memory",
         Encode([](ByteBuffer& b) {
             Data::SerializeMemoryFuncList(b, {{5, "f", {{"Pss", -2}}}});
         }),
         {1, 0, 0, 0, 5, 0, 1, 0, 'f', 1, 0, 0, 0, 3, 0, 'P', 's', 's', 0xFE, 0xFF, 0xFF, 0xFF}},
        {"packet loss",
         Encode([&](ByteBuffer& b) { Data::SerializeNetworkLossPackets(b, {loss}); }), lossBytes},
        {"screenshots",
         Encode([](ByteBuffer& b) {
             Data::SerializeScreenShotList(b, {{6, "s"}});
         }),
         {1, 0, 0, 0, 6, 0, 1, 0, 's'}},
        {"census totals",
         Encode([&](ByteBuffer& b) { Data::SerializeResourceCategoryDataList(b, {totals}); }),
         totalsBytes},
        {"biggest assets",
         Encode([&](ByteBuffer& b) { Data::SerializeResourceCategoryAssetList(b, {assets}); }),
         assetsBytes},
        {"empty list",
         Encode([](ByteBuffer& b) { Data::SerializeScreenShotList(b, {}); }),
         {0, 0, 0, 0}},
        {"summary", Encode([](ByteBuffer& b) { Data::SerializeGeneralViewData(b, {}); }),
         Bytes(228, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bytes, c.expected);
    }
}

TEST(ReportDataEntries, SummaryFieldWidthsInOrder) {
    // Sets five fields to small distinct values and looks for their low bytes at fixed offsets. A
    // field added, removed or resized in between moves the later ones.
    Data::GeneralViewData g;
    g.avgFps = 1;
    g.timeJankCount = 2;
    g.resourceCategory[13] = 3;
    g.errorBehaviourUpdateTime = 4;
    g.fixedBehaviourUpdate = 5;
    const Bytes bytes = Encode([&](ByteBuffer& b) { Data::SerializeGeneralViewData(b, g); });
    // Has to hold before the indexing below, which goes up to 224.
    ASSERT_EQ(bytes.size(), 228u);
    EXPECT_EQ(bytes[0], 1);  // field 1, i32
    EXPECT_EQ(bytes[8], 2);  // field 3 after two i32
    // Fields 1-32: 15 x i32 and 17 x u16 = 94 bytes; the census's last i32
    // ends at 150; field 47 follows; field 67 is the last i32.
    EXPECT_EQ(bytes[146], 3);
    // The fourteen census values start at 94, so the last is at 94 + 13 x 4 = 146 and the next
    // field at 150.
    EXPECT_EQ(bytes[150], 4);
    EXPECT_EQ(bytes[224], 5);
}

TEST(ReportDataEntries, LossRatesInTenThousandthsInSinglePrecision) {
    struct Case {
        float rate;
        std::int32_t stored;
    };
    // The fraction is cut off, not rounded: 0.12345 gives 1234 and a third gives 3333. NaN must
    // become 0, as converting it to an integer directly is undefined in C++.
    for (const Case c : {Case{0.12345f, 1234}, Case{0.25f, 2500}, Case{1.0f, 10000}, Case{0, 0},
                         Case{1.0f / 3.0f, 3333}, Case{std::nanf(""), 0}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(Data::LossRate10000(c.rate), c.stored);
    }
}

// A count is read before its entries, so a damaged one could ask for a vite amount of memory.
// Expecting EndOfStreamError, not an allocation failure, shows that the count is held against the
// bytes left. In the last case 3 entries are announced and 4 bytes remain, less than one 22-byte
// entry.
TEST(ReportDataReader, CountsBeyondTheDataReserveNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"count above the bytes left", {3, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = c.bytes;
        ByteBuffer b = ByteBuffer::Wrap(data);
        EXPECT_THROW(Data::UnSerializeAreaPointRotaList(b), EndOfStreamError);
    }
}

// The serializer, the report feature and the collectors of the lists.
class ReportBodyTest : public CaptureFixture {
protected:
    // The screenshot row with a way to list shots (the capture comes later).
    class ShotsForTest : public PerfAnalyzerScreenShot {
    public:
        using PerfAnalyzerScreenShot::AddScreenShotData;
    };

    // Starts the features whose lists end up in the report data. The last entry registers
    // ShotsForTest under the screenshot feature's name, so the serializer collects the shots a
    // test adds through it.
    void StartAll() {
        Start({RegisterSerializeFeature, RegisterSaveReportFeature, RegisterMemoryFeature,
               RegisterPacketLossRateFeature, RegisterCustomAreaTagFeature,
               RegisterCustomLabelFeature, RegisterReportSignFeature,
               RegisterResourceCategoryFeature, [] {
                   PerfAnalyzer::RegisterFeature("PerfAnalyzerScreenShot",
                                                 [] { return std::make_shared<ShotsForTest>(); });
               }});
    }
    // Takes the compressed body from the serializer and inflates it, so the caller sees plain
    // bytes.
    static Bytes Body() {
        return PerfAnalyzerReportFile::InflateBody(PerfAnalyzerSerialize::GetReportSerialize());
    }
    // Besides returning the body, fails if bytes are left over, which would mean that writer and
    // reader disagree on a width.
    static Data::Body Read(Bytes bytes) {
        ByteBuffer b = ByteBuffer::Wrap(bytes);
        auto body = Data::ReadBody(b);
        EXPECT_EQ(b.ReadableLength(), 0);
        return body;
    }
    // The text goes into the sampler, custom and outgoing network lists, so one awkward string is
    // tried in three places. The id also sets the time and the jank flag, which keeps the samples
    // apart.
    static Proto::FrameData Sample(std::uint16_t id, bool markers, const std::string& text) {
        Proto::FrameData f;
        f.frameId = id;
        f.frameUseTime = 0.0167f;
        f.frameTime = 12.3f + id;
        f.cpuFrameData.fps = 5950;
        f.cpuFrameData.isJank = id % 2 == 0;
        f.cpuFrameData.samplerFrameList = {{"Update", 3, 4, 5, 6}, {text, 1, 2, 3, 4}};
        f.customFrameData = {{"敌人", 12}, {text, 3}};
        f.gcFrameData = {2, 3, 4};
        f.batteryLevel = {80, 30, 45};
        f.memoryFrameData.luaMemory = -5;
        f.memoryFrameData.webDynamicMemory = 11;
        f.networkFrameData = {100, 200, 30, 40, {{"login", 10, 5, 2}}, {{text, 7, 7, 1}}};
        f.gfxFrameData = {10, 20, 30, 40, 50};
        f.modelData.isEnabled = markers;
        f.modelData.script.behaviourUpdate = 9;
        f.modelData.other.shaderCreateGpuProgram = 8;
        return f;
    }
};

TEST_F(ReportBodyTest, EmptyPeriodIsTheLengthZeroAndTheBareReportData) {
    RegisterStandIns(false, /*keepRealKeyEvents=*/false);
    RegisterSerializeFeature();
    ASSERT_TRUE(StartAnalyzer(kAllOpen));
    const Bytes body = Body();
    // Four bytes of zero length come first. The 275 after them are 7 for the version text, 4 more,
    // nine list counts of 4 bytes and the 228-byte summary.
    ASSERT_EQ(body.size(), 4u + 275u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 11),
              (Bytes{0, 0, 0, 0, 5, 0, '0', '.', '4', '.', '5'}));
    EXPECT_EQ(Bytes(body.begin() + 15, body.begin() + 51), Bytes(36, 0));  // nine empty lists
    EXPECT_TRUE(Logs().Contains("[Perfanalyzer] GZip 压缩，源数据大小:279 => "));
}

TEST_F(ReportBodyTest, NothingWhileTheSerializerIsOff) {
    Start({RegisterSaveReportFeature});
    EXPECT_TRUE(PerfAnalyzerSerialize::GetReportSerialize().empty());
    ByteBuffer b = ByteBuffer::Allocate(8);
    // The call must leave the buffer untouched, not write an empty body.
    PerfAnalyzerSerialize::OnSerializeReportData(b);
    EXPECT_EQ(b.WriteIndex(), 0);
}

TEST_F(ReportBodyTest, APeriodReadsBackWholeThroughTheReportFile) {
    StartAll();
    auto* shots = Running<ShotsForTest>();
    // Ends the test if the screenshot row is not the test class, as shots is used further down.
    ASSERT_NE(shots, nullptr);
    RunSamples(2);
    // The game's lists.
    PerfAnalyzerAgent::SetTag("第一关");
    PerfAnalyzerAgent::SetReportSign("boss");
    PerfAnalyzerAgent::SetReportSign("boss");  // duplicates kept
    // Stands in for the loaded objects: two per kind, with the larger one's size depending on the
    // kind so that mixed-up categories differ. It must be set before the check below is started.
    platform::LoadedObjects::SetScriptForTest([](platform::LoadedObjectKind kind) {
        return std::vector<platform::LoadedObject>{
            {static_cast<std::int32_t>(kind) + 1, "big", 40000 + static_cast<std::int64_t>(kind)},
            {50, "small", 100}};
    });
    PerfAnalyzerAgent::StartResourceAssetsCheck();
    PerfAnalyzerAgent::UseMemoryLog("load map", [] {});
    PerfAnalyzerAgent::AddListenerOutLossData("conn", [](std::uint16_t) {});
    RunSamples(3);
    // This leaves two entries in the lost indexes and a rate above zero; both are checked on the
    // body that is read back.
    PerfAnalyzerAgent::SetOutLossIndex("conn", 3);
    // Taken now because the samples run below move the frame index on.
    const std::uint16_t shotAt = PerfAnalyzer::FrameIndex();
    shots->AddScreenShotData({shotAt, "shot-1.jpg"});
    // Moves x from 0 to 43.5 and z from 120 down to 91, with a sample after each step. That is far
    // enough for the track to fill and for at least two grid cells to appear.
    for (int i = 0; i < 30; ++i) {
        PerfAnalyzerCustomAreaTag::SetPointAndRota(1.5f * i, 0, 120.0f - i, 0, 90, 0);
        RunSamples(1);
    }
    // Samples as the drain hands them over: markers on and off, texts of
    // 1024 bytes (kept) and 1025 bytes (written empty).
    const std::vector<Proto::FrameData> samples = {Sample(1, true, std::string(1024, 'k')),
                                                   Sample(2, false, std::string(1025, 'x')),
                                                   Sample(3, true, "ünïcødé ✓")};
    // Handed straight to the serializer. The samples run above add no frame records here, so the
    // body must hold exactly these three.
    for (const auto& s : samples) PerfAnalyzerSerialize::FrameDataSerialize(s);

    // No sample runs between here and the comparisons, so the values in the body, in the header
    // and in the live collectors belong to the same moment.
    const Bytes compressed = PerfAnalyzerSerialize::GetReportSerialize();
    ByteBuffer meta = ByteBuffer::Allocate(PerfAnalyzerSaveReport::kMetaBufferCapacity);
    PerfAnalyzerSaveReport::OnGetMetaData(meta);
    const Bytes file = PerfAnalyzerSaveReport::ReportFileBytes(
        Written(meta), compressed, PerfAnalyzerSaveReport::ReportType::Normal);
    // Takes the file apart again; the compressed body must come back unchanged before it is worth
    // inflating.
    const auto parts = PerfAnalyzerReportFile::Split(file);
    EXPECT_EQ(parts.body, compressed);
    const auto header = PerfAnalyzerReportFile::ReadMetaHeader(parts.meta);
    const Data::Body body = Read(PerfAnalyzerReportFile::InflateBody(parts.body));

    // A wrong number stops the test here, as the checks below index the frames.
    ASSERT_EQ(body.frames.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(body.frames[i], PerfAnalyzerFrameRecord::Expected(samples[i]));
    }
    EXPECT_EQ(body.frames[0].customFrameData[1].name, std::string(1024, 'k'));
    EXPECT_EQ(body.frames[1].customFrameData[1].name, "");
    // 0.0167 seconds stored as whole microseconds.
    EXPECT_EQ(body.frames[0].frameUseTime, 16700);
    EXPECT_TRUE(body.frames[0].modelData.isEnabled);
    EXPECT_FALSE(body.frames[1].modelData.isEnabled);

    const auto& d = body.data;
    EXPECT_EQ(d.version, "0.4.5");
    EXPECT_EQ(d.frameIndex, PerfAnalyzer::FrameIndex());
    EXPECT_EQ(d.reportSeconds, header.reportSeconds);
    // Compared with the collector's own list, so events that the run itself added are covered too.
    // The search after it makes sure that the tag is among them.
    EXPECT_EQ(d.keyEvents, PerfAnalyzerKeyEventMessage::FrameMessages());
    EXPECT_TRUE(std::any_of(d.keyEvents.begin(), d.keyEvents.end(), [](const auto& e) {
        return e.messageType == "Tag" && e.messageInfo == "第一关";
    }));
    // The script is static state and would otherwise still answer in later tests. It is removed
    // ahead of the assertions below, which leave the function when they fail.
    platform::LoadedObjects::SetScriptForTest(nullptr);
    // The list keeps both calls, while the header carries the sign once.
    EXPECT_EQ(d.reportList, (std::vector<std::string>{"boss", "boss"}));
    EXPECT_EQ(header.reportSign, "boss");
    EXPECT_EQ(d.resourceCategoryData, PerfAnalyzerResourceCategory::DataResourcesList());
    ASSERT_EQ(d.resourceCategoryData.size(), 1u);
    EXPECT_EQ(d.resourceCategoryData[0].texture.count, 2);
    EXPECT_EQ(d.resourceCategoryAssets, PerfAnalyzerResourceCategory::AssetsResourcesList());
    ASSERT_EQ(d.resourceCategoryAssets.size(), 1u);
    // The script offers two font objects, of which this list keeps one.
    EXPECT_EQ(d.resourceCategoryAssets[0].font.assets.size(), 1u);
    EXPECT_EQ(d.summary.resourceCategory[0], 2);                     // textureCount
    // 40100 bytes are 39 whole KB.
    EXPECT_EQ(d.summary.resourceCategory[1], (40000 + 100) / 1024);  // textureMemory, KB
    EXPECT_EQ(d.memoryFuncList, PerfAnalyzerMemory::FuncList());
    ASSERT_EQ(d.memoryFuncList.size(), 1u);
    EXPECT_EQ(d.networkLoss, PerfAnalyzerPacketLossRate::OnGetNetworkLossList());
    ASSERT_EQ(d.networkLoss.size(), 1u);
    EXPECT_EQ(d.networkLoss[0].outLossIndex.size(), 2u);
    EXPECT_EQ(d.screenShots, (std::vector<Proto::ScreenShotData>{{shotAt, "shot-1.jpg"}}));
    // Stored points have lost their fractions, so the live ones go through the same conversion
    // before the two are compared.
    std::vector<Data::AreaPointRota> track;
    for (const auto& p : PerfAnalyzerCustomAreaTag::GetPointRotaDataList())
        track.push_back(Data::ToStored(p));
    EXPECT_EQ(d.pointRota, track);
    EXPECT_FALSE(track.empty());
    std::vector<Data::AreaCell> cells;
    for (const auto& c : PerfAnalyzerCustomAreaTag::GetAreaDataList())
        cells.push_back(Data::ToStored(c));
    EXPECT_EQ(d.areaCells, cells);
    EXPECT_GE(cells.size(), 2u);
    // The rate is written in the body and in the header, and the two must agree.
    EXPECT_EQ(d.summary.outLossRate, header.outLossRate);
    EXPECT_EQ(d.summary.outLossRate,
              static_cast<std::int32_t>(PerfAnalyzerPacketLossRate::OnGetOutLossRate() * 10000.0f));
    // Keeps the comparisons above from passing on zeros.
    EXPECT_GT(d.summary.outLossRate, 0);
    EXPECT_EQ(d.summary.avgFps, PerfAnalyzer::AvgFps());
    EXPECT_EQ(d.summary.avgFps, header.avgFps);

    // The dump of sample 3 and of no sample.
    std::vector<std::string> lines;
    const Bytes raw = PerfAnalyzerReportFile::InflateBody(parts.body);
    // Frames 3 and 7 are chosen and x is skipped. Frame 7 has no record, yet its heading is still
    // printed.
    PerfAnalyzerSerialize::UnSerialize(raw, "3,x,7",
                                       [&](const std::string& l) { lines.push_back(l); });
    // Captures lines by reference, so it also works on the second dump after the clear.
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(lines.at(0), "开始进行反序列化");
    EXPECT_TRUE(has("指定帧 3"));
    EXPECT_TRUE(has("指定帧 7"));
    // 16700 microseconds are printed as 16.7 ms. The frame time is 12.3 + 3 seconds, stored as 153
    // tenths.
    EXPECT_TRUE(has("frameId: 3 每帧耗时平均: 16.7 毫秒  实际时间： 15.3 秒"));
    // The sample's battery values are 80, 30 and 45; the dump must give 45 to the battery and 30
    // to the CPU.
    EXPECT_TRUE(has("【硬件】当前第 3 帧 电量 80 电池温度 45 cpu 温度 30"));
    EXPECT_TRUE(has("【自定义】当前第 3 帧 ünïcødé ✓ 3"));
    // Frame 1 is in the body but was not chosen, so its details must not appear.
    EXPECT_FALSE(has("当前第 1 帧 gcCount"));
    EXPECT_TRUE(has("type Tag, sign 第一关"));
    EXPECT_TRUE(has("【内存测量】"));
    EXPECT_TRUE(has("玩家数量:1"));
    EXPECT_TRUE(has("【区域性能】"));
    EXPECT_TRUE(lines.back().starts_with("【概览数据】"));
    lines.clear();
    // With no frame chosen the frame lines are left out, while the version line and the closing
    // summary are still printed.
    PerfAnalyzerSerialize::UnSerialize(raw, "", [&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(has("frameId:"));
    EXPECT_TRUE(has("解析数据 版本号0.4.5 总帧数"));
    EXPECT_TRUE(lines.back().starts_with("【概览数据】"));
    // Both dumps must have given back what they took from the pool.
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);
}

TEST_F(ReportBodyTest, CutAndDamagedBodiesRaiseOnlyTheReadErrors) {
    StartAll();
    PerfAnalyzerAgent::SetTag("t");
    PerfAnalyzerAgent::UseMemoryLog("m", [] {});
    for (std::uint16_t i = 1; i <= 4; ++i)
        PerfAnalyzerSerialize::FrameDataSerialize(Sample(i, i % 2 == 1, "名前"));
    const Bytes body =
        PerfAnalyzerReportFile::InflateBody(PerfAnalyzerSerialize::GetReportSerialize());
    // Shows that the starting bytes are good, so errors further down come from the damage.
    Read(body);  // whole: reads to the end

    // A cut dump ends with the end of stream after the lines before it.
    std::vector<std::string> lines;
    // The summary is the last 228 bytes of the body, so removing 100 cuts into it. The frames and
    // lists before it are complete and their lines come out, but the summary line cannot.
    const Bytes cut(body.begin(), body.end() - 100);
    EXPECT_THROW(PerfAnalyzerSerialize::UnSerialize(
                     cut, "1", [&](const std::string& l) { lines.push_back(l); }),
                 EndOfStreamError);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("frameId: 1 "); }));
    EXPECT_FALSE(lines.back().starts_with("【概览数据】"));
    // Buffers must go back to the pool even when the dump ends with an exception.
    EXPECT_EQ(ByteBufferPool::CheckCount(), 0);

    std::mt19937 random(20261227);
    int errors = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = body;
        if (round % 2 == 0) {
            // The new length is at most one below the full size, so an even round is always a real
            // cut and has to raise an error.
            damaged.resize(std::uniform_int_distribution<std::size_t>(0, body.size() - 1)(random));
        } else {
            // Flips three single bits. They can hit plain values, or in rare cases undo each
            // other, so an odd round may read without an error.
            for (int flips = 0; flips < 3; ++flips)
                damaged[std::uniform_int_distribution<std::size_t>(0, body.size() - 1)(random)] ^=
                    static_cast<std::uint8_t>(1u << (random() % 8));
        }
        // An exception of another type is not caught and fails the test, which is the point of the
        // loop. A successful read is not counted.
        try {
            ByteBuffer b = ByteBuffer::Wrap(damaged);
            Data::ReadBody(b);
        } catch (const EndOfStreamError&) {
            ++errors;
        } catch (const IndexOutOfRangeError&) {
            ++errors;
        } catch (const DecodingError&) {
            ++errors;
        }
    }
    // The even rounds give exactly 1000 errors, so passing this takes at least one more from the
    // flipped bits.
    EXPECT_GT(errors, 1000);  // every cut fails; flips may still read
}

TEST_F(ReportBodyTest, AnUnwritableTextDropsTheBodyWithItsLine) {
    StartAll();
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The name is accepted here
    // and fails when the body is written, so the result is an empty body and a log line, not an
    // exception.
    PerfAnalyzerAgent::UseMemoryLog(std::string("bad \xC3\x28 name"), [] {});
    EXPECT_TRUE(PerfAnalyzerSerialize::GetReportSerialize().empty());
    EXPECT_TRUE(Logs().Contains("[PerfAnalyzer] 序列化失败: "));
    // The store lock is free again: a record still goes in.
    PerfAnalyzerSerialize::FrameDataSerialize(Sample(1, false, "ok"));
    // Also shows that the failed attempt did not leave the frame store closed to new records.
    EXPECT_FALSE(PerfAnalyzerSerialize::CopyFrameBytes().empty());
}

TEST(CheckFrames, SelectionTexts) {
    struct Case {
        const char* text;
        std::vector<std::uint16_t> chosen;
    };
    // Numbers must fit 16 bits, so 65536 and -1 are dropped. Repeats and order are kept, empty
    // pieces are skipped, and spaces are not trimmed, which is why " 4,9 " selects nothing.
    for (const Case& c : {Case{"3,x,7", {3, 7}}, Case{"", {}}, Case{"65535,65536,-1", {65535}},
                          Case{"5,5", {5, 5}}, Case{" 4,9 ", {}}, Case{",,2", {2}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PerfAnalyzerSerialize::ParseCheckFrames(c.text), c.chosen);
    }
}

}  // namespace
}  // namespace perftest
