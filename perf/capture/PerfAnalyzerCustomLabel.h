#pragma once
// Key-value labels of the report period set by the game (at most 10 text
// and 10 integer labels, in the order their keys were first set), carried
// by the meta header of each saved report; emptied at every restart.
//
// Threads: labels are set on the main thread; the getters run on the main
// thread and on the logic thread. Both lists are guarded by one lock and
// the getters hand out copies taken under it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerCustomLabel : public AbsPerfAnalyzerFeature {
public:
    static constexpr std::size_t kMaxLabels = 10;

    struct LabelStringData {
        std::string key;
        std::string value;
        bool operator==(const LabelStringData&) const = default;
    };
    struct LabelIntData {
        std::string key;
        std::int32_t value = 0;
        bool operator==(const LabelIntData&) const = default;
    };

    // Nothing while the feature is off.
    static void SetCustomLabel(const std::string& key, const std::string& value);
    static void SetCustomLabel(const std::string& key, std::int32_t value);
    // Copies; empty while the feature is off.
    static std::vector<LabelStringData> GetLabelStringList();
    static std::vector<LabelIntData> GetLabelIntList();
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    void OnSetCustomLabel(const std::string& key, const std::string& value);
    void OnSetCustomLabel(const std::string& key, std::int32_t value);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnReStart() override;

private:
    template <class List, class V>
    static void Set(List PerfAnalyzerCustomLabel::*member, const std::string& key,
                    const V& value);

    std::vector<LabelStringData> labelStringList;  // under labelLock
    std::vector<LabelIntData> labelIntList;        // under labelLock

    static std::atomic<bool> isInit;  // set and cleared on the main thread
    // Guards customQuery and both lists; main thread and the logic thread.
    static std::mutex labelLock;
    static PerfAnalyzerCustomLabel* customQuery;  // the running feature
};

void RegisterCustomLabelFeature();

}  // namespace Quorvel::Perf
