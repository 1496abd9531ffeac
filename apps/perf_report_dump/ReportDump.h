#pragma once
// perf_report_dump: reads a report file (or, with --body, an uncompressed
// report body) and prints the report type, the body length, every header
// field by name, then the reader's text lines.
#include <ostream>
#include <string>
#include <vector>

namespace perfdump {

struct Options {
    std::string frames;  // chosen samples, "3,7"
    bool body = false;   // FILE is an uncompressed body
    std::string file;
};

// Parses the arguments (without the program name); false with a message in
// `error` for a bad command line.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The exit code: 0, 1 for a file that cannot be read or read back (the
// reader's message on `err`, after the lines read before it), 2 for usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace perfdump
