// Report labels: at most 10 text and 10 integer labels, each list on its
// own, an equal key replaced in place, an 11th key refused with the error
// line, both lists emptied by every restart; the getters' copies are safe
// on another thread while the main thread sets labels.
#include <gmock/gmock.h>

#include <atomic>
#include <optional>
#include <thread>

#include "perf/capture/PerfAnalyzerCustomLabel.h"
#include "tests/perf/capture/game/GameFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerCustomLabel;
using Text = PerfAnalyzerCustomLabel::LabelStringData;
using Int = PerfAnalyzerCustomLabel::LabelIntData;

// Each test starts with the base fixture set up, the label feature registered and the analyzer
// started. A failed start is a fatal failure in SetUp, so the test body is not run at all.
class PerfCustomLabelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Quorvel::Perf::RegisterCustomLabelFeature();
        ASSERT_TRUE(StartAnalyzer(kMainThreadReply));
    }
};

// One label set: text when `text` is set, else the integer.
struct Set {
    std::string key;
    // An empty optional selects the integer overload. A text that is set but empty would still
    // count as a text label.
    std::optional<std::string> text;
    std::int32_t value = 0;
};

// Makes n sets with the keys prefix0 to prefix(n-1). The values follow the same pattern as
// TextLabels and IntLabels: Keys("t", 10, true) sets exactly what TextLabels(10) expects, so the
// two must change together.
std::vector<Set> Keys(const std::string& prefix, int n, bool text) {
    std::vector<Set> sets;
    for (int i = 0; i < n; ++i) {
        if (text)
            sets.push_back({prefix + std::to_string(i), "v" + std::to_string(i)});
        else
            sets.push_back({prefix + std::to_string(i), std::nullopt, i});
    }
    return sets;
}

