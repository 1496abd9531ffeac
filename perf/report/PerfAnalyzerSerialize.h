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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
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

    // The meta header's custom-label list while the serializer runs, else
    // nothing.
    static void SerializeCustomLabelList(ByteBuffer& buffer);
    // The compressed report body of the period (frame-section length, the
    // stored records, the report data); empty while off or when writing
    // failed (logged). A compression failure propagates (the lock released).
    // Main thread, holding the store lock for the whole build.
    static std::vector<std::uint8_t> GetReportSerialize();
    // The report data alone while the serializer runs (the sync files'
    // per-sample snapshot, on the main thread), else nothing.
    static void OnSerializeReportData(ByteBuffer& buffer);
    // The frame-section length (the store's used bytes), then the records.
    static void SerializeBytes(ByteBuffer& buffer, const SerializeByteList& store);
    // The report data of the running period, read from the collectors now:
    // version, sample count, report seconds, rows 4-12, the summary.
    static void SerializeReportData(ByteBuffer& buffer);

    // The reader of an uncompressed report body: writes what it finds as
    // text lines to `sink` (the engine log when empty), the per-sample
    // content only for the samples chosen ("3,7"). A read error propagates
    // after the lines before it went out. Main thread.
    using LineSink = std::function<void(const std::string&)>;
    static void UnSerialize(std::span<const std::uint8_t> data, const std::string& chosen,
                            const LineSink& sink = {});
    // "" clears the chosen samples; else each part of the comma-separated
    // text that is a u16 number is chosen.
    static void SetCheckFrameData(const std::string& text, const LineSink& sink = {});
    static bool HasCheckFrame(std::uint16_t index);
    static std::vector<std::uint16_t> ParseCheckFrames(const std::string& text);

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
    std::optional<std::vector<std::uint8_t>> OnGetReportSerialize();

    std::mutex frameBytesLock;                      // guards frameBytes and buffer
    std::unique_ptr<SerializeByteList> frameBytes;  // under frameBytesLock
    std::unique_ptr<ByteBuffer> buffer;             // report data; under frameBytesLock

    static std::atomic<bool> isInit;                       // set and cleared on the main thread
    static std::atomic<PerfAnalyzerSerialize*> serialize;  // the running feature
};

// The serializer row's registration (the row's factory).
void RegisterSerializeFeature();

}  // namespace Quorvel::Perf
