/*
 * Gathers a report's summary figures into one header value and moves it through a byte buffer in
 * either direction. GetMetaData copies the report's own fields under metaLock, Collect joins that
 * copy with figures asked of the capture classes, and Write puts the result into the buffer; Read
 * fills a header from such bytes. Both directions walk the header with ForEachField, which sets
 * the byte order, while the two visitors here choose the encoding for each type. Labels have their
 * own pair of functions.
 */
#include "perf/report/PerfAnalyzerMetaHeader.h"

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerProtoData.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCrash.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerLog.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportSign.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/ReportListCount.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"

namespace Quorvel::Perf {

namespace {

// Overload resolution picks the encoding from the member's declared type, so changing a type
// changes the bytes. A std::uint8_t member would silently promote to the 32-bit overload here,
// while FieldReader's references would refuse to bind to it. The first argument is ignored and
// never reaches the buffer.
struct FieldWriter {
    ByteBuffer& b;
    void operator()(const char*, const std::string& v) const { b.Write(v); }
    void operator()(const char*, std::int64_t v) const { b.Write(v); }
    void operator()(const char*, std::int32_t v) const { b.Write(v); }
    void operator()(const char*, std::uint16_t v) const { b.Write(v); }
    void operator()(const char*, bool v) const { b.Write(v); }
    void operator()(const char*, const std::optional<PerfAnalyzerMetaHeader::LabelList>& v) const {
        // An unset list writes nothing at all, whereas a set but empty one still writes its three
        // counts as zeros.
        if (v)
            PerfAnalyzerMetaHeader::WriteLabelList(b, v->strings, v->ints);
    }
};

// Mirror of FieldWriter: each overload must read the width that its counterpart writes. The
// non-const references let it fill the header in place and rule out implicit conversions between
// integer types.
struct FieldReader {
    ByteBuffer& b;
    void operator()(const char*, std::string& v) const { v = b.ReadString(); }
    void operator()(const char*, std::int64_t& v) const { v = b.ReadLong(); }
    void operator()(const char*, std::int32_t& v) const { v = b.ReadInt(); }
    void operator()(const char*, std::uint16_t& v) const { v = b.ReadUShort(); }
    void operator()(const char*, bool& v) const { v = b.ReadBoolean(); }
    void operator()(const char*, std::optional<PerfAnalyzerMetaHeader::LabelList>& v) const {
        v = PerfAnalyzerMetaHeader::ReadLabelList(b);
    }
};

// floor(x) of a single-precision figure as a u16 field.
std::uint16_t FloorLow16(float x) {
    return Low16(FloorToInt32(x));
}

}  // namespace

std::int32_t PerfAnalyzerMetaHeader::StorageMB(std::int64_t bytes) {
    // The factor is a power of two, so the multiplications are exact and only the conversion to
    // float rounds. 1,572,864 bytes give 1.5 and so 1. Large sizes can round up: one byte less
    // than 128 GB becomes 2^37 as a float and gives 131,072 rather than 131,071.
    constexpr float kPerKB = 1.0f / 1024.0f;
    const float mb = static_cast<float>(bytes) * kPerKB * kPerKB;
    return FloorToInt32(mb);
}

// Takes a snapshot: values in m and the two flags come from the caller, the rest is asked of the
// capture classes at the time of the call. The order of the assignments has no effect on the
// bytes, as ForEachField decides that. A field that is not assigned here goes out with its
// default.
PerfAnalyzerMetaHeader PerfAnalyzerMetaHeader::Collect(const PerfAnalyzerSaveReport::MetaData& m,
                                                       bool isAutoSaveReport,
                                                       bool isAppFocusFalse) {
    PerfAnalyzerMetaHeader h;
    h.version = PerfAnalyzerSaveReport::VERSION;
    h.title = m.title;
    h.getSecond = m.getSecond;
    h.deviceModel = m.deviceModel;
    h.device = m.device;
    h.deviceLevel = m.deviceLevel;
    h.sceneSign = PerfAnalyzer::SceneSign();
    h.gameVersion = m.GameVersion;
    h.protocolVersion = PerfAnalyzerProtoData::ProtocolVersion;
    h.playerId = PerfAnalyzer::PlayerId();
    h.groupId = m.groupId;
    h.reportSign = PerfAnalyzerReportSign::ReportSign();
    h.frameIndex = PerfAnalyzer::FrameIndex();
    h.avgPing = PerfAnalyzerNetwork::OnGetAvgPing();
    h.avgPhysicsPing = PerfAnalyzerNetwork::OnGetAvgPhysicsPing();
    h.allInByte = PerfAnalyzerNetwork::AllInByte();
    h.allOutByte = PerfAnalyzerNetwork::AllOutByte();
    h.pingJank = PerfAnalyzerNetwork::CountPingJank();
    h.pingBigJank = PerfAnalyzerNetwork::CountPingBigJank();
    h.pingPhysicsJank = PerfAnalyzerNetwork::CountPingPhysicsJank();
    h.pingPhysicsBigJank = PerfAnalyzerNetwork::CountPingPhysicsBigJank();
    h.avgFps = PerfAnalyzer::AvgFps();
    h.timeJankCount = PerfAnalyzerCPU::TimeJankCount();
    h.timeBigJankCount = PerfAnalyzerCPU::TimeBigJankCount();
    h.timeStutter = PerfAnalyzerCPU::TimeStutter();
    h.totalPssMemory = PerfAnalyzerMemory::TotalPssMemory();
    h.diffMemory = PerfAnalyzerMemory::DiffMemory();
    h.maxUseMemory = PerfAnalyzerMemory::MaxUseMemory();
    h.screenWidth = PerfAnalyzerGFX::ScreenWidth();
    h.screenHeight = PerfAnalyzerGFX::ScreenHeight();
    h.currentNetType = m.CurrentNetType;
    h.quality = PerfAnalyzer::Quality();
    h.graphicsDeviceVersion = m.graphicsDeviceVersion;
    h.systemLanguage = m.systemLanguage;
    h.systemMemorySize = m.systemMemorySize;
    h.operatingSystem = m.operatingSystem;
    h.errorCount = PerfAnalyzerLog::ErrorCount();
    h.perfDogId = PerfAnalyzerPerfDog::PerfDogId();
    h.processorFrequency = m.processorFrequency;
    h.processorType = m.processorType;
    h.processorCount = m.processorCount;
    h.operatorName = m.operatorName;
    h.logCount = PerfAnalyzerLog::LogCount();
    h.warningCount = PerfAnalyzerLog::WarningCount();
    h.isCrash = PerfAnalyzerCrash::IsCrash() ? 1 : 0;
    h.platform = m.platform;
    h.deviceName = m.deviceName;
    h.buildPackageName = PerfAnalyzer::BuildPackageName();
    // Before the serializer is set up the optional stays unset, and FieldWriter then adds no label
    // bytes.
    if (PerfAnalyzerSerialize::IsInit())
        h.labels = LabelList{PerfAnalyzerCustomLabel::GetLabelStringList(),
                             PerfAnalyzerCustomLabel::GetLabelIntList()};
    h.graphicsDeviceName = m.graphicsDeviceName;
    h.graphicsDeviceMaxVersion = m.graphicsDeviceMaxVersion;
    h.graphicsMemorySize = m.graphicsMemorySize;
    h.useBatteryLevel = PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel();
    h.isAutoSaveReport = isAutoSaveReport;
    // Whole seconds in 16 bits, which wrap after a little over 18 hours: 65,540 s is stored as 4.
    h.reportSeconds = FloorLow16(PerfAnalyzer::GetReportUseTime());
    h.inLossRate =
        PerfAnalyzerReportData::LossRate10000(PerfAnalyzerPacketLossRate::OnGetInLossRate());
    h.outLossRate =
        PerfAnalyzerReportData::LossRate10000(PerfAnalyzerPacketLossRate::OnGetOutLossRate());
    h.groupIndex = m.groupIndex;
    // Floor rather than a cast, so a negative fraction goes down: -0.5 would give -1, not 0.
    h.heapAlloc = FloorToInt32(PerfAnalyzerGCFrame::OnCountHeapAlloc());
    h.gcCount = PerfAnalyzerGCFrame::OnCountGC();
    h.maxUseManagedMemory = PerfAnalyzerMemory::MaxUseManagedMemory();
    h.areaSize = PerfAnalyzerCustomAreaTag::GetUseAreaSize();
    // Byte counts of this size do not fit a 32-bit field: 128 GB is 137,438,953,472 bytes but only
    // 131,072 as megabytes.
    h.totalStorageSpace = StorageMB(m.totalStorageSpace);
    h.freeStorageSpace = StorageMB(m.freeStorageSpace);
    h.avgSpeed = PerfAnalyzerCustomAreaTag::GetAvgSpeed();
    h.maxLuaMemory = PerfAnalyzerMemory::MaxLuaMemory();
    h.maxSetPassCall = PerfAnalyzerGFX::MaxSetPassCall();
    h.maxDrawCall = PerfAnalyzerGFX::MaxDrawCall();
    h.maxBatches = PerfAnalyzerGFX::MaxBatches();
    h.maxVertices = PerfAnalyzerGFX::MaxVertices();
    h.maxTriangles = PerfAnalyzerGFX::MaxTriangles();
    h.hourDropFpsCount = PerfAnalyzerCPU::HourDropFpsCount();
    h.hourLowFpsCount = PerfAnalyzerCPU::HourLowFpsCount();
    h.avgAppCpuUsage = PerfAnalyzerCPU::AvgAppCpuUsage();
    h.avgTotalCpuUsage = PerfAnalyzerCPU::AvgTotalCpuUsage();
    h.avgSetPassCall = PerfAnalyzerGFX::AvgSetPassCall();
    h.avgDrawCall = PerfAnalyzerGFX::AvgDrawCall();
    h.avgBatches = PerfAnalyzerGFX::AvgBatches();
    h.avgVertices = PerfAnalyzerGFX::AvgVertices();
    h.avgTriangles = PerfAnalyzerGFX::AvgTriangles();
    h.supportedRefresh = m.supportedRefresh;
    h.currentRefreshRate = m.currentRefreshRate;
    h.maxSupportedRefreshRate = m.maxSupportedRefreshRate;
    h.targetFrameRate = m.targetFrameRate;
    h.isAppFocusFalse = isAppFocusFalse;
    // Scaled before the floor so that three decimals survive: 0.0334 becomes 33. Flooring first
    // would turn every value below 1 into 0.
    h.maxFrameUseTime = FloorToInt32(PerfAnalyzerFrame::MaxFrameUseTime() * 1000.0f);
    h.deviceSoC = m.deviceSoC;
    h.maxNativeHeap = PerfAnalyzerMemory::MaxNativeHeap();
    h.maxJavaHeap = PerfAnalyzerMemory::MaxJavaHeap();
    h.maxWebTotalMemory = PerfAnalyzerMemory::MaxWebTotalMemory();
    h.maxWebDynamicMemory = PerfAnalyzerMemory::MaxWebDynamicMemory();
    return h;
}

void PerfAnalyzerMetaHeader::Write(ByteBuffer& buffer, const PerfAnalyzerMetaHeader& header) {
    // The visitor only refers to the buffer, so each field is appended directly. If a write
    // throws, the fields before it are already in the buffer.
    ForEachField(header, FieldWriter{buffer});
}

// Starts from a default header and overwrites it field by field. A throw from the buffer discards
// the partly filled header, so the caller gets a whole one or none.
PerfAnalyzerMetaHeader PerfAnalyzerMetaHeader::Read(ByteBuffer& buffer) {
    PerfAnalyzerMetaHeader header;
    ForEachField(header, FieldReader{buffer});
    return header;
}

void PerfAnalyzerMetaHeader::WriteLabelList(ByteBuffer& buffer,
                                            const std::vector<LabelStringData>& strings,
                                            const std::vector<LabelIntData>& ints) {
    // The total comes first, then each group with its own count. Two text labels and three integer
    // labels give 5, 2, the two text pairs, 3 and the three integer pairs. Both groups must be
    // written even when empty, since the reader expects both counts.
    buffer.Write(static_cast<std::int32_t>(strings.size() + ints.size()));
    buffer.Write(static_cast<std::int32_t>(strings.size()));
    for (const auto& label : strings) {
        buffer.Write(label.key);
        buffer.Write(label.value);
    }
    buffer.Write(static_cast<std::int32_t>(ints.size()));
    for (const auto& label : ints) {
        buffer.Write(label.key);
        buffer.Write(label.value);
    }
}

// Reads in the order WriteLabelList writes: total, text labels, integer labels.
PerfAnalyzerMetaHeader::LabelList PerfAnalyzerMetaHeader::ReadLabelList(ByteBuffer& buffer) {
    LabelList list;
    buffer.ReadInt();  // the total: the two counts that follow say it again
    const std::int32_t s = ReadListCount(buffer, 4);  // two empty texts
    // The count has to be non-negative here, because a cast of -1 would ask reserve for an
    // enormous block. The 4 passed above is the least an entry can take, two texts with a 2-byte
    // length each.
    list.strings.reserve(static_cast<std::size_t>(s));
    for (std::int32_t i = 0; i < s; ++i) {
        LabelStringData label;
        // Key before value, as written. Both are texts, so a swapped order would still decode and
        // only mix up the labels.
        label.key = buffer.ReadString();
        label.value = buffer.ReadString();
        list.strings.push_back(std::move(label));
    }
    // The least size is 6 here: 2 bytes for the length of an empty key and 4 for the value.
    const std::int32_t k = ReadListCount(buffer, 6);  // an empty key and an i32
    list.ints.reserve(static_cast<std::size_t>(k));
    for (std::int32_t i = 0; i < k; ++i) {
        LabelIntData label;
        label.key = buffer.ReadString();
        label.value = buffer.ReadInt();
        list.ints.push_back(std::move(label));
    }
    return list;
}

// Appends the header at the buffer's write position and leaves the report itself unchanged.
void PerfAnalyzerSaveReport::GetMetaData(ByteBuffer& buffer) const {
    PerfAnalyzerSaveReport::MetaData meta;
    bool isAuto = true;
    bool focusFalse = false;
    {
        // The data and both flags are copied under one lock, so they belong to the same moment.
        // The block ends before Collect runs, so the lock is not held while other classes are
        // queried and the buffer is written.
        std::lock_guard lock(metaLock);
        meta = metaData;
        isAuto = isAutoSaveReport;
        focusFalse = isAppFocusFalse;
    }
    // From here on only the local copies are used; reading metaData or the flags directly would
    // need the lock again.
    PerfAnalyzerMetaHeader::Write(buffer,
                                  PerfAnalyzerMetaHeader::Collect(meta, isAuto, focusFalse));
}

}  // namespace Quorvel::Perf
