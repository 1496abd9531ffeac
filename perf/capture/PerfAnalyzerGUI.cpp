/*
 * Gathers timing entries that callers log by key and turns them into one rich-text summary per
 * sample. SetLog forwards to the running instance, where OnSetLog accumulates into infoData, with
 * rows mapping each key to its position there. On the closing frame OnUpdate calls GetGUIInfo,
 * which averages, sorts, formats and sends the text and at the same time starts the next sample.
 * Nothing is gathered until a SelfInfoEnabled message switches it on.
 */
#include "perf/capture/PerfAnalyzerGUI.h"

#include <algorithm>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "platform/base/Format.h"

namespace Quorvel::Perf {

std::atomic<bool> PerfAnalyzerGUI::isInit{false};
std::atomic<bool> PerfAnalyzerGUI::isCollecting{false};
PerfAnalyzerGUI* PerfAnalyzerGUI::gui = nullptr;

namespace {
constexpr const char* kEnabledOp = "PerfAnalyzerGUI.SelfInfoEnabled";
constexpr const char* kGreen = "<color=#00ff11>";
}  // namespace

void PerfAnalyzerGUI::OnInit() {
    gui = this;
    // Both switches are off before isInit is published, so a new run starts without collecting.
    isEnabled = false;
    isCollecting.store(false, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
    EnableUpdateGUICheck(false);
    MessageManager::AddListener(
        Message_DebugConsole::SelfInfoEnabled::ID,
        MakeHandler<Message_DebugConsole::SelfInfoEnabled>(
            this, kEnabledOp, [this](const auto& m) { SetEnabled(m.isEnabled); }));
}

void PerfAnalyzerGUI::OnClear() {
    // This handler carries no callable; the owner and kEnabledOp identify the listener, so they
    // must match those used in OnInit.
    MessageManager::RemoveListener(Message_DebugConsole::SelfInfoEnabled::ID,
                                   MessageHandler{this, kEnabledOp, {}});
    isCollecting.store(false, std::memory_order_release);
    isInit.store(false, std::memory_order_release);
    if (gui == this)
        gui = nullptr;
    stringBuilder.clear();
}

void PerfAnalyzerGUI::SetEnabled(bool enabled) {
    isEnabled = enabled;
    // Combines both conditions in one atomic, which is true only while the feature is both running
    // and enabled.
    isCollecting.store(enabled && IsInit(), std::memory_order_release);
}

void PerfAnalyzerGUI::SetLog(const std::string& key, int count, float value) {
    if (!IsInit() || !gui)
        return;
    gui->OnSetLog(key, count, value);
}

void PerfAnalyzerGUI::OnSetLog(const std::string& key, int count, float value) {
    if (!isEnabled)
        return;
    const double start = PerfAnalyzer::RealtimeSinceStartup();
    ++guiCount;
    auto at = rows.find(key);
    if (at == rows.end()) {
        // The current size is the index the new entry gets from the push_back below, so the two
        // steps must stay in this order.
        at = rows.emplace(key, infoData.size()).first;
        infoData.push_back({key, {}});
    }
    GUIData& data = infoData[at->second].data;
    // index counts the calls in this sample. The first call replaces the totals of the previous
    // sample and later ones add to them, so no separate clearing pass is needed.
    if (data.index > 0) {
        data.useCount += count;
        data.useValue += value;
    } else {
        data.useCount = count;
        data.useValue = value;
    }
    ++data.index;
    // Measures the cost of the logging itself, in seconds; it is shown as its own line in the
    // summary.
    guiTime += static_cast<float>(PerfAnalyzer::RealtimeSinceStartup() - start);
}

void PerfAnalyzerGUI::OnUpdate(bool isChangeFrame) {
    if (isChangeFrame && isEnabled)
        Message_DebugConsole::SelfLog::Send(GetGUIInfo());
}

std::string PerfAnalyzerGUI::GetGUIInfo() {
    const double start = PerfAnalyzer::RealtimeSinceStartup();
    for (auto& entry : infoData) {
        auto& d = entry.data;
        // Averages over SetLog calls, not over the logged counts: (2, 3.0) and (4, 5.0) give 8.0 /
        // 2 = 4.0 with a use count of 6. A key not logged in this sample gets 0 and sinks in the
        // sort.
        d.avgValue = d.index > 0 ? d.useValue / static_cast<float>(d.index) : 0;
        // Marks the start of a new sample for OnSetLog, so calling this function more than once
        // per sample would split the averages.
        d.index = 0;
    }
    // Slowest first; the stable sort keeps entries with equal averages in their previous order, so
    // they do not swap places between samples.
    std::stable_sort(infoData.begin(), infoData.end(), [](const Entry& a, const Entry& b) {
        return a.data.avgValue > b.data.avgValue;
    });
    // Sorting moved the entries, so each stored position is rewritten; otherwise OnSetLog would
    // add to another key's data.
    for (std::size_t i = 0; i < infoData.size(); ++i) rows[infoData[i].key] = i;

    float totalTime = 0;
    std::int64_t totalCount = 0;
    for (std::size_t i = 0; i < infoData.size(); ++i) {
        const auto& [key, d] = infoData[i];
        // The ten slowest are listed in any case, and further ones only above 0.1 ms. The totals
        // below still include the entries left out.
        if (i < 10 || d.avgValue > 0.1f) {
            stringBuilder += kGreen;
            stringBuilder += "[" + key + "]</color> ";
            stringBuilder += "  调用次数：";
            stringBuilder += kGreen + platform::FormatArg(d.useCount);
            // An average above 1 ms is shown in red; the limit for the total is 2 ms.
            stringBuilder += d.avgValue > 1 ? "</color> 平均值：<color=#FF0000>"
                                            : "</color> 平均值：<color=#00ff11>";
            stringBuilder += platform::FormatArg(d.avgValue) + " ms</color> \n";
        }
        totalCount += d.useCount;
        totalTime += d.avgValue;
    }
    stringBuilder += totalTime > 2 ? "\n总耗时：<color=#FF0000>" : "\n总耗时：<color=#00ff11>";
    stringBuilder += platform::FormatArg(totalTime) + " ms</color>  总调用次数：" + kGreen +
                     platform::FormatArg(static_cast<long long>(totalCount)) + "</color>\n";
    // Taken before the closing lines are appended, so it covers the averaging, the sort and the
    // rows but not its own output.
    const auto own = static_cast<float>((PerfAnalyzer::RealtimeSinceStartup() - start) * 1000.0);
    stringBuilder += "\n[GUI 绘制] 调用次数：";
    stringBuilder += kGreen + platform::FormatArg(guiCount) + "</color>  耗时：" + kGreen +
                     platform::FormatArg(guiTime * 1000.0f) + "</color>  渲染信息耗时：" + kGreen +
                     platform::FormatArg(own) + " ms</color>";
    guiCount = 0;
    guiTime = 0;
    std::string text = std::move(stringBuilder);
    // A moved-from string has an unspecified value, so it is cleared before the next summary
    // appends to it.
    stringBuilder.clear();
    return text;
}

void RegisterGUIFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerGUI",
                                  [] { return std::make_shared<PerfAnalyzerGUI>(); });
}

}  // namespace Quorvel::Perf
