/*
 * Turns the lists and summary of a performance report into bytes and back. Each Serialize method
 * walks its records through WriteList, and its counterpart reads the same fields in the same order
 * through ReadList. Track points and area cells first pass through ToStored, which rounds and
 * scales them, so their readers return the stored form and not the captured one. ReadBody is the
 * entry point for a whole body: frame records first, then ReadReportData, which calls the list
 * readers one after another. The bytes carry no tags or field names, so a change to the order or
 * width on one side must be matched on the other.
 */
#include "perf/report/PerfAnalyzerReportData.h"

#include "perf/PerfAnalyzer.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ReportListCount.h"

namespace Quorvel::Perf {

namespace {

using Data = PerfAnalyzerReportData;
using Proto = PerfAnalyzerProtoData;

// Writes the entry count as an i32, then has writeEntry put out each entry. An empty list still
// takes four bytes, which the reader needs to stay aligned with whatever follows.
template <typename T, typename F>
void WriteList(ByteBuffer& b, const std::vector<T>& list, F&& writeEntry) {
    b.Write(static_cast<std::int32_t>(list.size()));
    for (const auto& e : list) writeEntry(e);
}

// minEntryBytes: the fewest bytes one entry takes (every text at least its
// two count bytes), so a count beyond the data reserves nothing.
template <typename T, typename F>
std::vector<T> ReadList(ByteBuffer& b, std::int32_t minEntryBytes, F&& readEntry) {
    // The minimum must not exceed the real size of the smallest entry, or valid lists could be
    // refused. With 36-byte entries and 72 bytes left, for instance, no count above 2 can be
    // genuine.
    const std::int32_t n = ReadListCount(b, minEntryBytes);
    std::vector<T> list;
    // The cast would turn a negative count into a huge size, so this line depends on ReadListCount
    // for a count in range.
    list.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) list.push_back(readEntry());
    return list;
}

// Visitor for ForEachField that writes each value and ignores its name. The declared type of the
// field selects the Write overload and with it the width in the file, so retyping a summary field
// changes the format.
struct FieldWriter {
    ByteBuffer& b;
    template <typename T>
    void operator()(const char*, const T& v) const {
        b.Write(v);
    }
};

// Mirror of FieldWriter. The overloads take non-const references to exactly the two types the
// summary uses, so adding a field of another type, say int16, fails to compile here instead of
// being read at the wrong width.
struct FieldReader {
    ByteBuffer& b;
    void operator()(const char*, std::int32_t& v) const { v = b.ReadInt(); }
    void operator()(const char*, std::uint16_t& v) const { v = b.ReadUShort(); }
};

// Frame id of 2 bytes, then an 8-byte size and a 4-byte count for each kind: 2 + 8 x 12 = 98.
// Entries have no variable part, so this is their exact size as well as their minimum.
constexpr std::int32_t kResourceCategoryBytes = 2 + Data::kResourceKinds * 12;

}  // namespace

void Data::SerializeMessageString(ByteBuffer& b, const std::vector<std::string>& list) {
    WriteList(b, list, [&](const std::string& s) { b.Write(s); });
}

void Data::SerializeMessageBytes(ByteBuffer& b, const std::vector<Proto::MessageFrameData>& list) {
    WriteList(b, list, [&](const Proto::MessageFrameData& e) {
        b.Write(e.frameId);
        b.Write(e.messageType);
        b.Write(e.messageInfo);
    });
}

// Every entry holds all the kinds in ForEachKind order, including those with zero counts. The
// position alone tells a reader which kind a pair belongs to.
void Data::SerializeResourceCategoryDataList(ByteBuffer& b,
                                             const std::vector<ResourceCategoryData>& list) {
    WriteList(b, list, [&](const ResourceCategoryData& e) {
        b.Write(e.frameId);
        ForEachKind(e, [&](const char*, const Proto::ResourceCategory& kind) {
            b.Write(kind.size);
            b.Write(kind.count);
        });
    });
}

void Data::SerializeResourceCategoryAssetList(ByteBuffer& b,
                                              const std::vector<ResourceCategoryAssets>& list) {
    WriteList(b, list, [&](const ResourceCategoryAssets& e) {
        b.Write(e.frameId);
        ForEachKind(e, [&](const char*, const Proto::ResourceCategoryAssetData& kind) {
            // This count is stored separately from the length that WriteList puts before the
            // assets. Neither side compares the two, so they may differ.
            b.Write(kind.count);
            WriteList(b, kind.assets, [&](const Proto::ResourceCategoryAsset& a) {
                b.Write(a.name);
                b.Write(a.size);
                b.Write(a.id);
            });
        });
    });
}

