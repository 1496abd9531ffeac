#pragma once
// The report data's rows whose lists the tags' and the census' features
// keep: the report writer calls these, the features define them. Until a
// feature defines its own, ReportDataRows.cpp answers the empty rows (that
// file goes when both features define theirs).
//
// Threads: called by the report writer under the serializer's store lock,
// on the main thread or, for the sync files, on the logic thread.
#include <string>

namespace Quorvel::Perf {

class ByteBuffer;

namespace ReportDataRows {

// Header field 12: the period's last tag, "" when none (or while off).
std::string ReportSign();
// Row 4: i32 n, then the period's n tags as strings.
void SerializeReportList(ByteBuffer& buffer);
// Row 6: i32 n, then n census totals {frameId u16, 8 x {size i64, count i32}}.
void SerializeResourceCategoryDataList(ByteBuffer& buffer);
// Row 7: i32 n, then n biggest-asset lists {frameId u16, 8 x {count i32,
// m i32, m x {name string, size i64, id i32}}}.
void SerializeResourceCategoryAssetList(ByteBuffer& buffer);
// Summary fields 33-46: 14 x i32, count and KB of texture, mesh, material,
// shader, animation clip, audio clip and font.
void SerializeResourceCategorySummary(ByteBuffer& buffer);

}  // namespace ReportDataRows
}  // namespace Quorvel::Perf
