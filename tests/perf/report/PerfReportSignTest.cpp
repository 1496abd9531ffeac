// Report tags: kept in order with duplicates, the last one apart; a text
// with "-" is refused as "Empty" with the error line; a tag set while the
// feature is off is lost; every restart empties both, Clear keeps the last
// tag; the getters' copies are safe on another thread while the main
// thread sets tags.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "perf/report/PerfAnalyzerReportSign.h"
#include "tests/perf/capture/CaptureFixture.h"

namespace perftest {
namespace {

using Quorvel::Perf::PerfAnalyzer;
using Quorvel::Perf::PerfAnalyzerAgent;
using Quorvel::Perf::PerfAnalyzerReportSign;
using Tags = std::vector<std::string>;

constexpr const char* kRefusedLine = "不用使用 \"-\" 作为 reportSign,";

class PerfReportSignTest : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        Start({Quorvel::Perf::RegisterReportSignFeature});
    }
};

TEST_F(PerfReportSignTest, TagSequencesGiveTheirListAndLastTag) {
    struct Case {
        const char* name;
        Tags set;
        Tags list;
        std::string last;
        int refusedLines;
    };
    const Case cases[] = {
        {"none", {}, {}, "", 0},
        {"duplicates kept in order", {"boss", "boss", "pvp"}, {"boss", "boss", "pvp"}, "pvp", 0},
        {"a dash becomes Empty", {"a-b"}, {"Empty"}, "Empty", 1},
        {"a dash anywhere, between good tags",
         {"pvp", "-", "trailing-", "boss"},
         {"pvp", "Empty", "Empty", "boss"},
         "boss",
         2},
        {"the empty text and UTF-8 are tags", {"", "副本 3"}, {"", "副本 3"}, "副本 3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PerfAnalyzer::ALLReStart();
        Logs().Clear();
        for (const auto& tag : c.set) PerfAnalyzerAgent::SetReportSign(tag);
        EXPECT_EQ(PerfAnalyzerReportSign::ReportList(), c.list);
        EXPECT_EQ(PerfAnalyzerReportSign::ReportSign(), c.last);
        EXPECT_EQ(Logs().Matching(kRefusedLine).size(), static_cast<std::size_t>(c.refusedLines));
    }
}

TEST_F(PerfReportSignTest, RestartEmptiesClearKeepsTheLastTagAndOffDropsTags) {
    PerfAnalyzerAgent::SetReportSign("boss");
    RunSamples(1);
    PerfAnalyzer::ALLReStart();  // what every save runs
    EXPECT_TRUE(PerfAnalyzerReportSign::ReportList().empty());
    EXPECT_EQ(PerfAnalyzerReportSign::ReportSign(), "");

    PerfAnalyzerAgent::SetReportSign("pvp");
    PerfAnalyzerAgent::Dispose();
    EXPECT_EQ(PerfAnalyzerReportSign::ReportSign(), "pvp");  // Clear leaves it
    EXPECT_TRUE(PerfAnalyzerReportSign::ReportList().empty());  // off: a new empty list
    PerfAnalyzerReportSign::OnSetReportSign("lost");
    EXPECT_EQ(PerfAnalyzerReportSign::ReportSign(), "pvp");

    // The next run starts empty.
    Start({Quorvel::Perf::RegisterReportSignFeature});
    EXPECT_TRUE(PerfAnalyzerReportSign::ReportList().empty());
    EXPECT_EQ(PerfAnalyzerReportSign::ReportSign(), "");
}

TEST_F(PerfReportSignTest, GettersOnAWorkerWhileTheMainThreadSetsTags) {
    std::atomic<bool> done{false};
    bool consistent = true;
    std::thread reader([&] {
        while (!done) {
            const auto list = PerfAnalyzerReportSign::ReportList();
            const auto last = PerfAnalyzerReportSign::ReportSign();
            for (std::size_t i = 0; i < list.size(); ++i)
                consistent = consistent && list[i] == "t" + std::to_string(i);
            consistent = consistent && (last.empty() || last[0] == 't');
        }
    });
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i) PerfAnalyzerAgent::SetReportSign("t" + std::to_string(i));
        PerfAnalyzer::ALLReStart();
    }
    done = true;
    reader.join();
    EXPECT_TRUE(consistent);
}

}  // namespace
}  // namespace perftest
