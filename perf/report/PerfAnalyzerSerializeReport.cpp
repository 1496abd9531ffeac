// The serializer's report body: frame records of the period and the report
// data, built in the reused report buffer under the store lock, then gzip.
#include <array>
#include <exception>
#include <string>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfNumeric.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerCPU.h"
#include "perf/capture/PerfAnalyzerCustomAreaTag.h"
#include "perf/capture/PerfAnalyzerFrame.h"
#include "perf/capture/PerfAnalyzerGCFrame.h"
#include "perf/capture/PerfAnalyzerGFX.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/PerfAnalyzerMemory.h"
#include "perf/capture/PerfAnalyzerModel.h"
#include "perf/capture/PerfAnalyzerNetwork.h"
#include "perf/capture/PerfAnalyzerPacketLossRate.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerReportSign.h"
#include "perf/report/PerfAnalyzerResourceCategory.h"
#include "perf/report/PerfAnalyzerScreenShot.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/SerializeByteList.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

using Data = PerfAnalyzerReportData;

// The census maxima of the period in the summary's order.
std::array<std::int32_t, 14> ResourceCategorySummary() {
    // The array carries no names, so position is the only key: count and memory alternate per
    // kind, with textures at 0 and 1 and fonts at 12 and 13. Reordering the entries changes what
    // each index means.
    const auto m = PerfAnalyzerResourceCategory::Maxima();
    return {m.textureCount,       m.textureMemory,       m.meshCount,      m.meshMemory,
            m.materialCount,      m.materialMemory,      m.shaderCount,    m.shaderMemory,
            m.animationClipCount, m.animationClipMemory, m.audioClipCount, m.audioClipMemory,
            m.fontCount,          m.fontMemory};
}