void Data::SerializeMemoryFuncList(ByteBuffer& b, const std::vector<Proto::MemoryFuncList>& list) {
    WriteList(b, list, [&](const Proto::MemoryFuncList& e) {
        b.Write(e.frameId);
        b.Write(e.funcName);
        WriteList(b, e.list, [&](const Proto::MemoryData& m) {
            b.Write(m.memoryType);
            b.Write(m.value);
        });
    });
}

// Each direction is a rate followed by its own list of lost indexes, outgoing before incoming. The
// lists vary in length, so the incoming rate has no fixed offset within an entry.
void Data::SerializeNetworkLossPackets(ByteBuffer& b,
                                       const std::vector<Proto::NetworkLossDataForID>& list) {
    const auto indexes = [&](const std::vector<std::uint16_t>& lost) {
        WriteList(b, lost, [&](std::uint16_t i) { b.Write(i); });
    };
    WriteList(b, list, [&](const Proto::NetworkLossDataForID& e) {
        b.Write(e.id);
        b.Write(e.outLossRate);
        indexes(e.outLossIndex);
        b.Write(e.inLossRate);
        indexes(e.inLossIndex);
    });
}

void Data::SerializeScreenShotList(ByteBuffer& b, const std::vector<Proto::ScreenShotData>& list) {
    WriteList(b, list, [&](const Proto::ScreenShotData& e) {
        b.Write(e.frameId);
        b.Write(e.shotPhotoName);
    });
}

// Scales a fraction to ten-thousandths and drops the rest: 0.25 gives 2500 and 0.12345 gives 1234.
std::int32_t Data::LossRate10000(float rate) {
    return FloorToInt32(rate * 10000.0f);
}

// Reduces a track point to whole units. Floor rounds toward negative infinity, so a coordinate of
// -0.5 becomes -1, not 0, and 12.7 seconds become 12. Of the rotation only the y component is
// kept.
Data::AreaPointRota Data::ToStored(const Proto::AreaPointRotaData& p) {
    AreaPointRota s;
    s.frameId = p.frameId;
    s.seconds = Low16(FloorToInt32(p.frameTime));
    s.x = FloorToInt32(p.point.x);
    s.y = FloorToInt32(p.point.y);
    s.z = FloorToInt32(p.point.z);
    s.rotaY = FloorToInt32(p.rota.y);
    s.speed = p.speed;
    return s;
}

// Turns the totals gathered for a cell into the figures the report stores. The rates are computed
// from the unrounded c.frameTime, not from the rounded s.seconds, so a short stay in a cell does
// not distort them.
Data::AreaCell Data::ToStored(const PerfAnalyzerCustomAreaTag::AreaData& c) {
    AreaCell s;
    // Rounded up, unlike the floor used for track points: 12.2 seconds become 13 here, and a stay
    // of 0.4 seconds still shows as 1.
    s.seconds = Low16(CeilToInt32(c.frameTime));
    s.jank = PerfAnalyzerCPU::CountJank(c.jankCount, c.frameTime);
    s.bigJank = PerfAnalyzerCPU::CountJank(c.bigJankCount, c.frameTime);
    // Divides by the cell's sample count rather than its time, so it takes frameIndex where the
    // neighbouring figures take frameTime.
    s.avgFps = PerfAnalyzer::CountAvgFps(c.avgFps, c.frameIndex);
    s.stutter = PerfAnalyzerCPU::CountStutter(c.stutter, c.frameTime);
    s.errorCount = c.errorCount;
    s.xid = c.xid;
    s.zid = c.zid;
    s.drawCall = c.drawCall;
    s.batches = c.batches;
    s.setPassCall = c.setPassCall;
    s.vertices = c.vertices;
    s.triangles = c.triangles;
    return s;
}

