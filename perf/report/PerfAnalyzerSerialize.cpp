/*
 * Encodes drained samples and keeps the encoded records of the running period. The static entry
 * points find the running feature through isInit and the serialize pointer; FrameDataSerialize
 * then writes the record into a pooled buffer, passes it to the two consumers and copies it into
 * frameBytes. OnInit creates the store and the report buffer, and OnClear drops both, so code that
 * takes frameBytesLock has to test the pointers again.
 */
#include "perf/report/PerfAnalyzerSerialize.h"

#include <string>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/ByteBufferPool.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "perf/report/SerializeByteList.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"

namespace Quorvel::Perf {

namespace {

constexpr std::int32_t kReportBufferCapacity = 2048;

// Written on the main thread while no drain runs; read by the drain.
PerfAnalyzerSerialize::RecordConsumers& Consumers() {
    static PerfAnalyzerSerialize::RecordConsumers consumers{
        &PerfAnalyzerPerfDog::OnSetFrameData, &PerfanalyzerPersistentDataSync::OnAddFrameData};
    return consumers;
}

}  // namespace

std::atomic<bool> PerfAnalyzerSerialize::isInit{false};
std::atomic<PerfAnalyzerSerialize*> PerfAnalyzerSerialize::serialize{nullptr};

PerfAnalyzerSerialize::PerfAnalyzerSerialize() = default;
PerfAnalyzerSerialize::~PerfAnalyzerSerialize() = default;

void PerfAnalyzerSerialize::OnInit() {
    {
        std::lock_guard lock(frameBytesLock);
        frameBytes = std::make_unique<SerializeByteList>();
        buffer = std::make_unique<ByteBuffer>(ByteBuffer::Allocate(kReportBufferCapacity));
    }
    EnableUpdateGUICheck(false);  // the overhead monitor does not time the encoder
    // The pointer is published before the flag, and OnClear withdraws them in the opposite order.
    // A reader can still see the flag set just before OnClear and then load a null pointer, which
    // is why callers test both.
    serialize.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerSerialize::OnClear() {
    isInit.store(false, std::memory_order_release);
    serialize.store(nullptr, std::memory_order_release);
    // Taking the lock waits for an encode or report build in progress, so neither loses its
    // buffers halfway.
    std::lock_guard lock(frameBytesLock);
    if (frameBytes) {
        frameBytes->Clear();
        frameBytes.reset();
    }
    if (buffer) {
        buffer->Dispose();
        buffer.reset();
    }
}

void PerfAnalyzerSerialize::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    std::lock_guard lock(frameBytesLock);
    if (frameBytes)
        frameBytes->Dispose();
}

void PerfAnalyzerSerialize::FrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame) {
    if (!IsInit())
        return;
    if (auto* self = serialize.load(std::memory_order_acquire))
        self->OnFrameDataSerialize(frame);
}

void PerfAnalyzerSerialize::OnFrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame) {
    std::vector<std::string> growth;
    {
        std::lock_guard lock(frameBytesLock);
        // OnClear may have run between the IsInit test and this lock, and the store is then gone.
        if (!frameBytes)
            return;
        PooledByteBuffer pooled =
            ByteBufferPool::Allocate();  // disposed at scope end, also on errors
        ByteBuffer& record = *pooled;
        PerfAnalyzerFrameRecord::Write(record, frame);
        const RecordConsumers consumers = Consumers();
        consumers.liveSession(record.RawBuffer(), record.WriteIndex());
        consumers.syncFiles(record);
        frameBytes->CopyRawBuffer(record);
        // The texts are moved to a local that outlives the lock, because SetTag must not be called
        // while it is held.
        growth = frameBytes->TakePendingTags();
    }
    for (const auto& text : growth) PerfAnalyzerAgent::SetTag(text);
}

void PerfAnalyzerSerialize::SerializeCustomLabelList(ByteBuffer& buffer) {
    if (!IsInit())
        return;
    PerfAnalyzerMetaHeader::WriteLabelList(buffer, PerfAnalyzerCustomLabel::GetLabelStringList(),
                                           PerfAnalyzerCustomLabel::GetLabelIntList());
}

std::vector<std::uint8_t> PerfAnalyzerSerialize::CopyFrameBytes() {
    auto* self = serialize.load(std::memory_order_acquire);
    if (!IsInit() || !self)
        return {};
    std::lock_guard lock(self->frameBytesLock);
    if (!self->frameBytes)
        return {};
    const auto bytes = self->frameBytes->Buffer();
    // Cut at the used length: with 300 bytes used, exactly 300 are copied, whatever the size of
    // the buffer behind them.
    return {bytes.begin(), bytes.begin() + self->frameBytes->WiteIndex()};
}

PerfAnalyzerSerialize::RecordConsumers PerfAnalyzerSerialize::SetRecordConsumers(
    RecordConsumers consumers) {
    // Consumers returns a reference, so the old pair is copied before it is overwritten. Passing
    // the returned pair back in restores it.
    const RecordConsumers previous = Consumers();
    Consumers() = consumers;
    return previous;
}

void RegisterSerializeFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerSerialize",
                                  [] { return std::make_shared<PerfAnalyzerSerialize>(); });
}

}  // namespace Quorvel::Perf