// Read after the packet-loss list was built: it refreshes the loss totals.
Data::GeneralViewData CollectGeneralViewData() {
    Data::GeneralViewData g;
    g.avgFps = PerfAnalyzer::AvgFps();
    // Scaled by a million and floored, so an average of 0.015625 is stored as 15625. The text dump
    // divides by 1000 and labels the result ms, which makes the stored unit microseconds.
    g.avgFrameUseTime = FloorToInt32(PerfAnalyzerFrame::AvgFrameUseTime() * 1000000.0f);
    g.timeJankCount = PerfAnalyzerCPU::TimeJankCount();
    g.timeBigJankCount = PerfAnalyzerCPU::TimeBigJankCount();
    g.timeStutter = PerfAnalyzerCPU::TimeStutter();
    g.hourDropFpsCount = PerfAnalyzerCPU::HourDropFpsCount();
    g.hourLowFpsCount = PerfAnalyzerCPU::HourLowFpsCount();
    g.excessiveCallTimer = PerfAnalyzerCPU::ExcessiveCallTimer();
    g.maxUseMemory = PerfAnalyzerMemory::MaxUseMemory();
    g.maxUseManagedMemory = PerfAnalyzerMemory::MaxUseManagedMemory();
    g.maxLuaMemory = PerfAnalyzerMemory::MaxLuaMemory();
    g.timeGcCount = PerfAnalyzerGCFrame::TimeGcCount();
    // Scaled before flooring so that the fraction survives: 0.25 becomes 250, where flooring first
    // would give 0.
    g.avgGcTime = Low16(FloorToInt32(PerfAnalyzerGCFrame::AvgGCTime() * 1000.0f));
    g.frameHeapAlloc = PerfAnalyzerGCFrame::FrameHeapAlloc();
    g.useBatteryLevel = PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel();
    g.diffBatteryTemperature = PerfAnalyzerBatteryLevel::DiffBatteryTemperature();
    g.diffCpuTemperature = PerfAnalyzerBatteryLevel::DiffCpuTemperature();
    g.avgPing = PerfAnalyzerNetwork::OnGetAvgPing();
    g.avgPhysicsPing = PerfAnalyzerNetwork::OnGetAvgPhysicsPing();
    g.pingJank = PerfAnalyzerNetwork::CountPingJank();
    g.pingBigJank = PerfAnalyzerNetwork::CountPingBigJank();
    g.pingPhysicsJank = PerfAnalyzerNetwork::CountPingPhysicsJank();
    g.pingPhysicsBigJank = PerfAnalyzerNetwork::CountPingPhysicsBigJank();
    g.allInByte = PerfAnalyzerNetwork::AllInByte();
    g.allOutByte = PerfAnalyzerNetwork::AllOutByte();
    // The dump divides both rates by 100 and adds a percent sign, so a stored 1234 reads as
    // 12.34%.
    g.inLossRate = Data::LossRate10000(PerfAnalyzerPacketLossRate::OnGetInLossRate());
    g.outLossRate = Data::LossRate10000(PerfAnalyzerPacketLossRate::OnGetOutLossRate());
    g.maxSetPassCall = PerfAnalyzerGFX::MaxSetPassCall();
    g.maxDrawCall = PerfAnalyzerGFX::MaxDrawCall();
    g.maxBatches = PerfAnalyzerGFX::MaxBatches();
    g.maxVertices = PerfAnalyzerGFX::MaxVertices();
    g.maxTriangles = PerfAnalyzerGFX::MaxTriangles();
    g.resourceCategory = ResourceCategorySummary();
    g.errorBehaviourUpdateTime = PerfAnalyzerModel::ErrorBehaviourUpdateTime();
    g.errorLateBehaviourUpdate = PerfAnalyzerModel::ErrorLateBehaviourUpdate();
    g.errorFixedBehaviourUpdate = PerfAnalyzerModel::ErrorFixedBehaviourUpdate();
    g.cameraRender = PerfAnalyzerModel::CountCameraRenderTime();
    g.guiRepaint = PerfAnalyzerModel::CountGUIRepaintTime();
    g.cullScriptable = PerfAnalyzerModel::CountCullScriptableTime();
    g.physicsProcessing = PerfAnalyzerModel::CountPhysicsProcessingTime();
    g.physicsSimulate = PerfAnalyzerModel::CountPhysicsSimulateTime();
    g.animatorsUpdate = PerfAnalyzerModel::CountAnimatorsUpdateTime();
    g.meshSkinningUpdate = PerfAnalyzerModel::CountMeshSkinningUpdateTime();
    g.particleSystemUpdate = PerfAnalyzerModel::CountParticleSystemUpdateTime();
    g.uiRenderingUpdateBatches = PerfAnalyzerModel::CountUIRenderingUpdateBatchesTime();
    g.uiRenderingRenderOverlays = PerfAnalyzerModel::CountUIRenderingRenderOverlaysTime();
    g.canvasBuildBatch = PerfAnalyzerModel::CountCanvasBuildBatchTime();
    g.loadingReadObjectThreaded = PerfAnalyzerModel::CountLoadingReadObjectThreadedTime();
    g.loadingUpdatePreloading = PerfAnalyzerModel::CountLoadingUpdatePreloadingTime();
    g.logStringToConsole = PerfAnalyzerModel::CountLogStringToConsoleTime();
    g.shaderCreateGPUProgram = PerfAnalyzerModel::CountShaderCreateGPUProgramTime();
    g.behaviourUpdate = PerfAnalyzerModel::CountBehaviourUpdateTime();
    g.lateBehaviourUpdate = PerfAnalyzerModel::CountLateBehaviourUpdateTime();
    g.fixedBehaviourUpdate = PerfAnalyzerModel::CountFixedBehaviourUpdateTime();
    return g;
}

}  // namespace

// The length goes first so that the reader knows where the records end and the report data begins.
// With 300 bytes used it writes the number 300 and then those bytes; an empty store gives 0 and no
// records. The used length must not exceed the size of the buffer, since first() has no defined
// result beyond it.
void PerfAnalyzerSerialize::SerializeBytes(ByteBuffer& buffer, const SerializeByteList& store) {
    const std::int32_t used = store.WiteIndex();
    buffer.Write(used);
    buffer.Write(store.Buffer().first(static_cast<std::size_t>(used)));
}

