// perf_sync_child: the analyzer with every real feature, headless, on the
// manual clock, with the logic thread on, in a data folder its parent
// names; it closes samples and ends itself with SIGKILL at a named point,
// or closes them until its parent kills it. The kill tests start it with
// posix_spawn and read what it left in the folder.
//
//   perf_sync_child --data DIR --assets DIR --kill-at POINT [--sample N]
//                   [--status FILE] [--limit-s S]
//
//   POINT  parent           close samples continuously (at most 4 waiting
//                            in the ring) until the parent kills the process
//          after-meta       mirroring sample N (each sample drained before
//          after-report     the next closes): after the meta rewrite, after
//          mid-append       the report rewrite, with half of the record
//          after-append     appended, after the append
//          recovery-stored  the start's recovery, once the rebuilt report is
//                           stored and queued, before the files are deleted
//
// --status FILE: "started" is written there once the analyzer runs.
// Exit codes: 2 a bad command, 3 the kill point never came within
// --limit-s seconds (default 60), 1 the analyzer did not start.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "perf/report/PerfanalyzerPersistentDataSync.h"
#include "tests/support/perf/MirrorFixture.h"

namespace {

using Sync = Quorvel::Perf::PerfanalyzerPersistentDataSync;
using Step = Sync::SyncStep;

struct KillPoint {
    const char* name;
    Step step;
};
constexpr KillPoint kPoints[] = {
    {"after-meta", Step::AfterMetaRewrite},
    {"after-report", Step::AfterReportRewrite},
    {"mid-append", Step::MidAppend},
    {"after-append", Step::AfterAppend},
    {"recovery-stored", Step::AfterRecoveryStored},
};

struct Options {
    std::string data;
    std::string assets;
    std::string killAt;
    const KillPoint* point = nullptr;  // null: the parent kills
    int sample = 0;
    std::string status;
    int limitSeconds = 60;
};

Options gOptions;

constexpr const char* kUsage =
    "usage: perf_sync_child --data DIR --assets DIR --kill-at parent|after-meta|after-report|"
    "mid-append|after-append|recovery-stored [--sample N] [--status FILE] [--limit-s S]";

bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        try {
            if (a == "--data")
                o.data = v;
            else if (a == "--assets")
                o.assets = v;
            else if (a == "--kill-at")
                o.killAt = v;
            else if (a == "--sample")
                o.sample = std::stoi(v);
            else if (a == "--status")
                o.status = v;
            else if (a == "--limit-s")
                o.limitSeconds = std::stoi(v);
            else {
                error = "unknown flag " + a;
                return false;
            }
        } catch (const std::exception&) {
            error = a + " needs a number";
            return false;
        }
    }
    if (o.data.empty() || o.assets.empty() || o.killAt.empty()) {
        error = "--data, --assets and --kill-at are needed";
        return false;
    }
    for (const auto& p : kPoints)
        if (o.killAt == p.name)
            o.point = &p;
    if (!o.point && o.killAt != "parent") {
        error = "unknown kill point " + o.killAt;
        return false;
    }
    if (o.point && o.point->step != Step::AfterRecoveryStored && o.sample < 1) {
        error = "--sample needs a sample of at least 1";
        return false;
    }
    return true;
}

// What reached stdout and stderr is in the parent's file before the end.
[[noreturn]] void KillSelf() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

std::atomic<int> gAppended{0};  // records appended; the thread doing the steps

// On the thread doing the step: the sample being mirrored is the one after
// the records appended so far (the append itself counts it).
void OnStep(Step step) {
    const int sample =
        step == Step::AfterAppend ? gAppended.fetch_add(1) + 1 : gAppended.load() + 1;
    if (step != gOptions.point->step)
        return;
    if (step == Step::AfterRecoveryStored || sample == gOptions.sample) {
        std::cout << "[child] killed at " << gOptions.point->name << " of sample " << sample
                  << std::endl;
        KillSelf();
    }
}

class SyncChild : public perftest::MirrorFixture {
protected:
    SyncChild() {
        folder_ = gOptions.data;
        // The fixture's own temp folders stay unused (a killed child could
        // not remove them).
        std::error_code ec;
        std::filesystem::remove(dataDir_.Path(), ec);
        std::filesystem::remove(assetsDir_.Path(), ec);
    }
    platform::PlayerOptions MakeOptions() override {
        auto options = MirrorFixture::MakeOptions();
        options.assetsFolder = gOptions.assets;
        options.systemRoot = gOptions.assets;
        return options;
    }
    void SetUp() override {
        MirrorFixture::SetUp();
        logs_.reset();  // lines go to the output file as well
        logs_ = std::make_unique<testsupport::LogCapture>(P().Log(), true);
        if (gOptions.point)
            Sync::SetStepHookForTest(&OnStep);
    }
    void TearDown() override {
        Sync::SetStepHookForTest({});
        MirrorFixture::TearDown();
    }

    bool TimeLeft() const { return std::chrono::steady_clock::now() < until_; }

    void Started() {
        if (!gOptions.status.empty())
            std::ofstream(gOptions.status, std::ios::app) << "started\n";
        std::cout << "[child] the analyzer runs" << std::endl;
    }

    std::chrono::steady_clock::time_point until_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(gOptions.limitSeconds);
};

TEST_F(SyncChild, Runs) {
    ASSERT_TRUE(StartReal()) << "the analyzer did not start";
    Started();
    if (gOptions.killAt == "parent") {
        std::int64_t closed = 0;
        while (TimeLeft()) {
            while (closed - Drained() >= 4 && TimeLeft())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunSamples(1);
            ++closed;
        }
    } else {
        // The kill comes on the draining thread; recovery has run by now.
        for (int n = 1; n <= gOptions.sample + 1 && TimeLeft(); ++n)
            ASSERT_TRUE(CloseSampleMirrored()) << "sample " << n << " was not drained";
    }
    std::cout << "[child] the kill point never came" << std::endl;
    std::fflush(nullptr);
    ::_exit(3);  // the analyzer's threads still run: no exit handlers
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);  // takes its own flags out
    std::string error;
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), gOptions, error)) {
        std::cerr << "perf_sync_child: " << error << "\n" << kUsage << "\n";
        return 2;
    }
    return RUN_ALL_TESTS() == 0 ? 0 : 1;
}
