/*
 * Gathers serialized records one after another in a single growing byte buffer and counts them.
 * Each growth leaves a tag text, which the owner collects with TakePendingTags; Dispose and Clear
 * leave those texts in place.
 */
#include "perf/report/SerializeByteList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "perf/report/ByteBuffer.h"

namespace Quorvel::Perf {

SerializeByteList::SerializeByteList()
    : buffer_(static_cast<std::size_t>(BaseBufferLength)), maxBufferLen_(BaseBufferLength) {}

void SerializeByteList::CopyRawBuffer(const ByteBuffer& record) {
    const std::int32_t n = record.WriteIndex();
    // Summed in 64 bits, so the size check below cannot overflow.
    const std::int64_t needed = static_cast<std::int64_t>(writeIndex_) + n;
    if (needed > maxBufferLen_) {
        std::int64_t length = maxBufferLen_;
        // Grows in whole steps: with a length and step of 100, 90 bytes used and 120 to add, 210
        // are needed and the length becomes 300.
        while (needed > length) {
            length += baseBufferLen_;
        }
        if (length > std::numeric_limits<std::int32_t>::max()) {
            throw std::length_error("SerializeByteList: more than 2147483647 bytes");
        }
        buffer_.resize(static_cast<std::size_t>(length));
        maxBufferLen_ = static_cast<std::int32_t>(length);
        pendingTags_.push_back("Buffer不足 " + std::to_string(writeIndex_) + "=>" +
                               std::to_string(maxBufferLen_));
    }
    // An empty record counts as well.
    ++samplerLen_;
    if (n > 0) {
        std::memcpy(buffer_.data() + writeIndex_, record.RawBuffer().data(),
                    static_cast<std::size_t>(n));
    }
    writeIndex_ += n;
}

void SerializeByteList::Dispose() {
    // The length stays, so the next records reuse the buffer without growing it.
    std::fill(buffer_.begin(), buffer_.end(), std::uint8_t{0});
    samplerLen_ = 0;
    writeIndex_ = 0;
}

void SerializeByteList::Clear() {
    Dispose();
    buffer_ = {};
    maxBufferLen_ = 0;
}

std::vector<std::string> SerializeByteList::TakePendingTags() {
    return std::exchange(pendingTags_, {});
}

}  // namespace Quorvel::Perf
