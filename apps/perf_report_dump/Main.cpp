// perf_report_dump [--frames 3,7] [--body] FILE: prints a report file's
// type, body length, header fields and the reader's text of its body.
#include <iostream>
#include <string>
#include <vector>

#include "apps/perf_report_dump/ReportDump.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return perfdump::Run(args, std::cout, std::cerr);
}