void Data::SerializeAreaPointRotaList(ByteBuffer& b,
                                      const std::vector<Proto::AreaPointRotaData>& list) {
    WriteList(b, list, [&](const Proto::AreaPointRotaData& e) {
        const AreaPointRota s = ToStored(e);
        b.Write(s.frameId);
        b.Write(s.seconds);
        b.Write(s.x);
        b.Write(s.y);
        b.Write(s.z);
        b.Write(s.rotaY);
        b.Write(s.speed);
    });
}

void Data::SerializeCustomAreaDataList(
    ByteBuffer& b, const std::vector<PerfAnalyzerCustomAreaTag::AreaData>& list) {
    WriteList(b, list, [&](const PerfAnalyzerCustomAreaTag::AreaData& e) {
        const AreaCell s = ToStored(e);
        b.Write(s.seconds);
        b.Write(s.jank);
        b.Write(s.bigJank);
        b.Write(s.avgFps);
        b.Write(s.stutter);
        b.Write(s.errorCount);
        b.Write(s.xid);
        b.Write(s.zid);
        b.Write(s.drawCall);
        b.Write(s.batches);
        b.Write(s.setPassCall);
        b.Write(s.vertices);
        b.Write(s.triangles);
    });
}

// The summary has no count in front. Its size is fixed by the field walk, which the reader repeats
// over the same fields.
void Data::SerializeGeneralViewData(ByteBuffer& b, const GeneralViewData& summary) {
    GeneralViewData::ForEachField(summary, FieldWriter{b});
}

std::vector<std::string> Data::ReportListUnSerialize(ByteBuffer& b) {
    return ReadList<std::string>(b, 2, [&] { return b.ReadString(); });
}

std::vector<Proto::MessageFrameData> Data::KeyEventTagsUnSerialize(ByteBuffer& b) {
    // Smallest entry: a 2-byte frame id and two empty texts of 2 bytes each, 6 in all.
    return ReadList<Proto::MessageFrameData>(b, 6, [&] {
        Proto::MessageFrameData e;
        e.frameId = b.ReadUShort();
        e.messageType = b.ReadString();
        e.messageInfo = b.ReadString();
        return e;
    });
}

std::vector<Data::ResourceCategoryData> Data::UnSerializeResourceCategoryDataList(ByteBuffer& b) {
    return ReadList<ResourceCategoryData>(b, kResourceCategoryBytes, [&] {
        ResourceCategoryData e;
        e.frameId = b.ReadUShort();
        ForEachKind(e, [&](const char*, Proto::ResourceCategory& kind) {
            kind.size = b.ReadLong();
            kind.count = b.ReadInt();
        });
        return e;
    });
}

std::vector<Data::ResourceCategoryAssets> Data::UnSerializeResourceCategoryAssetList(
    ByteBuffer& b) {
    // An entry whose kinds have no assets still holds, for each kind, the i32 count and the i32
    // list length: 2 + 8 x 8 = 66 bytes. The 14 for an asset below is an empty name (2), the size
    // (8) and the id (4).
    return ReadList<ResourceCategoryAssets>(b, 2 + kResourceKinds * 8, [&] {
        ResourceCategoryAssets e;
        e.frameId = b.ReadUShort();
        ForEachKind(e, [&](const char*, Proto::ResourceCategoryAssetData& kind) {
            kind.count = b.ReadInt();
            kind.assets = ReadList<Proto::ResourceCategoryAsset>(b, 14, [&] {
                Proto::ResourceCategoryAsset a;
                a.name = b.ReadString();
                a.size = b.ReadLong();
                a.id = b.ReadInt();
                return a;
            });
        });
        return e;
    });
}

std::vector<Proto::MemoryFuncList> Data::UnSerializeMemoryList(ByteBuffer& b) {
    // The 8 bytes are the frame id (2), an empty function name (2) and the length of an empty
    // inner list (4). An inner entry needs at least 6: an empty type text and an i32 value.
    return ReadList<Proto::MemoryFuncList>(b, 8, [&] {
        Proto::MemoryFuncList e;
        e.frameId = b.ReadUShort();
        e.funcName = b.ReadString();
        e.list = ReadList<Proto::MemoryData>(b, 6, [&] {
            Proto::MemoryData m;
            m.memoryType = b.ReadString();
            m.value = b.ReadInt();
            return m;
        });
        return e;
    });
}