// The order of these writes is the format. UnSerialize reads the same blocks in the same order,
// with no block names or offsets to find its place again, so a block that is added, dropped or
// moved here needs the same change there. The method takes no lock of its own; in a report build
// it runs under frameBytesLock, so a lock taken by a collector nests inside that one.
void PerfAnalyzerSerialize::SerializeReportData(ByteBuffer& buffer) {
    buffer.Write(PerfAnalyzerProtoData::ProtocolVersion);
    // The argument type picks the width written. The reader takes a string and then two 16-bit
    // numbers here, so a wider return type of FrameIndex would shift everything after it.
    buffer.Write(PerfAnalyzer::FrameIndex());
    // Whole seconds, rounded down: 61.9 is written as 61. The dump also uses this number as the
    // divisor for its KB/s figures.
    buffer.Write(Low16(FloorToInt32(PerfAnalyzer::GetReportUseTime())));
    Data::SerializeMessageString(buffer, PerfAnalyzerReportSign::ReportList());
    Data::SerializeMessageBytes(buffer, PerfAnalyzerKeyEventMessage::FrameMessages());
    Data::SerializeResourceCategoryDataList(buffer,
                                            PerfAnalyzerResourceCategory::DataResourcesList());
    Data::SerializeResourceCategoryAssetList(buffer,
                                             PerfAnalyzerResourceCategory::AssetsResourcesList());
    Data::SerializeMemoryFuncList(buffer, PerfAnalyzerMemory::FuncList());
    Data::SerializeNetworkLossPackets(buffer, PerfAnalyzerPacketLossRate::OnGetNetworkLossList());
    Data::SerializeScreenShotList(buffer, PerfAnalyzerScreenShot::OnGetScreenShoList());
    Data::SerializeAreaPointRotaList(buffer, PerfAnalyzerCustomAreaTag::GetPointRotaDataList());
    Data::SerializeCustomAreaDataList(buffer, PerfAnalyzerCustomAreaTag::GetAreaDataList());
    // The summary is collected while this call's argument is evaluated, which is after the loss
    // list above was built. Collecting it into a local at the top of the method would pick up loss
    // totals from before that refresh.
    Data::SerializeGeneralViewData(buffer, CollectGeneralViewData());
}

// Takes no lock, so it can also be called from a syncFiles consumer, which runs with
// frameBytesLock held. Locking here would then deadlock, because std::mutex is not recursive.
void PerfAnalyzerSerialize::OnSerializeReportData(ByteBuffer& buffer) {
    if (IsInit())
        SerializeReportData(buffer);
}

std::vector<std::uint8_t> PerfAnalyzerSerialize::GetReportSerialize() {
    auto* self = serialize.load(std::memory_order_acquire);
    if (!IsInit() || !self)
        return {};
    auto body = self->OnGetReportSerialize();
    // A missing store and a failed write both arrive as nullopt and leave as an empty vector, so
    // callers cannot tell them apart except by the log.
    return body ? std::move(*body) : std::vector<std::uint8_t>{};
}

std::optional<std::vector<std::uint8_t>> PerfAnalyzerSerialize::OnGetReportSerialize() {
    std::string error;
    std::int32_t rawLength = 0;
    std::vector<std::uint8_t> packed;
    {
        std::lock_guard lock(frameBytesLock);
        if (!frameBytes || !buffer)
            return std::nullopt;
        // The buffer is reused from one build to the next; without the reset the new report would
        // follow the bytes of the previous one.
        buffer->Reset();
        // Only the writing is inside the try. A std::exception thrown there becomes the error
        // text, and compression is skipped so that a half-written body is never packed. An
        // exception from GZipBytes passes through to the caller, and the lock_guard releases the
        // lock on the way.
        try {
            SerializeBytes(*buffer, *frameBytes);
            SerializeReportData(*buffer);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) {
            // The used length is the uncompressed size. It bounds what is compressed and is kept
            // for the log line after the lock.
            rawLength = buffer->WriteIndex();
            packed = PerfAnalyzerGZIP::GZipBytes(buffer->RawBuffer(), rawLength);
        }
    }
    // The lines go out once the lock is released.
    auto& log = platform::Player::Current().Log();
    if (!error.empty()) {
        log.Error(platform::Format("[PerfAnalyzer] 序列化失败: {0}", error));
        return std::nullopt;
    }
    log.Log(platform::Format("[Perfanalyzer] GZip 压缩，源数据大小:{0} => {1}", rawLength,
                             packed.size()));
    return packed;
}

}  // namespace Quorvel::Perf
