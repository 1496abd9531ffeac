/*
 * Serves random whole numbers from one process-wide generator, or from an injected function while
 * one is set. The state is built and seeded on first use, and its mutex guards both the engine and
 * the function.
 */
#include "platform/engine/Random.h"

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

namespace platform {
namespace {

struct RandomState {
    std::mutex mutex;  // any thread
    std::mt19937_64 engine;
    std::function<int(int, int)> source;

    RandomState() {
        const char* seed = std::getenv("QUORVEL_RANDOM_SEED");
        if (seed && *seed) {
            try {
                engine.seed(std::stoull(seed));
                // An unparsable or too large value makes stoull throw, and seeding falls through
                // to the entropy below.
                return;
            } catch (...) {
            }
        }
        std::random_device device;
        engine.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
    }
};

RandomState& State() {
    static RandomState state;
    return state;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    auto& state = State();
    std::function<int(int, int)> source;
    {
        std::lock_guard lock(state.mutex);
        if (!state.source) {
            if (maxExclusive <= minInclusive)
                return minInclusive;
            // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or
            // 2.
            std::uniform_int_distribution<int> draw(minInclusive, maxExclusive - 1);
            return draw(state.engine);
        }
        source = state.source;
    }
    // Called outside the lock, so an injected function may use Random itself; it also receives
    // empty ranges unchanged.
    return source(minInclusive, maxExclusive);
}

void Random::InitState(std::uint64_t seed) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.engine.seed(seed);
}

void Random::SetSource(std::function<int(int, int)> source) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.source = std::move(source);
}

}  // namespace platform
