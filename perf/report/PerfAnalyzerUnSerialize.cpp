// The text dump of an uncompressed report body: the same block readers as
// ReadBody, each block logged as soon as it is read, so the lines before a
// read error stay.
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "perf/PerfNumeric.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

using Data = PerfAnalyzerReportData;
using Proto = PerfAnalyzerProtoData;
using platform::Format;

// The chosen samples; missing: none. Main thread.
std::optional<std::set<std::uint16_t>>& CheckFrameData() {
    // Shared by all calls and kept after a dump ends, until the next SetCheckFrameData. A text
    // without any valid number, such as "abc", leaves an empty set rather than no table;
    // HasCheckFrame answers false in both cases.
    static std::optional<std::set<std::uint16_t>> table;
    return table;
}

// For values stored as hundredths: 5987 becomes 59.87. The division is done in double because an
// integer division would lose the two decimals.
std::string Hundredths(std::int64_t v) {
    return FormatF2(static_cast<double>(v) / 100.0);
}

// The values 3 and 7 give "[3,7]", and an empty list gives "[]".
std::string Joined(const std::vector<std::uint16_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

// Turns decoded blocks into text, with one method per block of the body. Its methods are const and
// keep no state between blocks, so the order of the output comes from UnSerialize alone. It refers
// to the caller's sink without copying it, so a Dump must not outlive the call that received the
// sink.
class Dump {
public:
    explicit Dump(const PerfAnalyzerSerialize::LineSink& sink) : sink_(sink) {}

    // One call hands over one text, which is not necessarily one line: KeyEvents, Loss, Cells and
    // Summary collect their rows with line breaks and pass them on together.
    void Line(const std::string& text) const {
        if (sink_)
            sink_(text);
        else
            platform::Player::Current().Log().Log(text);
    }

    // Does not filter by itself; UnSerialize asks HasCheckFrame before calling it.
    void Frame(const PerfAnalyzerFrameRecord::Record& r) const {
        const auto id = r.frameId;
        // The stored integers are scaled back here: a frameUseTime of 16600 prints as 16.6
        // milliseconds and a frameTime of 125 as 12.5 seconds.
        Line(Format("frameId: {0} 每帧耗时平均: {1} 毫秒  实际时间： {2} 秒", id,
                    static_cast<double>(r.frameUseTime) / 1000.0,
                    static_cast<double>(r.frameTime) / 10.0));
        const auto& c = r.cpuFrameData;
        Line(Format(
            "【CPU】当前第 {0} 帧 fps {1}, appCpuUsage {2}, totalAppCpuUsage {3}, isJank {4}, "
            "isBigJank {5}, isDropFps {6}, isLowFps {7}",
            id, c.fps, c.appCpuUsage, c.totalAppCpuUsage, c.isJank, c.isBigJank, c.isDropFps,
            c.isLowFps));
        for (const auto& s : c.samplerFrameList)
            Line(
                Format("【CPU】当前第 {0} 帧 {1} count {2}, maxTime {3}, maxFrameTime {4}, "
                       "totalFrameTime {5}",
                       id, s.key, s.count, s.maxTime, s.maxFrameTime, s.totalFrameTime));
        for (const auto& e : r.customFrameData)
            Line(Format("【自定义】当前第 {0} 帧 {1} {2}", id, e.name, e.value));
        const auto& g = r.gcFrameData;
        Line(Format("【GC】当前第 {0} 帧 gcCount {1}, gcTime {2}, gcHeapAlloc {3}", id, g.gcCount,
                    g.gcTime, g.gcHeapAlloc));
        const auto& b = r.batteryLevel;
        Line(Format("【硬件】当前第 {0} 帧 电量 {1} 电池温度 {2} cpu 温度 {3}", id, b.batteryLevel,
                    b.batteryTemperature, b.cpuTemperature));
        const auto& m = r.memoryFrameData;
        Line(
            Format("【内存】当前第 {0} 帧 managedHeapSize {1}, managedUsedSize {2}, "
                   "totalAllocatedMemory {3}, totalReservedMemory {4}, frameDeviceMemory {5}, "
                   "graphicsMemory {6}, javaHeap {7}, nativeHeap {8}, luaMemory {9}, "
                   "webTotalMemor {10}, webDynamicMemory {11}",
                   id, m.managedHeapSize, m.managedUsedSize, m.totalAllocatedMemory,
                   m.totalReservedMemory, m.frameDeviceMemory, m.graphicsMemory, m.javaHeap,
                   m.nativeHeap, m.luaMemory, m.webTotalMemor, m.webDynamicMemory));
        const auto& n = r.networkFrameData;
        Line(
            Format("【网络】当前第 {0} 帧 frameInByte {1}, frameOutByte {2}, ping {3}, "
                   "physicsPing {4}",
                   id, n.frameInByte, n.frameOutByte, n.ping, n.physicsPing));
        // Both directions share one loop. The address of the list tells them apart, so the
        // comparison further down has to stay a pointer comparison on n's own member.
        for (const auto* list : {&n.inDataList, &n.outDataList})
            for (const auto& e : *list)
                Line(
                    Format("【网络】当前第 {0} 帧 {1} {2} totalByteCount {3}, maxByteCount {4}, "
                           "count {5}",
                           id, list == &n.inDataList ? "In" : "Out", e.name, e.totalByteCount,
                           e.maxByteCount, e.count));
        const auto& x = r.gfxFrameData;
        Line(
            Format("【Gfx】当前第 {0} 帧 drawCall {1}, batches {2}, vertices {3}, triangles {4}, "
                   "setPassCall {5}",
                   id, x.drawCall, x.batches, x.vertices, x.triangles, x.setPassCall));
        // Samples recorded without model data print no model lines at all, so a missing section
        // differs from one full of zeros.
        if (r.modelData.isEnabled)
            Model(id, r.modelData);
    }

    // One line per group, with the numbers as stored and no scaling. The id is passed in because
    // ModelData is printed without one of its own.
    void Model(std::uint16_t id, const Proto::ModelData& d) const {
        const auto& s = d.script;
        Line(
            Format("【Model】当前第 {0} 帧 Script coroutinesDelayedCalls {1}, behaviourUpdate {2}, "
                   "lateBehaviourUpdate {3}, fixedBehaviourUpdate {4}",
                   id, s.coroutinesDelayedCalls, s.behaviourUpdate, s.lateBehaviourUpdate,
                   s.fixedBehaviourUpdate));
        const auto& r = d.render;
        Line(
            Format("【Model】当前第 {0} 帧 Render renderLoop {1}, cameraRender {2}, "
                   "cullScriptable {3}, gfxWaitForPressen {4}, guiRepaint {5}, "
                   "particleSystemDraw {6}",
                   id, r.renderLoop, r.cameraRender, r.cullScriptable, r.gfxWaitForPressen,
                   r.guiRepaint, r.particleSystemDraw));
        const auto& p = d.physics;
        Line(
            Format("【Model】当前第 {0} 帧 Physics physicsProcessing {1}, physicsFetchResults {2}, "
                   "physicsSimulate {3}, physics2DSimulate {4}, physics2DInterpolatePoses {5}",
                   id, p.physicsProcessing, p.physicsFetchResults, p.physicsSimulate,
                   p.physics2DSimulate, p.physics2DInterpolatePoses));
        const auto& a = d.animation;
        Line(Format(
            "【Model】当前第 {0} 帧 Animation animatorsUpdate {1}, playablePrepareFrame {2}, "
            "meshSkinningUpdate {3}",
            id, a.animatorsUpdate, a.playablePrepareFrame, a.meshSkinningUpdate));
        Line(
            Format("【Model】当前第 {0} 帧 Particle particleSystem {1}, "
                   "particleSystemEndUpdateAll {2}",
                   id, d.particle.particleSystem, d.particle.particleSystemEndUpdateAll));
        const auto& u = d.ui;
        Line(Format(
            "【Model】当前第 {0} 帧 UI uiRenderingUpdateBatches {1}, canvasRenderSubBatch {2}, "
            "uiRenderingRenderOverlays {3}, canvasBuildBatch {4}",
            id, u.uiRenderingUpdateBatches, u.canvasRenderSubBatch, u.uiRenderingRenderOverlays,
            u.canvasBuildBatch));
        Line(Format("【Model】当前第 {0} 帧 GC gcAlloc {1}, gcCollect {2}, gcMarkDependecies {3}",
                    id, d.gc.gcAlloc, d.gc.gcCollect, d.gc.gcMarkDependecies));
        Line(
            Format("【Model】当前第 {0} 帧 Loading loadingReadObjectThreaded {1}, "
                   "loadingUpdatePreloading {2}",
                   id, d.loading.loadingReadObjectThreaded, d.loading.loadingUpdatePreloading));
        const auto& o = d.other;
        Line(
            Format("【Model】当前第 {0} 帧 Other logStringToConsole {1}, waitForTargetFps {2}, "
                   "shaderCreateGpuProgram {3}",
                   id, o.logStringToConsole, o.waitForTargetFps, o.shaderCreateGpuProgram));
    }

    void ReportList(const std::vector<std::string>& tags) const {
        for (const auto& t : tags) Line("【报告列表】" + t);
        // The count comes after the entries, so an empty list still leaves a line that says 0.
        Line(Format("【报告列表】长度 {0} ", tags.size()));
    }

    // Only events of type "Tag" are shown, but i runs over the whole list. If entries 0 and 2 are
    // tags, the rows are numbered 0 and 2, so the number is the position in the report and not a
    // count of tags. Without any tag an empty text still goes out.
    void KeyEvents(const std::vector<Proto::MessageFrameData>& events) const {
        std::string text;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto& e = events[i];
            if (e.messageType == "Tag")
                text += Format("{3} 【关键事件】当前第 {0} 帧 type {1}, sign {2}\n", e.frameId,
                               e.messageType, e.messageInfo, i);
        }
        Line(text);
    }

    // Entries of samples that were not chosen are skipped here, after decoding: the whole list has
    // already been read, so the filter does not affect where the next block starts.
    void ResourceTotals(const std::vector<Data::ResourceCategoryData>& list) const {
        for (const auto& e : list) {
            if (!PerfAnalyzerSerialize::HasCheckFrame(e.frameId))
                continue;
            Data::ForEachKind(e, [&](const char* kind, const Proto::ResourceCategory& k) {
                Line(Format("【资源】当前第 {0} 帧 {1} 数量 {2} 大小 {3} KB", e.frameId, kind,
                            k.count, k.size / 1024));
            });
        }
    }

    void ResourceAssets(const std::vector<Data::ResourceCategoryAssets>& list) const {
        for (const auto& e : list) {
            if (!PerfAnalyzerSerialize::HasCheckFrame(e.frameId))
                continue;
            Data::ForEachKind(e, [&](const char* kind, const Proto::ResourceCategoryAssetData& k) {
                // The heading is printed for each visited kind, even when its asset list is empty,
                // so the count stays visible without any detail rows.
                Line(Format("【资源详情】当前第 {0} 帧 {1} 数量 {2}", e.frameId, kind, k.count));
                for (const auto& a : k.assets)
                    Line(Format("【资源详情】    {0} 大小 {1} KB id {2}", a.name, a.size / 1024,
                                a.id));
            });
        }
    }

    // No HasCheckFrame test here: the measurements of the whole period are printed, whichever
    // samples were chosen.
    void Memory(const std::vector<Proto::MemoryFuncList>& list) const {
        for (const auto& e : list)
            for (const auto& m : e.list)
                Line(Format("【内存测量】当前第 {0} 帧 {1} {2} {3}", e.frameId, e.funcName,
                            m.memoryType, m.value));
    }

    // The upstream columns (上行) come from the out fields and the downstream ones (下行) from the in
    // fields. Rates are hundredths of a percent, so 250 prints as 2.50%, followed by the list of
    // lost frames.
    void Loss(const std::vector<Proto::NetworkLossDataForID>& list) const {
        std::string text = Format("玩家数量:{0}\n", list.size());
        for (const auto& e : list)
            text += Format("{0} 上行丢包率 {1}% 丢包帧 {2} 下行丢包率 {3}% 丢包帧 {4}\n", e.id,
                           Hundredths(e.outLossRate), Joined(e.outLossIndex),
                           Hundredths(e.inLossRate), Joined(e.inLossIndex));
        Line(text);
    }

    void ScreenShots(const std::vector<Proto::ScreenShotData>& list) const {
        for (const auto& e : list)
            if (PerfAnalyzerSerialize::HasCheckFrame(e.frameId))
                Line(Format("【截图】当前第 {0} 帧 {1}", e.frameId, e.shotPhotoName));
    }

    void Track(const std::vector<Data::AreaPointRota>& list) const {
        for (const auto& e : list)
            if (PerfAnalyzerSerialize::HasCheckFrame(e.frameId))
                Line(Format(
                    "【坐标】当前第 {0} 帧 时间 {1} 秒 位置 ({2}, {3}, {4}) 朝向 {5} 速度 {6}",
                    e.frameId, e.seconds, e.x, e.y, e.z, e.rotaY, e.speed));
    }

    // The rows are per area rather than per sample, so the choice of samples does not apply.
    // avgFps and stutter are stored as hundredths, the other columns print as they are.
    void Cells(const std::vector<Data::AreaCell>& list) const {
        std::string text = "【区域性能】\n";
        for (const auto& c : list)
            text += Format(
                "区域 ({0}, {1}) 时间 {2} 秒 jank {3} bigJank {4} 平均帧率 {5} 卡顿率 {6}% "
                "错误 {7} drawCall {8} batches {9} setPassCall {10} vertices {11} "
                "triangles {12}\n",
                c.xid, c.zid, c.seconds, c.jank, c.bigJank, Hundredths(c.avgFps),
                Hundredths(c.stutter), c.errorCount, c.drawCall, c.batches, c.setPassCall,
                c.vertices, c.triangles);
        Line(text);
    }

    // ForEachField supplies name and value, and the lambda is generic because the field types may
    // differ; each value has to convert to a 64-bit integer. The unit is chosen by comparing the
    // name, so a field renamed in ForEachField falls through to the plain number without a compile
    // error.
    void Summary(const Data::GeneralViewData& g, std::uint16_t reportSeconds) const {
        std::string text = "【概览数据】\n";
        Data::GeneralViewData::ForEachField(g, [&](const char* name, auto v) {
            const std::string_view n(name);
            const auto value = static_cast<std::int64_t>(v);
            std::string shown;
            // Worked values: avgFps 5987 shows 59.87, avgFrameUseTime 16600 shows 16.60 ms, and
            // timeStutter 250 shows 2.50%.
            if (n == "avgFps")
                shown = Hundredths(value);
            else if (n == "avgFrameUseTime")
                shown = FormatF2(static_cast<double>(value) / 1000.0) + " ms";
            else if (n == "timeStutter" || n == "inLossRate" || n == "outLossRate")
                shown = Hundredths(value) + "%";
            else if (n == "allInByte" || n == "allOutByte") {
                // 204800 bytes over 100 seconds show 200.00 KB, 2.00 KB/s. A report of less than
                // one second has reportSeconds 0 and shows a rate of 0.00 instead of dividing by
                // zero.
                const double kb = static_cast<double>(value) / 1024.0;
                shown = FormatF2(kb) + " KB, " +
                        FormatF2(reportSeconds > 0 ? kb / reportSeconds : 0.0) + " KB/s";
            } else
                shown = std::to_string(value);
            text += std::string(name) + ": " + shown + "\n";
        });
        Line(text);
    }

private:
    const PerfAnalyzerSerialize::LineSink& sink_;
};

}  // namespace

