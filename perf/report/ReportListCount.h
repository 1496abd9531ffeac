#pragma once
// The i32 count of a list in the report format, read from outside data.
#include <cstdint>
#include <string>

#include "perf/report/ByteBuffer.h"
#include "perf/report/ReportErrors.h"

namespace Quorvel::Perf {

// A negative count, or one whose entries (at least minEntryBytes each) could
// not fit in the bytes left, ends the read as an end of stream, before any
// memory is reserved for it.
inline std::int32_t ReadListCount(ByteBuffer& buffer, std::int32_t minEntryBytes) {
    const std::int32_t n = buffer.ReadInt();
    if (n < 0 || (minEntryBytes > 0 && n > buffer.ReadableLength() / minEntryBytes))
        throw EndOfStreamError("list count " + std::to_string(n) + " beyond the data");
    return n;
}

}  // namespace Quorvel::Perf