std::vector<Proto::NetworkLossDataForID> Data::UnSerializeNetworkLossPackets(ByteBuffer& b) {
    const auto indexes = [&] {
        return ReadList<std::uint16_t>(b, 2, [&] { return b.ReadUShort(); });
    };
    // The 18 bytes are an empty id (2), two i32 rates (8) and two empty index lists (8).
    return ReadList<Proto::NetworkLossDataForID>(b, 18, [&] {
        Proto::NetworkLossDataForID e;
        e.id = b.ReadString();
        e.outLossRate = b.ReadInt();
        e.outLossIndex = indexes();
        e.inLossRate = b.ReadInt();
        e.inLossIndex = indexes();
        return e;
    });
}

std::vector<Proto::ScreenShotData> Data::UnSerializeScreenShotList(ByteBuffer& b) {
    return ReadList<Proto::ScreenShotData>(b, 4, [&] {
        Proto::ScreenShotData e;
        e.frameId = b.ReadUShort();
        e.shotPhotoName = b.ReadString();
        return e;
    });
}

std::vector<Data::AreaPointRota> Data::UnSerializeAreaPointRotaList(ByteBuffer& b) {
    return ReadList<AreaPointRota>(b, 22, [&] {
        AreaPointRota e;
        e.frameId = b.ReadUShort();
        e.seconds = b.ReadUShort();
        e.x = b.ReadInt();
        e.y = b.ReadInt();
        e.z = b.ReadInt();
        e.rotaY = b.ReadInt();
        e.speed = b.ReadUShort();
        return e;
    });
}

std::vector<Data::AreaCell> Data::UnSerializeCustomAreaDataList(ByteBuffer& b) {
    // Fixed-size entry: six 16-bit figures and two 16-bit ids make 16 bytes, five i32 figures make
    // 20, together 36.
    return ReadList<AreaCell>(b, 36, [&] {
        AreaCell e;
        e.seconds = b.ReadUShort();
        e.jank = b.ReadUShort();
        e.bigJank = b.ReadUShort();
        e.avgFps = b.ReadInt();
        e.stutter = b.ReadInt();
        e.errorCount = b.ReadInt();
        // The cell ids are read as signed values, so cells on the negative side of the grid keep
        // their sign.
        e.xid = b.ReadShort();
        e.zid = b.ReadShort();
        e.drawCall = b.ReadUShort();
        e.batches = b.ReadUShort();
        e.setPassCall = b.ReadUShort();
        e.vertices = b.ReadInt();
        e.triangles = b.ReadInt();
        return e;
    });
}

Data::GeneralViewData Data::UnSerializeGeneralViewData(ByteBuffer& b) {
    GeneralViewData summary;
    GeneralViewData::ForEachField(summary, FieldReader{b});
    return summary;
}

// Reads the sections strictly in file order. Each reader starts where the previous one stopped, so
// none can be skipped or swapped, and an error thrown by one abandons the whole result.
Data::ReportData Data::ReadReportData(ByteBuffer& b) {
    ReportData d;
    d.version = b.ReadString();
    d.frameIndex = b.ReadUShort();
    d.reportSeconds = b.ReadUShort();
    d.reportList = ReportListUnSerialize(b);
    d.keyEvents = KeyEventTagsUnSerialize(b);
    d.resourceCategoryData = UnSerializeResourceCategoryDataList(b);
    d.resourceCategoryAssets = UnSerializeResourceCategoryAssetList(b);
    d.memoryFuncList = UnSerializeMemoryList(b);
    d.networkLoss = UnSerializeNetworkLossPackets(b);
    d.screenShots = UnSerializeScreenShotList(b);
    d.pointRota = UnSerializeAreaPointRotaList(b);
    d.areaCells = UnSerializeCustomAreaDataList(b);
    d.summary = UnSerializeGeneralViewData(b);
    return d;
}

Data::Body Data::ReadBody(ByteBuffer& b) {
    Body body;
    // The length must be read before the records, because it is what tells ReadFrameRecords where
    // to stop. A length of 0 or less gives no frames and the report data is read right after it; a
    // length beyond the remaining data throws before any record is read.
    body.frameSectionLength = b.ReadInt();
    ReadFrameRecords(b, body.frameSectionLength, [&](PerfAnalyzerFrameRecord::Record record) {
        body.frames.push_back(std::move(record));
    });
    body.data = ReadReportData(b);
    return body;
}

}  // namespace Quorvel::Perf
