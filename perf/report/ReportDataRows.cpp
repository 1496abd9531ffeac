/*
 * Answers the report's data rows with empty content, so the report writer still gets the full
 * layout: zero counts for the lists and zeros for the summary.
 */
#include "perf/report/ReportDataRows.h"

#include <cstdint>

#include "perf/report/ByteBuffer.h"

namespace Quorvel::Perf::ReportDataRows {

std::string ReportSign() {
    return {};
}

void SerializeReportList(ByteBuffer& buffer) {
    buffer.Write(std::int32_t{0});
}

void SerializeResourceCategoryDataList(ByteBuffer& buffer) {
    buffer.Write(std::int32_t{0});
}

void SerializeResourceCategoryAssetList(ByteBuffer& buffer) {
    buffer.Write(std::int32_t{0});
}

void SerializeResourceCategorySummary(ByteBuffer& buffer) {
    // The summary has no count in front, so all 14 numbers must be written to keep the fields
    // after it in place.
    for (int i = 0; i < 14; ++i) buffer.Write(std::int32_t{0});
}

}  // namespace Quorvel::Perf::ReportDataRows
