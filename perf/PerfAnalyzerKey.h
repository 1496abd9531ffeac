#pragma once
// Names of custom recorders and profiler markers as 32-bit codes and back.
// Any thread (one lock); the tables grow for the life of the process.
#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel::Perf {

class PerfAnalyzerKey {
public:
    // The text's code: its 32-bit hash, or, when another text holds that
    // code already, the next free code after it. Stable for the process;
    // never throws.
    static std::int32_t StringToHash(std::string_view str);
    // The text registered under the code, "" when none.
    static std::string GetStringForHash(std::int32_t hashCode);
    // The same into `out` (its capacity kept).
    static void AssignStringForHash(std::int32_t hashCode, std::string& out);

    // Tests: the hash used for new texts (nullptr: the built-in one), to
    // force collisions.
    using HashFunction = std::int32_t (*)(std::string_view);
    static void SetHashFunctionForTest(HashFunction hash);
};

}  // namespace Quorvel::Perf
