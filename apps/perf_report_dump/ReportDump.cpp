/*
 * Runs the dump from arguments to exit code. The arguments become Options, the file is read whole
 * into memory, and unless it is a bare body it is split into type, header and body, the body then
 * being inflated. Both ways meet at UnSerialize, which hands over the text piece by piece.
 * Failures while reading or decoding arrive as exceptions and are turned into exit code 1 in one
 * place.
 */
#include "apps/perf_report_dump/ReportDump.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>

#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSaveReport.h"
#include "perf/report/PerfAnalyzerSerialize.h"

namespace perfdump {

namespace {

using Quorvel::Perf::PerfAnalyzerMetaHeader;

constexpr const char* kUsage = "usage: perf_report_dump [--frames 3,7] [--body] FILE";

// Has one overload for each field type the header visitor passes; a header field of a new type may
// need its own here.
struct FieldPrinter {
    std::ostream& out;
    void operator()(const char* name, const std::string& v) const {
        out << name << ": " << v << '\n';
    }
    void operator()(const char* name, bool v) const {
        out << name << ": " << (v ? "True" : "False") << '\n';
    }
    void operator()(const char* name, std::int64_t v) const { out << name << ": " << v << '\n'; }
    void operator()(const char* name, std::int32_t v) const { out << name << ": " << v << '\n'; }
    void operator()(const char* name, std::uint16_t v) const { out << name << ": " << v << '\n'; }
    // An absent list prints "none", while a present but empty one prints 0. The count covers both
    // kinds: two string labels and one integer label print 3, then the strings before the
    // integers.
    void operator()(const char* name,
                    const std::optional<PerfAnalyzerMetaHeader::LabelList>& v) const {
        if (!v) {
            out << name << ": none\n";
            return;
        }
        out << name << ": " << v->strings.size() + v->ints.size() << '\n';
        for (const auto& l : v->strings) out << "  " << l.key << " = " << l.value << '\n';
        for (const auto& l : v->ints) out << "  " << l.key << " = " << l.value << '\n';
    }
};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Options is filled while scanning, so after a false return it may be partly set. A repeated
// --frames keeps the last list.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--frames") {
            if (i + 1 == args.size()) {
                error = "--frames needs a list of samples";
                return false;
            }
            // Steps past the value so that it isn't taken for the file; the value is accepted even
            // if it starts with a dash.
            options.frames = args[++i];
        } else if (a == "--body") {
            options.body = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (options.file.empty()) {
            options.file = a;
        } else {
            error = "more than one file";
            return false;
        }
    }
    if (options.file.empty()) {
        error = "no file";
        return false;
    }
    return true;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        err << error << '\n' << kUsage << '\n';
        return 2;
    }
    using namespace Quorvel::Perf;
    try {
        const std::vector<std::uint8_t> bytes = ReadFile(options.file);
        std::vector<std::uint8_t> body;
        if (options.body) {
            body = bytes;
        } else {
            const auto parts = PerfAnalyzerReportFile::Split(bytes);
            out << "type: " << PerfAnalyzerSaveReport::ToString(parts.type) << '\n';
            // This is the size as stored, before inflating.
            out << "L: " << parts.body.size() << '\n';
            const auto header = PerfAnalyzerReportFile::ReadMetaHeader(parts.meta);
            // Printed before the body is inflated, so the header is still shown when the body
            // turns out to be damaged.
            PerfAnalyzerMetaHeader::ForEachField(header, FieldPrinter{out});
            body = PerfAnalyzerReportFile::InflateBody(parts.body);
        }
        // A text of several lines already ends with its line break.
        PerfAnalyzerSerialize::UnSerialize(body, options.frames, [&](const std::string& line) {
            out << line;
            if (line.empty() || line.back() != '\n')
                out << '\n';
        });
    } catch (const std::exception& e) {
        // Pushes out the lines already printed, so that they come before the message when both
        // streams share a terminal.
        out.flush();
        err << "perf_report_dump: " << options.file << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace perfdump
