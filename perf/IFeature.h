#pragma once
// The contract between the analyzer core and each of its features.
#include <string>

namespace Quorvel::Perf {

class PerfAnalyzer;

class IFeature {
public:
    virtual ~IFeature() = default;
    virtual void Init(PerfAnalyzer* manager, const std::string& key) = 0;
    virtual void Start() = 0;
    virtual void Clear() = 0;
    virtual void ReStart() = 0;
    virtual void ReStartEnd() = 0;
    virtual void Update(bool isChangeFrame) = 0;
    virtual void LateUpdate(bool isChangeFrame) = 0;
};

}  // namespace Quorvel::Perf
