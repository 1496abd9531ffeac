/*
 * Counts successes, failures and final calls separately and keeps the latest result and error for
 * a test to check.
 */
#pragma once
// Records what a ResultCallable received.
#include "sdk/core/ZeltoSdk.h"

namespace testsupport {

// What a callable received.
template <class T>
struct Outcome {
    int successes = 0;
    int failures = 0;
    int finallies = 0;
    T result{};
    Quorvel::Sdk::Core::ServiceError error;

    // The handlers capture this, so the Outcome must stay alive and unmoved for as long as the
    // callable may be invoked.
    Quorvel::Sdk::Core::ResultCallable<T> Callable() {
        return Quorvel::Sdk::Core::ResultCallable<T>(
            [this](const T& r) {
                ++successes;
                result = r;
            },
            [this](const Quorvel::Sdk::Core::ServiceError& e) {
                ++failures;
                error = e;
            },
            [this] { ++finallies; });
    }
    int Answers() const { return successes + failures; }
};

}  // namespace testsupport
