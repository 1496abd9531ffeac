/*
 * Takes a saved report file apart: Split checks the framing and copies out the compressed body,
 * the type and the meta bytes, and the caller then hands the two byte blocks to InflateBody and
 * ReadMetaHeader. The functions share no state.
 */
#include "perf/report/PerfAnalyzerReportFile.h"

#include <algorithm>
#include <string>

#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/ReportErrors.h"

namespace Quorvel::Perf {

namespace {
// The same three bytes that a string write of "v" puts after the body in ReportFileBytes: a
// two-byte little-endian length of 1, then the character.
constexpr std::uint8_t kMarker[] = {0x01, 0x00, 'v'};
}

PerfAnalyzerReportFile::Parts PerfAnalyzerReportFile::Split(std::span<const std::uint8_t> file) {
    std::uint8_t head[4] = {};
    std::copy_n(file.begin(), std::min<std::size_t>(4, file.size()), head);
    ByteBuffer in =
        ByteBuffer::Wrap(std::span<std::uint8_t>(head, std::min<std::size_t>(4, file.size())));
    const std::int32_t length = in.ReadInt();  // EndOfStreamError below 4 bytes
    if (length < 0)
        throw ReportFileError("negative body length " + std::to_string(length));
    // The 8 counts the length field (4), the marker (3) and the type byte (1): a body of 10 needs
    // at least 18 bytes, and exactly 18 leaves the meta empty. Past this check the offsets below
    // stay inside the file.
    if (static_cast<std::size_t>(length) + 8 > file.size())
        throw EndOfStreamError("body length " + std::to_string(length) + " beyond the file (" +
                               std::to_string(file.size()) + " bytes)");
    Parts parts;
    parts.body.assign(file.begin() + 4, file.begin() + 4 + length);
    const auto marker = file.subspan(4 + static_cast<std::size_t>(length), 3);
    if (!std::equal(marker.begin(), marker.end(), std::begin(kMarker)))
        throw ReportFileError("no report marker after the body");
    const std::uint8_t type = file[7 + static_cast<std::size_t>(length)];
    if (type > static_cast<std::uint8_t>(PerfAnalyzerSaveReport::ReportType::AppKill))
        throw ReportFileError("unknown report type " + std::to_string(type));
    parts.type = static_cast<PerfAnalyzerSaveReport::ReportType>(type);
    parts.meta.assign(file.begin() + 8 + length, file.end());
    return parts;
}

PerfAnalyzerMetaHeader PerfAnalyzerReportFile::ReadMetaHeader(std::span<const std::uint8_t> meta) {
    std::vector<std::uint8_t> copy(meta.begin(), meta.end());
    ByteBuffer in = ByteBuffer::Wrap(copy);
    return PerfAnalyzerMetaHeader::Read(in);
}

std::vector<std::uint8_t> PerfAnalyzerReportFile::InflateBody(
    std::span<const std::uint8_t> compressed) {
    return PerfAnalyzerGZIP::GzipDecompress(compressed);
}

}  // namespace Quorvel::Perf