// Joins the parts in their order, which matters because the cases depend on which key comes first.
std::vector<Set> Concat(std::vector<std::vector<Set>> parts) {
    std::vector<Set> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The sets run in order from empty lists. The results are compared as whole vectors, so the
// position of a label counts as well as its value.
struct LabelCase {
    const char* name;
    std::vector<Set> sets;
    std::vector<Text> texts;
    std::vector<Int> ints;
    std::vector<std::string> refused;  // keys of the error lines, in order
};

std::vector<Text> TextLabels(int n) {
    std::vector<Text> out;
    for (int i = 0; i < n; ++i) out.push_back({"t" + std::to_string(i), "v" + std::to_string(i)});
    return out;
}
std::vector<Int> IntLabels(int n) {
    std::vector<Int> out;
    for (int i = 0; i < n; ++i) out.push_back({"i" + std::to_string(i), i});
    return out;
}

// Takes the list by value and appends one entry, so the argument can be a temporary such as
// TextLabels(9).
template <class T>
std::vector<T> Concat2(std::vector<T> list, T last) {
    list.push_back(std::move(last));
    return list;
}

TEST_F(PerfCustomLabelTest, SetSequencesGiveTheirLists) {
    auto tenReplaced = TextLabels(10);
    // Keys count from zero, so index 3 is t3. The refused t10 must leave this later update of t3
    // working although the list is full.
    tenReplaced[3].value = "again";
    // In the third case nine labels plus "shared" make exactly ten in each list, twenty together,
    // and none is refused because the limit holds for each list alone.
    const LabelCase cases[] = {
        {"replace in place",
         {{"map", "desert"}, {"mode", "pvp"}, {"map", "forest"}},
         {{"map", "forest"}, {"mode", "pvp"}},
         {},
         {}},
        {"eleventh key refused, a known key still updates",
         Concat({Keys("t", 10, true), {{"t10", "late"}, {"t3", "again"}}}),
         tenReplaced,
         {},
         {"t10"}},
        {"ten of each coexist, a key in both lists",
         Concat({Keys("t", 9, true), {{"shared", "s"}}, Keys("i", 9, false),
                 {{"shared", std::nullopt, 5}}}),
         Concat2(TextLabels(9), Text{"shared", "s"}),
         Concat2(IntLabels(9), Int{"shared", 5}),
         {}},
        {"keys are exact texts; the empty key is a key",
         {{"Map", "a"}, {"map", "b"}, {"", "c"}, {"", "d"}, {"build", std::nullopt, 1},
          {"build", std::nullopt, -5}},
         {{"Map", "a"}, {"map", "b"}, {"", "d"}},
         {{"build", -5}},
         {}},
        {"the integer list refuses its own eleventh",
         Concat({Keys("i", 10, false), {{"i10", std::nullopt, 10}, {"x", "text fits"}}}),
         {{"x", "text fits"}},
         IntLabels(10),
         {"i10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart empties what the case before left. The log is cleared after it, so only
        // lines from this case's sets are compared.
        PerfAnalyzer::ALLReStart();
        Logs().Clear();
        for (const auto& s : c.sets) {
            if (s.text)
                PerfAnalyzerAgent::SetCustomLabel(s.key, *s.text);
            else
                PerfAnalyzerAgent::SetCustomLabel(s.key, s.value);
        }
        EXPECT_EQ(PerfAnalyzerCustomLabel::GetLabelStringList(), c.texts);
        EXPECT_EQ(PerfAnalyzerCustomLabel::GetLabelIntList(), c.ints);
        // Stays empty for a case without refusals, which then also proves that no error line was
        // written.
        std::vector<std::string> expectedLines;
        for (const auto& key : c.refused)
            expectedLines.push_back("自定义查询设置数量超过上限 10 Key: " + key);
        EXPECT_EQ(Logs().Matching("自定义查询设置数量超过上限"), expectedLines);
    }
}

// The last part sets "map" again: it must come back as the single, first entry, with nothing left
// of "desert".
TEST_F(PerfCustomLabelTest, EveryRestartEmptiesBothLists) {
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::SetCustomLabel("build", 42);
    RunSamples(1);
    PerfAnalyzer::ALLReStart();  // what every save runs
    EXPECT_TRUE(PerfAnalyzerCustomLabel::GetLabelStringList().empty());
    EXPECT_TRUE(PerfAnalyzerCustomLabel::GetLabelIntList().empty());
    PerfAnalyzerAgent::SetCustomLabel("map", "forest");
    EXPECT_EQ(PerfAnalyzerCustomLabel::GetLabelStringList(), (std::vector<Text>{{"map", "forest"}}));
}

TEST_F(PerfCustomLabelTest, OffTheGettersAnswerEmptyAndNothingIsKept) {
    PerfAnalyzerAgent::SetCustomLabel("map", "desert");
    PerfAnalyzerAgent::Dispose();
    // Calls the feature's own class instead of the agent, so the label reaches it directly after
    // Dispose. The empty lists below cover both this label and the one set before.
    PerfAnalyzerCustomLabel::SetCustomLabel("map", "x");
    EXPECT_TRUE(PerfAnalyzerCustomLabel::GetLabelStringList().empty());
    EXPECT_TRUE(PerfAnalyzerCustomLabel::GetLabelIntList().empty());
}

TEST_F(PerfCustomLabelTest, GettersOnAWorkerWhileTheMainThreadSetsLabels) {
    std::atomic<bool> done{false};
    // Plain variables are enough here: only the reader writes them, and the main thread looks at
    // them after join, which orders the accesses.
    std::size_t largest = 0;
    bool consistent = true;
    std::thread reader([&] {
        while (!done) {
            const auto texts = PerfAnalyzerCustomLabel::GetLabelStringList();
            const auto ints = PerfAnalyzerCustomLabel::GetLabelIntList();
            largest = std::max(largest, texts.size() + ints.size());
            // Every text is set as "v" plus its key, so a copy that mixed two labels or caught a
            // half-written one would break the match.
            for (const auto& t : texts) consistent = consistent && t.value == "v" + t.key;
        }
    });
    for (int round = 0; round < 50; ++round) {
        // Twelve keys are two more than a list takes, so "10" and "11" are refused in each round
        // while the reader is copying.
        for (int i = 0; i < 12; ++i) {
            const auto key = std::to_string(i);
            PerfAnalyzerAgent::SetCustomLabel(key, "v" + key);
            PerfAnalyzerAgent::SetCustomLabel(key, round);
        }
        PerfAnalyzer::ALLReStart();
    }
    done = true;
    reader.join();
    EXPECT_TRUE(consistent);
    // Ten texts plus ten integers. The two getters are called one after the other and may see
    // different moments, but each list keeps its own limit, so the sum holds anyway.
    EXPECT_LE(largest, 20u);
}

}  // namespace
}  // namespace perftest
