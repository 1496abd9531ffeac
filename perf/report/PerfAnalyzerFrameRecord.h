#pragma once
// One sample's frame record of the report format: the writer the serializer
// encodes every drained sample with, and its reader. Times are stored as
// scaled integers (microseconds, tenths of a second); one-byte list counts
// hold the length modulo 256 and only that many entries, from the start.
#include <cstdint>
#include <vector>

#include "perf/PerfAnalyzerProtoData.h"

namespace Quorvel::Perf {

class ByteBuffer;

struct PerfAnalyzerFrameRecord {
    using Proto = PerfAnalyzerProtoData;

    // A record as read back: the sample with its two times as stored.
    struct Record {
        std::uint16_t frameId = 0;
        std::int32_t frameUseTime = 0;  // microseconds
        std::uint16_t frameTime = 0;    // tenths of a second
        Proto::CpuFrameData cpuFrameData;
        std::vector<Proto::CustomFrameData> customFrameData;
        Proto::GCFrameData gcFrameData;
        Proto::BatteryLevelFrameData batteryLevel;
        Proto::MemoryFrameData memoryFrameData;
        Proto::NetworkFrameData networkFrameData;
        Proto::GfxFrameData gfxFrameData;
        Proto::ModelData modelData;  // marker values stay 0 when it was off
        bool operator==(const Record&) const = default;
    };

    // floor(frameUseTime x 1,000,000) in single precision.
    static std::int32_t FrameUseTimeMicros(float seconds);
    // floor(frameTime x 10) in single precision, low 16 bits.
    static std::uint16_t FrameTimeTenths(float seconds);
    // One-byte count of a list: its length modulo 256.
    static std::uint8_t ByteCount(std::size_t size) {
        return static_cast<std::uint8_t>(size & 0xFFu);
    }

    // Appends the record at the write index. Throws EncodingError for a
    // text that is not UTF-8 (the buffer then holds a partial record).
    static void Write(ByteBuffer& buffer, const Proto::FrameData& frame);
    // Reads one record at the read index: EndOfStreamError,
    // IndexOutOfRangeError or DecodingError on bad data, never past its end.
    static Record Read(ByteBuffer& buffer);
    // The record Write makes of `frame`, as Read gives it back.
    static Record Expected(const Proto::FrameData& frame);
};

}  // namespace Quorvel::Perf
