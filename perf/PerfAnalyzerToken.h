#pragma once
// The upload token and upload type the game gave to Init. The token goes
// only into the "Authorization" header of the analyzer's requests, verbatim:
// never into a log, a report or a file. Written on the main thread, read by
// request workers (under a lock).
#include <string>
#include <string_view>

namespace Quorvel::Perf {

class PerfAnalyzerToken {
public:
    enum class UploadTypeEnum { Default = 0, Dev = 1, Global = 2 };

    // "" stores nothing (an earlier token stays) and returns false.
    static bool InitToken(std::string_view tokenSign, UploadTypeEnum upType);
    static std::string GetToken();
    static UploadTypeEnum GetUploadType();
};

}  // namespace Quorvel::Perf
