#pragma once
// The engine's random generator: whole numbers in [minInclusive,
// maxExclusive). Seeded from the "QUORVEL_RANDOM_SEED" environment setting
// when it holds a number, else from the system's entropy; tests seed it or
// inject the values. Any thread (one lock).
#include <cstdint>
#include <functional>

namespace platform {

class Random {
public:
    // minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    static void InitState(std::uint64_t seed);
    // Tests: every Range call answers source(min, max) (an empty function
    // goes back to the generator).
    static void SetSource(std::function<int(int, int)> source);
};

}  // namespace platform
