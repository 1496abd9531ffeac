// The self-overhead monitor: nothing before the console switches it on, the
// table's exact text, averages per label.
#include <gtest/gtest.h>

#include <string>

#include "perf/MessageDebugConsole.h"
#include "perf/capture/PerfAnalyzerGUI.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace {

using namespace Quorvel::Perf;

// Checks the monitor that lists what the analyzer's own steps cost. Run starts the analyzer with
// the real monitor and keeps a non-owning pointer to it; each test then sends the console's switch
// message, because reports made before it are dropped. Costs come in through the static SetLog,
// and the table is read either from the messages sent per sample or by calling GetGUIInfo
// directly. Building a table also ends its averaging period, so the order of reports and tables
// matters.
class PerfGUITest : public perftest::CaptureFixture {
protected:
    void Run() {
        Start({&RegisterGUIFeature});
        gui_ = Running<PerfAnalyzerGUI>();
        ASSERT_NE(gui_, nullptr);
    }
    PerfAnalyzerGUI* gui_ = nullptr;
};

TEST_F(PerfGUITest, NothingIsCollectedOrSentBeforeTheConsoleSwitchesItOn) {
    Run();
    BusCount<Message_DebugConsole::SelfLog> tables(this);
    PerfAnalyzerGUI::SetLog("early", 1, 5.0f);
    RunSamples(2);
    EXPECT_EQ(tables.count, 0);
    EXPECT_FALSE(PerfAnalyzerGUI::IsCollecting());

    Message_DebugConsole::SelfInfoEnabled::Send(true);
    EXPECT_TRUE(PerfAnalyzerGUI::IsCollecting());
    RunSamples(2);
    // One table is sent per sample, so two samples give two.
    ASSERT_EQ(tables.count, 2);
    // The features' own steps are timed and listed; the monitor's are not,
    // nor the report made before it was on.
    const std::string& table = tables.records.back().info;
    EXPECT_NE(table.find("[Update_PerfAnalyzerFrame]"), std::string::npos) << table;
    EXPECT_EQ(table.find("Update_PerfAnalyzerGUI"), std::string::npos) << table;
    EXPECT_EQ(table.find("early"), std::string::npos) << table;

    Message_DebugConsole::SelfInfoEnabled::Send(false);
    RunSamples(1);
    EXPECT_EQ(tables.count, 2);
}

TEST_F(PerfGUITest, TheTableOf15LabelsListsTheCostliestAndTotalsAll) {
    Run();
    Message_DebugConsole::SelfInfoEnabled::Send(true);
    // Averages in report order (the table sorts them, ties keep their order).
    const std::vector<std::pair<std::string, float>> labels = {
        {"e", 0.0625f}, {"a", 4.0f},     {"b", 3.0f},   {"tieA", 1.0f}, {"c", 2.5f},
        {"d", 2.0f},    {"tieB", 1.0f},  {"f", 0.75f},  {"g", 0.5f},    {"h", 0.375f},
        {"i", 0.25f},   {"j", 0.1875f},  {"k", 0.125f}, {"l", 0.09375f}, {"m", 0.0f}};
    // Counts run from 1 to 15 and add up to the 120 in the totals. No frame runs before the table
    // is built, since the features' timed steps would add labels of their own.
    for (std::size_t n = 0; n < labels.size(); ++n)
        PerfAnalyzerGUI::SetLog(labels[n].first, static_cast<int>(n) + 1, labels[n].second);
    const auto row = [](const std::string& key, int count, const std::string& avg, bool red) {
        return "<color=#00ff11>[" + key + "]</color>   调用次数：<color=#00ff11>" +
               std::to_string(count) + "</color> 平均值：<color=" + (red ? "#FF0000>" : "#00ff11>") +
               avg + " ms</color> \n";
    };
    // Twelve rows are listed; l, e and m, the three cheapest, are left out but still counted in
    // the totals. An average of 2 is red and one of 1 is not. The averages are exact binary
    // fractions, so their sum prints as exactly 15.84375.
    const std::string expected =
        row("a", 2, "4", true) + row("b", 3, "3", true) + row("c", 5, "2.5", true) +
        row("d", 6, "2", true) + row("tieA", 4, "1", false) + row("tieB", 7, "1", false) +
        row("f", 8, "0.75", false) + row("g", 9, "0.5", false) + row("h", 10, "0.375", false) +
        row("i", 11, "0.25", false) + row("j", 12, "0.1875", false) + row("k", 13, "0.125", false) +
        "\n总耗时：<color=#FF0000>15.84375 ms</color>  总调用次数：<color=#00ff11>120</color>\n" +
        "\n[GUI 绘制] 调用次数：<color=#00ff11>15</color>  耗时：<color=#00ff11>0</color>  "
        "渲染信息耗时：<color=#00ff11>0 ms</color>";
    EXPECT_EQ(gui_->GetGUIInfo(), expected);
}

TEST_F(PerfGUITest, AveragesPerTableAndAnUnreportedLabelShowsZeroWithItsOldCount) {
    Run();
    Message_DebugConsole::SelfInfoEnabled::Send(true);
    // The three reports average (0.2 + 0.4 + 0.6) / 3 = 0.4, and their counts add up to 3.
    PerfAnalyzerGUI::SetLog("x", 1, 0.2f);
    PerfAnalyzerGUI::SetLog("x", 1, 0.4f);
    PerfAnalyzerGUI::SetLog("x", 1, 0.6f);
    const std::string first = gui_->GetGUIInfo();
    EXPECT_NE(first.find("[x]</color>   调用次数：<color=#00ff11>3</color> 平均值：<color=#00ff11>0.4 ms"),
              std::string::npos)
        << first;
    // Nothing was reported since the first table, so x keeps its row and its count of 3 but its
    // average falls to 0.
    const std::string second = gui_->GetGUIInfo();
    EXPECT_NE(second.find("[x]</color>   调用次数：<color=#00ff11>3</color> 平均值：<color=#00ff11>0 ms"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("[GUI 绘制] 调用次数：<color=#00ff11>0</color>"), std::string::npos);
}

}  // namespace
