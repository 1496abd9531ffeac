/*
 * Gives the game an experiment, the experiments that have a variable, or one variable as text or
 * as a T. The variable calls build on the experiment calls and read the value from the experiment
 * they receive. Plain calls may be served from the list already held, while the Forced ones skip
 * the interval check. Results reach the game's callback through Answer, which also stops its
 * exceptions.
 */
#pragma once
// The game's A/B-test API. Every callback is called at most once, on the
// main thread, only when given; an exception it throws is one error line.
// Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analytics/abtest/ABTestService.h"

namespace Quorvel::Analytics {

class ZeltoABTest {
public:
    using ExperimentCallback = std::function<void(ABExperimentPtr)>;
    using ExperimentsCallback = std::function<void(std::vector<ABExperimentPtr>)>;
    using TextCallback = std::function<void(const std::string&)>;

    // Applies to requests sent afterwards; one already under way keeps its timeout.
    static void SetFetchTimeOut(std::int32_t seconds);

    static void FetchExperiment(const std::string& experimentId, ExperimentCallback callback);
    static void FetchExperimentsByVariable(const std::string& variableKey,
                                           ExperimentsCallback callback);
    static void FetchVariable(const std::string& experimentId, const std::string& variableKey,
                              TextCallback callback);
    // T needs a ConvertVariable specialisation. With T = std::int32_t the value "12" gives 12,
    // while "abc" logs a warning and gives defaultValue. A lambda cannot be matched to
    // std::function<void(T)> by deduction, so callers passing one must name T.
    template <class T>
    static void FetchVariable(const std::string& experimentId, const std::string& variableKey,
                              T defaultValue, std::function<void(T)> callback) {
        FetchExperiment(experimentId, [=](ABExperimentPtr e) {
            Answer(callback, e ? e->GetVariable<T>(variableKey, defaultValue) : defaultValue);
        });
    }

    static void ForcedFetchExperiment(const std::string& experimentId, ExperimentCallback callback);
    static void ForcedFetchExperimentsByVariable(const std::string& variableKey,
                                                 ExperimentsCallback callback);
    static void ForcedFetchVariable(const std::string& experimentId, const std::string& variableKey,
                                    TextCallback callback);
    // defaultValue is also the answer when the forced request fails, even if an older value is
    // still held.
    template <class T>
    static void ForcedFetchVariable(const std::string& experimentId, const std::string& variableKey,
                                    T defaultValue, std::function<void(T)> callback) {
        ForcedFetchExperiment(experimentId, [=](ABExperimentPtr e) {
            Answer(callback, e ? e->GetVariable<T>(variableKey, defaultValue) : defaultValue);
        });
    }

    // Calls the game's callback; its exception becomes one error line.
    template <class F, class... A>
    static void Answer(const F& callback, A&&... args) {
        // Calling an empty std::function would throw std::bad_function_call and be logged as an
        // error of the game.
        if (!callback)
            return;
        // Answer can run inside the request's coroutine or directly in the game's own fetch call;
        // an exception let through would unwind either of them.
        try {
            callback(std::forward<A>(args)...);
        } catch (const std::exception& e) {
            ReportCallbackError(e.what());
        } catch (...) {
            ReportCallbackError("unknown error");
        }
    }

private:
    static void ReportCallbackError(const std::string& what);
};

}  // namespace Quorvel::Analytics
