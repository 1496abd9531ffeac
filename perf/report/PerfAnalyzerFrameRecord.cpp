/*
 * Turns one sampled frame into a run of bytes and back. No field is tagged, so Write and Read must
 * visit the same values in the same order and widths. The two ForEach helpers hold that order once
 * for the marker and memory groups, while the other fields are listed by hand on both sides.
 * Expected works without a buffer and repeats each loss that writing causes (scaled times, cut
 * lists, blanked texts, dropped markers), so its result can be compared with what Read returns.
 */
#include "perf/report/PerfAnalyzerFrameRecord.h"

#include "perf/PerfNumeric.h"
#include "perf/report/ByteBuffer.h"

namespace Quorvel::Perf {

namespace {

using Proto = PerfAnalyzerProtoData;

// The 32 marker values in write order (groups, then fields, as declared).
template <typename Model, typename F>
void ForEachMarker(Model& m, F&& f) {
    // Model is const when called from Write and mutable from Read, so one walk serves both
    // directions. Reordering a list here changes the format on both sides at once, and a round
    // trip would still match.
    auto& s = m.script;
    for (auto* v : {&s.coroutinesDelayedCalls, &s.behaviourUpdate, &s.lateBehaviourUpdate,
                    &s.fixedBehaviourUpdate})
        f(*v);
    auto& r = m.render;
    for (auto* v : {&r.renderLoop, &r.cameraRender, &r.cullScriptable, &r.gfxWaitForPressen,
                    &r.guiRepaint, &r.particleSystemDraw})
        f(*v);
    auto& p = m.physics;
    for (auto* v : {&p.physicsProcessing, &p.physicsFetchResults, &p.physicsSimulate,
                    &p.physics2DSimulate, &p.physics2DInterpolatePoses})
        f(*v);
    auto& a = m.animation;
    for (auto* v : {&a.animatorsUpdate, &a.playablePrepareFrame, &a.meshSkinningUpdate}) f(*v);
    auto& pa = m.particle;
    for (auto* v : {&pa.particleSystem, &pa.particleSystemEndUpdateAll}) f(*v);
    auto& u = m.ui;
    for (auto* v : {&u.uiRenderingUpdateBatches, &u.canvasRenderSubBatch,
                    &u.uiRenderingRenderOverlays, &u.canvasBuildBatch})
        f(*v);
    auto& g = m.gc;
    for (auto* v : {&g.gcAlloc, &g.gcCollect, &g.gcMarkDependecies}) f(*v);
    auto& l = m.loading;
    for (auto* v : {&l.loadingReadObjectThreaded, &l.loadingUpdatePreloading}) f(*v);
    auto& o = m.other;
    for (auto* v : {&o.logStringToConsole, &o.waitForTargetFps, &o.shaderCreateGpuProgram}) f(*v);
}

// The eleven memory values in declaration order.
template <typename Memory, typename F>
void ForEachMemory(Memory& m, F&& f) {
    // The list holds pointers so that Read's callback can assign through them. A braced list needs
    // one element type, so a value of another width cannot simply be added here.
    for (auto* v : {&m.managedHeapSize, &m.managedUsedSize, &m.totalAllocatedMemory,
                    &m.totalReservedMemory, &m.frameDeviceMemory, &m.graphicsMemory, &m.javaHeap,
                    &m.nativeHeap, &m.luaMemory, &m.webTotalMemor, &m.webDynamicMemory})
        f(*v);
}

// A one-byte count, then that many entries from the start of the list.
template <typename T, typename F>
void WriteByteList(ByteBuffer& b, const std::vector<T>& list, F&& writeEntry) {
    // The loop must stop at the wrapped count, not at list.size(), or the reader would take extra
    // entries for the next field. With 300 entries n is 300 & 0xFF = 44 and entries 0 to 43 are
    // written; with 256 it is 0 and none are.
    const std::uint8_t n = PerfAnalyzerFrameRecord::ByteCount(list.size());
    b.Write(n);
    for (std::size_t i = 0; i < n; ++i) writeEntry(list[i]);
}

// Counterpart of WriteByteList. T cannot be deduced from the arguments, so callers name it. If
// readEntry throws, the entries read so far are dropped with the list.
template <typename T, typename F>
std::vector<T> ReadByteList(ByteBuffer& b, F&& readEntry) {
    const std::uint8_t n = b.ReadByte();
    std::vector<T> list;
    list.reserve(n);  // at most 255: bounded whatever the data
    for (std::size_t i = 0; i < n; ++i) list.push_back(readEntry());
    return list;
}

// Shared by the incoming and outgoing lists, so a change to the entry layout affects both and must
// be matched in ReadNetworkEntry.
void WriteNetworkEntry(ByteBuffer& b, const Proto::NetworkData& e) {
    b.Write(e.name);
    b.Write(e.totalByteCount);
    b.Write(e.maxByteCount);
    b.Write(e.count);
}

// One statement per field fixes the order of the reads; as arguments of a single call they could
// run in any order.
Proto::NetworkData ReadNetworkEntry(ByteBuffer& b) {
    Proto::NetworkData e;
    e.name = b.ReadString();
    e.totalByteCount = b.ReadInt();
    e.maxByteCount = b.ReadInt();
    e.count = b.ReadUShort();
    return e;
}

}  // namespace

std::int32_t PerfAnalyzerFrameRecord::FrameUseTimeMicros(float seconds) {
    // A float holds 24 significant bits, so above 16,777,216 microseconds (about 16.8 s) odd
    // values can no longer be represented. 0.5 s gives exactly 500,000.
    const float micros = seconds * 1'000'000.0f;  // single precision, as stored by the format
    return FloorToInt32(micros);
}

std::uint16_t PerfAnalyzerFrameRecord::FrameTimeTenths(float seconds) {
    // 12.34 s gives 123. The 16-bit result wraps after about 6,553 s: 7,000 s gives 70,000, stored
    // as 70,000 - 65,536 = 4,464.
    const float tenths = seconds * 10.0f;
    return Low16(FloorToInt32(tenths));
}

void PerfAnalyzerFrameRecord::Write(ByteBuffer& b, const Proto::FrameData& frame) {
    // The overload, and so the width, follows from each field's declared type, while Read names
    // the width itself. Changing a type in the proto data therefore needs a matching change in
    // Read.
    b.Write(frame.frameId);
    b.Write(FrameUseTimeMicros(frame.frameUseTime));
    b.Write(FrameTimeTenths(frame.frameTime));

    const auto& cpu = frame.cpuFrameData;
    b.Write(cpu.fps);
    b.Write(cpu.appCpuUsage);
    b.Write(cpu.totalAppCpuUsage);
    b.Write(cpu.isJank);
    b.Write(cpu.isBigJank);
    b.Write(cpu.isDropFps);
    b.Write(cpu.isLowFps);
    WriteByteList(b, cpu.samplerFrameList, [&](const Proto::SamplerFrameData& e) {
        b.Write(e.key);
        b.Write(e.count);
        b.Write(e.maxTime);
        b.Write(e.maxFrameTime);
        b.Write(e.totalFrameTime);
    });

    WriteByteList(b, frame.customFrameData, [&](const Proto::CustomFrameData& e) {
        b.Write(e.name);
        b.Write(e.value);
    });

    b.Write(frame.gcFrameData.gcCount);
    b.Write(frame.gcFrameData.gcTime);
    b.Write(frame.gcFrameData.gcHeapAlloc);

    // Level, battery temperature, CPU temperature (not the declaration order).
    b.Write(frame.batteryLevel.batteryLevel);
    b.Write(frame.batteryLevel.batteryTemperature);
    b.Write(frame.batteryLevel.cpuTemperature);

    ForEachMemory(frame.memoryFrameData, [&](std::int32_t v) { b.Write(v); });

    const auto& net = frame.networkFrameData;
    b.Write(net.frameInByte);
    b.Write(net.frameOutByte);
    b.Write(net.ping);
    b.Write(net.physicsPing);
    // The two lists follow each other, each with its own count byte, and nothing but their order
    // tells them apart.
    WriteByteList(b, net.inDataList, [&](const Proto::NetworkData& e) { WriteNetworkEntry(b, e); });
    WriteByteList(b, net.outDataList,
                  [&](const Proto::NetworkData& e) { WriteNetworkEntry(b, e); });

    const auto& gfx = frame.gfxFrameData;
    b.Write(gfx.drawCall);
    b.Write(gfx.batches);
    b.Write(gfx.vertices);
    b.Write(gfx.triangles);
    b.Write(gfx.setPassCall);

    // The flag is written in both cases, because it alone tells the reader whether the 32 marker
    // values follow.
    b.Write(frame.modelData.isEnabled);
    if (frame.modelData.isEnabled)
        ForEachMarker(frame.modelData, [&](std::uint16_t v) { b.Write(v); });
}

// A failed read throws out of here and the partial record is lost. The format stores no record
// length, so a reader cannot skip a damaged record to reach the next one.
PerfAnalyzerFrameRecord::Record PerfAnalyzerFrameRecord::Read(ByteBuffer& b) {
    Record r;
    r.frameId = b.ReadUShort();
    // The stored integers are kept as they are. Converting back to seconds could not restore what
    // the floor removed and would make exact comparison with Expected unreliable.
    r.frameUseTime = b.ReadInt();
    r.frameTime = b.ReadUShort();

    auto& cpu = r.cpuFrameData;
    cpu.fps = b.ReadUShort();
    cpu.appCpuUsage = b.ReadUShort();
    cpu.totalAppCpuUsage = b.ReadUShort();
    cpu.isJank = b.ReadBoolean();
    cpu.isBigJank = b.ReadBoolean();
    cpu.isDropFps = b.ReadBoolean();
    cpu.isLowFps = b.ReadBoolean();
    cpu.samplerFrameList = ReadByteList<Proto::SamplerFrameData>(b, [&] {
        Proto::SamplerFrameData e;
        e.key = b.ReadString();
        e.count = b.ReadInt();
        e.maxTime = b.ReadUShort();
        e.maxFrameTime = b.ReadUShort();
        e.totalFrameTime = b.ReadUShort();
        return e;
    });

    r.customFrameData = ReadByteList<Proto::CustomFrameData>(b, [&] {
        Proto::CustomFrameData e;
        e.name = b.ReadString();
        e.value = b.ReadUShort();
        return e;
    });

    r.gcFrameData.gcCount = b.ReadByte();
    r.gcFrameData.gcTime = b.ReadUShort();
    r.gcFrameData.gcHeapAlloc = b.ReadUShort();

    r.batteryLevel.batteryLevel = b.ReadUShort();
    r.batteryLevel.batteryTemperature = b.ReadUShort();
    r.batteryLevel.cpuTemperature = b.ReadUShort();

    ForEachMemory(r.memoryFrameData, [&](std::int32_t& v) { v = b.ReadInt(); });

    auto& net = r.networkFrameData;
    net.frameInByte = b.ReadInt();
    net.frameOutByte = b.ReadInt();
    net.ping = b.ReadUShort();
    net.physicsPing = b.ReadUShort();
    net.inDataList = ReadByteList<Proto::NetworkData>(b, [&] { return ReadNetworkEntry(b); });
    net.outDataList = ReadByteList<Proto::NetworkData>(b, [&] { return ReadNetworkEntry(b); });

    auto& gfx = r.gfxFrameData;
    gfx.drawCall = b.ReadUShort();
    gfx.batches = b.ReadUShort();
    gfx.vertices = b.ReadInt();
    gfx.triangles = b.ReadInt();
    gfx.setPassCall = b.ReadUShort();

    r.modelData.isEnabled = b.ReadBoolean();
    // With the flag off, reading markers anyway would consume bytes that belong to whatever
    // follows this record.
    if (r.modelData.isEnabled)
        ForEachMarker(r.modelData, [&](std::uint16_t& v) { v = b.ReadUShort(); });
    return r;
}

// Works on copies, so the cutting and blanking below leave the caller's frame untouched. It does
// not check text encoding, so the result only applies to frames that Write accepts.
PerfAnalyzerFrameRecord::Record PerfAnalyzerFrameRecord::Expected(const Proto::FrameData& frame) {
    Record r;
    r.frameId = frame.frameId;
    r.frameUseTime = FrameUseTimeMicros(frame.frameUseTime);
    r.frameTime = FrameTimeTenths(frame.frameTime);
    r.cpuFrameData = frame.cpuFrameData;
    r.customFrameData = frame.customFrameData;
    r.gcFrameData = frame.gcFrameData;
    r.batteryLevel = frame.batteryLevel;
    r.memoryFrameData = frame.memoryFrameData;
    r.networkFrameData = frame.networkFrameData;
    r.gfxFrameData = frame.gfxFrameData;
    // Markers may hold values while the group is off. Write leaves them out, so a plain copy would
    // differ from what Read returns.
    r.modelData = frame.modelData.isEnabled ? frame.modelData : Proto::ModelData{};
    // Uses the same ByteCount as WriteByteList and drops entries from the end: 257 entries become
    // 1.
    auto cut = [](auto& list) { list.resize(ByteCount(list.size())); };
    cut(r.cpuFrameData.samplerFrameList);
    cut(r.customFrameData);
    cut(r.networkFrameData.inDataList);
    cut(r.networkFrameData.outDataList);
    // Texts over the format's limit are written as empty texts.
    auto blank = [](std::string& text) {
        // The size is in bytes, and a text of exactly the limit is kept.
        if (text.size() > static_cast<std::size_t>(ByteBuffer::MaxStringLength))
            text.clear();
    };
    // These four lists hold all the texts of a record; a new text field needs its own pass here.
    for (auto& e : r.cpuFrameData.samplerFrameList) blank(e.key);
    for (auto& e : r.customFrameData) blank(e.name);
    for (auto& e : r.networkFrameData.inDataList) blank(e.name);
    for (auto& e : r.networkFrameData.outDataList) blank(e.name);
    return r;
}

}  // namespace Quorvel::Perf
