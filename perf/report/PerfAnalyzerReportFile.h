#pragma once
// Reading a report file for tools and tests: the splitter (body length,
// compressed body, marker, type, meta header) and the meta-header reader.
// Its input is outside data: every read is checked, nothing is reserved
// from a count beyond the data, and the body inflates under the byte
// layer's cap.
#include <cstdint>
#include <span>
#include <vector>

#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfAnalyzerSaveReport.h"

namespace Quorvel::Perf {

struct PerfAnalyzerReportFile {
    struct Parts {
        std::vector<std::uint8_t> body;  // compressed
        PerfAnalyzerSaveReport::ReportType type = PerfAnalyzerSaveReport::ReportType::Normal;
        std::vector<std::uint8_t> meta;  // to the end of the file
    };

    // EndOfStreamError when the file ends before its marker and type byte;
    // ReportFileError for a negative body length, another marker or an
    // unknown type.
    static Parts Split(std::span<const std::uint8_t> file);
    // The header with its label list (a running analyzer always writes it).
    static PerfAnalyzerMetaHeader ReadMetaHeader(std::span<const std::uint8_t> meta);
    // The uncompressed body (GzipError on a bad stream or beyond the cap).
    static std::vector<std::uint8_t> InflateBody(std::span<const std::uint8_t> compressed);
};

}  // namespace Quorvel::Perf
