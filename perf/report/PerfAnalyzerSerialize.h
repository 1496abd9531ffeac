#pragma once
// The report encoder: every drained sample becomes a frame record, handed
// to the live session, then the sync files, then the report byte store of
// the running report period (the report data is built from that store).
//
// Threads: FrameDataSerialize on the draining thread (logic thread or main
// thread); the store and the report buffer under frameBytesLock, which the
// report writer takes on the main thread. Lock order: frameBytesLock before
// the key-event lock and the screenshot-list lock, never the other way
// round; no bus message, tag or log line is raised under it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class ByteBuffer;
class SerializeByteList;

class PerfAnalyzerSerialize : public AbsPerfAnalyzerFeature {
public:
    // Where each record goes before the store, in this order.
    struct RecordConsumers {
        void (*liveSession)(std::span<const std::uint8_t> raw, std::int32_t writeIndex);
        void (*syncFiles)(const ByteBuffer& record);
    };

    PerfAnalyzerSerialize();
    ~PerfAnalyzerSerialize() override;

    // Encodes one drained record (nothing while off). An encoding error
    // propagates after the buffer went back to the pool and the lock was
    // released; that record then reaches none of the later consumers.
    static void FrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame);
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // The period's frame records, back to back (empty while off).
    static std::vector<std::uint8_t> CopyFrameBytes();
    // Replaces the consumers before the store; returns the previous ones.
    // Main thread, while no drain runs (tests).
    static RecordConsumers SetRecordConsumers(RecordConsumers consumers);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;

private:
    void OnFrameDataSerialize(const PerfAnalyzerProtoData::FrameData& frame);

    std::mutex frameBytesLock;                      // guards frameBytes and buffer
    std::unique_ptr<SerializeByteList> frameBytes;  // under frameBytesLock
    std::unique_ptr<ByteBuffer> buffer;             // report data; under frameBytesLock

    static std::atomic<bool> isInit;                       // set and cleared on the main thread
    static std::atomic<PerfAnalyzerSerialize*> serialize;  // the running feature
};

// The serializer row's registration (the row's factory).
void RegisterSerializeFeature();

}  // namespace Quorvel::Perf
