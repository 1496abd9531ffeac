#pragma once
// The base of every analyzer feature: keeps the core and the feature's key
// (its type name), times its per-frame work for the self-overhead monitor
// (only while the monitor collects, so the clock is read only then) and
// holds its one late callback. Main thread.
//
// Feature convention: each feature keeps a static pointer to its live
// instance and a static isInit flag (atomic where other threads reach its
// entries), set in OnInit and cleared in OnClear; its static entries do
// nothing while the flag is false.
#include <functional>
#include <memory>
#include <string>

#include "perf/IFeature.h"

namespace Quorvel::Perf {

class AbsPerfAnalyzerFeature : public IFeature {
public:
    void Init(PerfAnalyzer* manager, const std::string& keyInfo) override;
    void Start() override { OnStart(); }
    void Clear() override;
    void ReStart() override { OnReStart(); }
    void ReStartEnd() override { OnReStartEnd(); }
    void Update(bool isChangeFrame) override;
    void LateUpdate(bool isChangeFrame) override;

    // The first call wins.
    void AddLateUpdate(std::function<void(bool)> callBack);
    void EnableUpdateGUICheck(bool isTrue) { isGUICheck = isTrue; }

    const std::string& Key() const { return key; }
    const std::string& UpdateProfiler() const { return updateProfiler; }
    const std::string& LateUpdateProfiler() const { return lateUpdateProfiler; }
    PerfAnalyzer* Parent() const { return parent; }

protected:
    virtual void OnInit() {}
    virtual void OnClear() {}
    virtual void OnReStart() {}
    virtual void OnReStartEnd() {}
    virtual void OnStart() {}
    virtual void OnUpdate(bool /*isChangeFrame*/) {}

private:
    void Timed(const std::string& label, bool isChangeFrame,
               void (*run)(AbsPerfAnalyzerFeature&, bool));

    PerfAnalyzer* parent = nullptr;
    std::string key;
    std::string updateProfiler;
    std::string lateUpdateProfiler;
    bool isGUICheck = true;
    bool useLateUpdate = false;
    // Shared: a Clear from inside the callback leaves the running one alive.
    std::shared_ptr<const std::function<void(bool)>> onLateUpdateCallBack;
};

}  // namespace Quorvel::Perf
