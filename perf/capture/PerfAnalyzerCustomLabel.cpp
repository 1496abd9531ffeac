/*
 * Holds two key-value lists, one of text and one of integers, which the game fills and the getters
 * copy. Both setters go through the Set template, which is told by a member pointer which list to
 * work on. One lock covers the lists and the pointer to the running instance, while the atomic
 * flag lets setters return early without it.
 */
#include "perf/capture/PerfAnalyzerCustomLabel.h"

#include <algorithm>

#include "perf/PerfAnalyzer.h"
#include "platform/base/Format.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerCustomLabel::isInit{false};
std::mutex PerfAnalyzerCustomLabel::labelLock;
PerfAnalyzerCustomLabel* PerfAnalyzerCustomLabel::customQuery = nullptr;

namespace {

// The refusal of an 11th key, written outside the label lock.
void LogRefused(const std::string& key) {
    // Without a current player there is no log to write to, and the label is dropped silently.
    if (platform::Player::HasCurrent())
        platform::Player::Current().Log().Error(platform::Format(
            "自定义查询设置数量超过上限 {0} Key: {1}", PerfAnalyzerCustomLabel::kMaxLabels, key));
}

}  // namespace

void PerfAnalyzerCustomLabel::SetCustomLabel(const std::string& key, const std::string& value) {
    if (IsInit())
        Set(&PerfAnalyzerCustomLabel::labelStringList, key, value);
}

void PerfAnalyzerCustomLabel::SetCustomLabel(const std::string& key, std::int32_t value) {
    if (IsInit())
        Set(&PerfAnalyzerCustomLabel::labelIntList, key, value);
}

// Goes through the static entry, so the label lands in the instance customQuery points to, not
// necessarily in this one.
void PerfAnalyzerCustomLabel::OnSetCustomLabel(const std::string& key, const std::string& value) {
    SetCustomLabel(key, value);
}

void PerfAnalyzerCustomLabel::OnSetCustomLabel(const std::string& key, std::int32_t value) {
    SetCustomLabel(key, value);
}

// An equal key is replaced in place; beyond 10 keys the label is dropped.
template <class List, class V>
void PerfAnalyzerCustomLabel::Set(List PerfAnalyzerCustomLabel::*member, const std::string& key,
                                  const V& value) {
    {
        std::lock_guard lock(labelLock);
        if (!customQuery)
            return;
        List& list = customQuery->*member;
        // The key is looked up before the limit is tested, so a full list still takes new values
        // for its 10 known keys. Only the selected list is searched: one key may hold both a text
        // and an integer.
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const auto& label) { return label.key == key; });
        if (it != list.end()) {
            it->value = value;
            return;
        }
        if (list.size() < kMaxLabels) {
            list.push_back({key, value});
            return;
        }
    }
    // Reached only with a new key and a full list; every other path returns inside the block.
    LogRefused(key);
}

std::vector<PerfAnalyzerCustomLabel::LabelStringData> PerfAnalyzerCustomLabel::GetLabelStringList() {
    std::lock_guard lock(labelLock);
    if (!IsInit() || !customQuery)
        return {};
    return customQuery->labelStringList;
}

std::vector<PerfAnalyzerCustomLabel::LabelIntData> PerfAnalyzerCustomLabel::GetLabelIntList() {
    std::lock_guard lock(labelLock);
    if (!IsInit() || !customQuery)
        return {};
    return customQuery->labelIntList;
}

void PerfAnalyzerCustomLabel::OnInit() {
    {
        std::lock_guard lock(labelLock);
        customQuery = this;
    }
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerCustomLabel::OnReStart() {
    std::lock_guard lock(labelLock);
    labelStringList.clear();
    labelIntList.clear();
}

void PerfAnalyzerCustomLabel::OnClear() {
    // OnReStart locks for itself, so the lock is taken here only after it has returned.
    OnReStart();
    isInit.store(false, std::memory_order_release);
    std::lock_guard lock(labelLock);
    if (customQuery == this)
        customQuery = nullptr;
}

void RegisterCustomLabelFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerCustomLabel",
                                  [] { return std::make_shared<PerfAnalyzerCustomLabel>(); });
}

}  // namespace Quorvel::Perf
