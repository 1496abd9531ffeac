/*
 * Connects the game's calls to ABTestService: each fetch passes a lambda that looks up the result
 * once the service has answered and delivers it through Answer. The lambdas copy the key and the
 * callback because they may run long after the call has returned. Plain fetches ignore the success
 * flag and search whatever list is held; forced ones give an empty result when the request failed.
 */
#include "analytics/abtest/ZeltoABTest.h"

#include "analytics/Logger.h"

namespace Quorvel::Analytics {

// Defined here so that the Answer template in the header can log without including the logger
// there.
void ZeltoABTest::ReportCallbackError(const std::string& what) {
    Logger::ABError("回调执行异常: " + what);
}

void ZeltoABTest::SetFetchTimeOut(std::int32_t seconds) {
    ABTestService::Instance().SetFetchTimeOut(seconds);
}

void ZeltoABTest::FetchExperiment(const std::string& experimentId, ExperimentCallback callback) {
    if (experimentId.empty()) {
        // An empty id is answered at once, before this call returns, and starts no fetch.
        Answer(callback, nullptr);
        Logger::ABWarning("FetchExperiment 实验 ID 为空");
        return;
    }
    // The flag is ignored on purpose of the lookup: after a failed request the experiments fetched
    // earlier are still searched.
    ABTestService::Instance().FetchExperiments([experimentId, callback](bool) {
        Answer(callback, ABTestService::Instance().GetExperiment(experimentId));
    });
}

void ZeltoABTest::FetchExperimentsByVariable(const std::string& variableKey,
                                             ExperimentsCallback callback) {
    if (variableKey.empty()) {
        Answer(callback, std::vector<ABExperimentPtr>{});
        Logger::ABWarning("FetchExperimentsByVariable 变量 Key 为空");
        return;
    }
    ABTestService::Instance().FetchExperiments([variableKey, callback](bool) {
        Answer(callback, ABTestService::Instance().GetExperimentsByVariable(variableKey));
    });
}

void ZeltoABTest::FetchVariable(const std::string& experimentId, const std::string& variableKey,
                                TextCallback callback) {
    FetchExperiment(experimentId, [variableKey, callback](ABExperimentPtr e) {
        // No experiment and no such variable both give "". The inner Answer catches what the
        // game's callback throws, so the outer one in FetchExperiment does not report it again.
        Answer(callback, e ? e->GetVariable(variableKey) : std::string());
    });
}

void ZeltoABTest::ForcedFetchExperiment(const std::string& experimentId,
                                        ExperimentCallback callback) {
    if (experimentId.empty()) {
        Answer(callback, nullptr);
        Logger::ABWarning("FetchExperiment 实验 ID 为空");
        return;
    }
    ABTestService::Instance().ForcedUpdateExperiments([experimentId, callback](bool success) {
        // On failure the lookup is skipped, so the caller gets null even if an earlier fetch left
        // this experiment in the list.
        Answer(callback, success ? ABTestService::Instance().GetExperiment(experimentId) : nullptr);
    });
}

void ZeltoABTest::ForcedFetchExperimentsByVariable(const std::string& variableKey,
                                                   ExperimentsCallback callback) {
    if (variableKey.empty()) {
        Answer(callback, std::vector<ABExperimentPtr>{});
        Logger::ABWarning("FetchExperimentsByVariable 变量 Key 为空");
        return;
    }
    ABTestService::Instance().ForcedUpdateExperiments([variableKey, callback](bool success) {
        // A failed request gives an empty list, the same result as when no experiment has the
        // variable.
        Answer(callback, success ? ABTestService::Instance().GetExperimentsByVariable(variableKey)
                                 : std::vector<ABExperimentPtr>{});
    });
}

void ZeltoABTest::ForcedFetchVariable(const std::string& experimentId,
                                      const std::string& variableKey, TextCallback callback) {
    // Inherits the rule of the forced fetch: a failed request gives "" and not the value held from
    // before.
    ForcedFetchExperiment(experimentId, [variableKey, callback](ABExperimentPtr e) {
        Answer(callback, e ? e->GetVariable(variableKey) : std::string());
    });
}

}  // namespace Quorvel::Analytics
