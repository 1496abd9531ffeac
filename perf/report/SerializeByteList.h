#pragma once
// The report byte store: the encoded frame records of one report period,
// back to back. Not thread-safe: its owner guards it with its own lock.
//
// Growth leaves a pending "Buffer不足 <written>=><new length>" text instead of
// recording an event: the owner records the pending texts (TakePendingTags)
// after it has released its lock, so no event is raised under that lock.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quorvel::Perf {

class ByteBuffer;

class SerializeByteList {
public:
    static constexpr std::int32_t BaseBufferLength = 2'048'576;

    SerializeByteList();

    // Appends the record's bytes 0 .. its write index - 1 (from the start of
    // its array, whatever its read index); grows by whole steps of
    // BaseBufferLength when they do not fit.
    void CopyRawBuffer(const ByteBuffer& record);
    // Zero-fills the array and empties the store; the length stays.
    void Dispose();
    // Dispose, then drops the array.
    void Clear();
    // The growth texts since the last call, oldest first.
    std::vector<std::string> TakePendingTags();

    std::span<const std::uint8_t> Buffer() const { return buffer_; }
    std::int32_t SamplerLen() const { return samplerLen_; }
    std::int32_t WiteIndex() const { return writeIndex_; }
    std::int32_t MaxBufferLen() const { return maxBufferLen_; }

private:
    // All fields: under the owner's lock.
    std::vector<std::uint8_t> buffer_;
    std::int32_t baseBufferLen_ = BaseBufferLength;
    std::int32_t maxBufferLen_ = 0;
    std::int32_t samplerLen_ = 0;
    std::int32_t writeIndex_ = 0;
    std::vector<std::string> pendingTags_;
};

}  // namespace Quorvel::Perf