// Keeps only the parts that from_chars consumes completely. "3,7x,,70000,7" gives 3 and 7: "7x"
// leaves a character over, the empty part has no digits, and 70000 does not fit in 16 bits. Blanks
// are not skipped, so " 7" is dropped as well. Order and repeated numbers are kept;
// SetCheckFrameData removes the repeats.
std::vector<std::uint16_t> PerfAnalyzerSerialize::ParseCheckFrames(const std::string& text) {
    std::vector<std::uint16_t> out;
    std::string_view rest(text);
    while (true) {
        const auto comma = rest.find(',');
        // Without a further comma the count is npos, and substr then returns the whole rest. The
        // last part is therefore handled before the loop ends.
        const std::string_view part = rest.substr(0, comma);
        std::uint16_t v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (ec == std::errc() && end == part.data() + part.size() && !part.empty())
            out.push_back(v);
        if (comma == std::string_view::npos)
            break;
        // Stays within the text even when the comma is the last character. The rest is then empty,
        // and the next round adds nothing and stops.
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// Replaces the earlier choice instead of adding to it. The new set is built aside and moved in at
// the end, so if the sink throws while the numbers are echoed, the earlier choice remains.
void PerfAnalyzerSerialize::SetCheckFrameData(const std::string& text, const LineSink& sink) {
    auto& table = CheckFrameData();
    if (text.empty()) {
        table.reset();
        return;
    }
    const Dump dump(sink);
    std::set<std::uint16_t> chosen;
    for (const auto v : ParseCheckFrames(text))
        if (chosen.insert(v).second)  // a repeated number is chosen once
            dump.Line(Format("指定帧 {0}", v));
    table = std::move(chosen);
}

// With no samples chosen this is false for every index, so the filtered blocks print nothing while
// the totals and lists without a filter still appear.
bool PerfAnalyzerSerialize::HasCheckFrame(std::uint16_t index) {
    const auto& table = CheckFrameData();
    return table && table->contains(index);
}

// Reads the blocks in the order in which SerializeBytes and SerializeReportData write them. Each
// read moves the position in b to the start of the next block, so no two reads can be swapped and
// none can be left out, even if its output is not wanted.
void PerfAnalyzerSerialize::UnSerialize(std::span<const std::uint8_t> data,
                                        const std::string& chosen, const LineSink& sink) {
    const Dump dump(sink);
    dump.Line("开始进行反序列化");
    // Has to come before the first read, because the record callback and several printers ask
    // HasCheckFrame. An empty text also clears a choice left by an earlier dump.
    SetCheckFrameData(chosen, sink);
    // The input is a read-only view, so Wrap gets a copy of its own. The copy is declared before
    // the pooled buffer and is therefore destroyed after it, which matters if the wrapper refers
    // to these bytes.
    std::vector<std::uint8_t> copy(data.begin(), data.end());
    PooledByteBuffer pooled = ByteBufferPool::Wrap(copy);  // disposed also on a read error
    ByteBuffer& b = *pooled;

    // A number of bytes, not of records: it is the value that SerializeBytes puts in front of the
    // store's content.
    const std::int32_t length = b.ReadInt();
    dump.Line("UnSerializeFrame 长度:" + std::to_string(length));
    // Unchosen records are decoded too and only their printing is skipped, since the report data
    // starts after the last one.
    Data::ReadFrameRecords(b, length, [&](const PerfAnalyzerFrameRecord::Record& record) {
        if (HasCheckFrame(record.frameId))
            dump.Frame(record);
    });

    // Read into locals one statement at a time. C++ does not fix the order in which function
    // arguments are evaluated, so reading these three inside the Format call could swap them.
    const std::string version = b.ReadString();
    const std::uint16_t frames = b.ReadUShort();
    const std::uint16_t seconds = b.ReadUShort();
    dump.Line(Format("解析数据 版本号{0} 总帧数{1} 总时间 {2} 秒", version, frames, seconds));
    dump.ReportList(Data::ReportListUnSerialize(b));
    dump.KeyEvents(Data::KeyEventTagsUnSerialize(b));
    dump.ResourceTotals(Data::UnSerializeResourceCategoryDataList(b));
    dump.ResourceAssets(Data::UnSerializeResourceCategoryAssetList(b));
    dump.Memory(Data::UnSerializeMemoryList(b));
    dump.Loss(Data::UnSerializeNetworkLossPackets(b));
    dump.ScreenShots(Data::UnSerializeScreenShotList(b));
    dump.Track(Data::UnSerializeAreaPointRotaList(b));
    dump.Cells(Data::UnSerializeCustomAreaDataList(b));
    // The seconds read near the start are passed along because the summary needs them for its
    // rates per second.
    dump.Summary(Data::UnSerializeGeneralViewData(b), seconds);
}

}  // namespace Quorvel::Perf
