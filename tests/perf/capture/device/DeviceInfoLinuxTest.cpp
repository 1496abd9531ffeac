/*
 * Runs the Linux device layer over small proc files that the fixture writes beneath a temporary
 * root, and once over the real files of the running process. Each test puts a file in place before
 * the call that reads it. The layer opens the files anew for these reads, so one layer can see
 * several contents in turn.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "perf/capture/device/DeviceInfoLinux.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;

// A proc/ tree of a made-up process 4242.
class DeviceInfoLinuxTest : public perftest::DeviceFixture {
protected:
    void Write(const std::string& relative, const std::string& text) {
        const auto path = root_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the layer reads it. Opening it cuts an older file to nothing, so a short case keeps no
        // tail of a longer one.
        std::ofstream(path) << text;
    }
    // A stat line whose command name is `comm`, with utime and stime.
    static std::string StatLine(const std::string& comm, const std::string& utime,
                                const std::string& stime) {
        // After the parenthesis come the state and ten numbers, which makes utime the 12th field
        // and stime the 13th.
        return "4242 (" + comm + ") S 1 4242 4242 0 -1 4194560 4000 0 12 0 " + utime + " " +
               stime + " 0 0 20 0 9 0 12345 1234567 89 18446744073709551615\n";
    }
    testsupport::TempDir root_;
};

TEST_F(DeviceInfoLinuxTest, ProcessTimesAreCountedAfterTheLastParenthesis) {
    struct Case {
        const char* name;
        std::string stat;
        bool ok;
        std::int64_t utime, stime;
    };
    // 4294967396 is 2^32 + 100, so a 32-bit counter would show 100. The short line ends right
    // after utime. With "15x" the readable stime of 40 is dropped too: a failed call answers zero
    // for both.
    const Case cases[] = {
        {"plain", StatLine("game", "150", "40"), true, 150, 40},
        {"spaces and parentheses", StatLine("a b) c", "7", "9"), true, 7, 9},
        {"beyond 32 bits", StatLine("x", "4294967396", "5"), true, 4294967396LL, 5},
        {"too short", "4242 (game) S 1 4242 4242 0 -1 4194560 4000 0 12 0 150\n", false, 0, 0},
        {"not a number", StatLine("game", "15x", "40"), false, 0, 0},
        {"no parenthesis", "4242 game S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    DeviceInfoLinux layer(root_.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("proc/4242/stat", c.stat);
        // No case expects -5, so a zero after a failure shows that the call itself wrote both
        // outputs.
        std::int64_t utime = -5, stime = -5;
        EXPECT_EQ(layer.TryGetProcessCPUTime(4242, utime, stime), c.ok);
        EXPECT_EQ(utime, c.utime);
        EXPECT_EQ(stime, c.stime);
    }
    std::int64_t utime = -5, stime = -5;
    EXPECT_FALSE(layer.TryGetProcessCPUTime(77, utime, stime));  // no such file
    EXPECT_EQ(utime, 0);
    EXPECT_EQ(stime, 0);
}

TEST_F(DeviceInfoLinuxTest, CpuInitTakesThisProcessAndTheUptimeOnce) {
    Write("proc/uptime", "905.95 6437.98\n");
    DeviceInfoLinux layer(root_.Path());
    EXPECT_EQ(layer.GetSystemUptimeInSeconds(), 905.95f);
    layer.CpuInit();
    EXPECT_EQ(layer.CpuState().targetProcessID, static_cast<std::int32_t>(getpid()));
    EXPECT_EQ(layer.CpuState().prevUptime, 905.95f);
    EXPECT_EQ(layer.CpuState().prevUtime, 0);
    Write("proc/uptime", "1000.5 7000\n");
    layer.CpuInit();  // a process is measured already
    EXPECT_EQ(layer.CpuState().prevUptime, 905.95f);
    // The measuring steps never reach the usage.
    EXPECT_EQ(layer.GetAppCpuUsage(), 0.0f);
}

TEST_F(DeviceInfoLinuxTest, AnUnreadableUptimeIsZero) {
    DeviceInfoLinux layer(root_.Path());
    EXPECT_EQ(layer.GetSystemUptimeInSeconds(), 0.0f);
    Write("proc/uptime", "soon\n");
    EXPECT_EQ(layer.GetSystemUptimeInSeconds(), 0.0f);
}

TEST_F(DeviceInfoLinuxTest, TheRealProcessFilesReadToo) {
    DeviceInfoLinux layer;
    std::int64_t utime = -1, stime = -1;
    // A young process may not have used a whole tick yet, so zero is a valid time here.
    EXPECT_TRUE(layer.TryGetProcessCPUTime(static_cast<std::int32_t>(getpid()), utime, stime));
    EXPECT_GE(utime, 0);
    EXPECT_GE(stime, 0);
    EXPECT_GT(layer.GetSystemUptimeInSeconds(), 0.0f);
}

}  // namespace
