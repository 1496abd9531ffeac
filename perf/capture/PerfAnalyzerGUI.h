#pragma once
// The self-overhead monitor: the analyzer's parts report labelled timings
// (every feature's update and late-update step, the collectors' own
// bookkeeping); at each sample close, while the debug console switched it
// on ("1_3" true), it sends the console ("1_2") a coloured text table of
// the average cost per label, the totals and its own cost. Its own steps
// are not timed.
//
// Threads: main thread (every reporter runs there); the collecting flag is
// an atomic, read by the timing hooks.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"

namespace Quorvel::Perf {

class PerfAnalyzerGUI : public AbsPerfAnalyzerFeature {
public:
    struct GUIData {
        float useValue = 0;  // ms reported since the last table
        std::int32_t useCount = 0;
        std::int32_t index = 0;  // reports since the last table
        float avgValue = 0;      // ms, at the last table
    };

    // One timing of `key`: `count` calls taking `value` milliseconds.
    static void SetLog(const std::string& key, int count, float value);
    // The monitor runs and the console switched it on (any thread): only
    // then are timings taken.
    static bool IsCollecting() { return isCollecting.load(std::memory_order_acquire); }
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }

    // Builds the table and resets the period's figures.
    std::string GetGUIInfo();
    void SetEnabled(bool enabled);

protected:
    void OnInit() override;
    void OnClear() override;
    void OnUpdate(bool isChangeFrame) override;

private:
    void OnSetLog(const std::string& key, int count, float value);

    struct Entry {
        std::string key;
        GUIData data;
    };
    std::string stringBuilder;
    std::vector<Entry> infoData;                        // table order
    std::unordered_map<std::string, std::size_t> rows;  // key -> position in infoData
    std::int32_t guiCount = 0;
    float guiTime = 0;  // seconds
    bool isEnabled = true;

    static std::atomic<bool> isInit;        // set and cleared on the main thread
    static std::atomic<bool> isCollecting;  // isInit and isEnabled; main thread writes
    static PerfAnalyzerGUI* gui;            // the running feature; main thread
};

// The monitor row's registration (the row's factory).
void RegisterGUIFeature();

}  // namespace Quorvel::Perf
