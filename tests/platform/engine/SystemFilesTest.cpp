/*
 * Checks the readers of machine files against made-up proc and sys trees, then the platform names
 * and the figures the engine reports about itself. The tests with a made-up machine write small
 * text files below a temp folder and pass that folder to SystemFiles as its root, so the parsed
 * text is fixed. A missing or unreadable value must come back as an empty optional or be left out
 * of a list, not turn into a made-up number. AppFacts::Detect is then run on such a tree to show
 * how it converts units and chooses between sources. The last fixture needs a live Player.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Facts.h"
#include "platform/engine/Player.h"
#include "platform/engine/Profiler.h"
#include "platform/engine/SystemFiles.h"
#include "tests/support/PlayerFixture.h"

namespace {

using platform::SystemFiles;

// A made-up machine under a temp root.
class SystemFilesTest : public ::testing::Test {
protected:
    // Makes the missing folders first, since a file stream does not. Writing to the same path
    // again replaces the old text, which the stat cases rely on. The stream is a temporary, so the
    // file is closed before a reader opens it.
    void Write(const std::string& relative, const std::string& text) {
        const auto path = root_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // A new reader for each call, so tests that add or change a file ask again through here and
    // don't depend on what an older reader may have kept.
    SystemFiles Files() const { return SystemFiles(root_.Path()); }
    testsupport::TempDir root_;
};

TEST_F(SystemFilesTest, EveryReaderGivesNothingForAnEmptyMachine) {
    const auto files = Files();
    EXPECT_FALSE(files.UptimeSeconds());
    EXPECT_FALSE(files.ProcessTimes());
    EXPECT_FALSE(files.PssKB());
    EXPECT_FALSE(files.ResidentKB());
    EXPECT_FALSE(files.MemTotalKB());
    EXPECT_FALSE(files.CpuModelName());
    EXPECT_FALSE(files.CpuMHz());
    EXPECT_FALSE(files.CpuMaxFreqKHz());
    EXPECT_TRUE(files.ThermalZones().empty());
    EXPECT_FALSE(files.BatteryTemperatureTenths());
}

// The command name may hold blanks and parentheses, so neither counting from the start of the line
// nor from the first ")" would work. After the last one, utime is the 12th value, stime the 13th
// and the start time the 20th, here 777.
TEST_F(SystemFilesTest, StatFieldsAreCountedAfterTheLastParenthesis) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::int64_t utime, stime, start;
    };
    const std::string tail = " 0 0 20 0 9 0 777 1234567 89\n";
    // The two CPU times are required: without stime, or with "x1" for utime, there is no result at
    // all. A missing start time is accepted and read as 0. The value 9000000000 does not fit in 32
    // bits.
    const Case cases[] = {
        {"plain", "12 (game) S 1 12 12 0 -1 4194560 4000 0 12 0 150 40" + tail, true, 150, 40, 777},
        {"command \"(a b) c)\"", "12 ((a b) c)) S 1 12 12 0 -1 4194560 4000 0 12 0 3 4" + tail, true,
         3, 4, 777},
        {"no start time", "12 (g) S 1 12 12 0 -1 4194560 4000 0 12 0 150 40\n", true, 150, 40, 0},
        {"64-bit times", "12 (g) S 1 12 12 0 -1 4194560 4000 0 12 0 9000000000 1" + tail, true,
         9000000000LL, 1, 777},
        {"short", "12 (game) S 1 12 12 0 -1 4194560 4000 0 12 0 150\n", false, 0, 0, 0},
        {"no parenthesis", "12 game S 1 12 12 0 -1 4194560 4000 0 12 0 150 40" + tail, false, 0, 0,
         0},
        {"not a number", "12 (g) S 1 12 12 0 -1 4194560 4000 0 12 0 x1 40" + tail, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("proc/self/stat", c.text);
        const auto times = Files().ProcessTimes();
        // Stops the test on a mismatch, so the fields below are never read from an empty result.
        ASSERT_EQ(times.has_value(), c.ok);
        if (!times)
            continue;
        EXPECT_EQ(times->utime, c.utime);
        EXPECT_EQ(times->stime, c.stime);
        EXPECT_EQ(times->startTime, c.start);
    }
}

TEST_F(SystemFilesTest, MemoryCpuAndUptimeFiles) {
    Write("proc/uptime", "905.95 6437.98\n");
    Write("proc/self/smaps_rollup",
          "55e734b04000-7ffffe846000 ---p 00000000 00:00 0   [rollup]\n"
          "Rss:                1748 kB\nPss:                 163 kB\nPss_Dirty:    112 kB\n");
    Write("proc/self/statm", "765 441 413 5 0 123 0\n");
    Write("proc/meminfo", "MemTotal:       24608132 kB\nMemFree:         1000 kB\n");
    // Two processors with different values show that the first entry wins.
    Write("proc/cpuinfo",
          "processor\t: 0\nmodel name\t: AMD EPYC 7B13\ncpu MHz\t\t: 2596.122\n\n"
          "processor\t: 1\nmodel name\t: other\ncpu MHz\t\t: 1.0\n");
    const auto files = Files();
    EXPECT_DOUBLE_EQ(files.UptimeSeconds().value(), 905.95);
    EXPECT_EQ(files.PssKB(), 163);  // not Pss_Dirty
    // The second number in statm counts resident pages, not kB. With pages of 4096 bytes, 441
    // pages are 1764 kB.
    EXPECT_EQ(files.ResidentKB(), 441 * sysconf(_SC_PAGESIZE) / 1024);
    EXPECT_EQ(files.MemTotalKB(), 24608132);
    EXPECT_EQ(files.CpuModelName(), "AMD EPYC 7B13");
    EXPECT_DOUBLE_EQ(files.CpuMHz().value(), 2596.122);
    Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
    EXPECT_EQ(Files().CpuMaxFreqKHz(), 3500000);
}

// Sorted as text, zone10 would come before zone2. Zone3 has no numeric temperature and is dropped
// rather than reported as 0, and the cooling device is no zone, so two entries remain.
TEST_F(SystemFilesTest, ThermalZonesInNumberOrderAndTheBatteryTemperature) {
    Write("sys/class/thermal/thermal_zone10/type", "x86_pkg_temp\n");
    Write("sys/class/thermal/thermal_zone10/temp", "55000\n");
    Write("sys/class/thermal/thermal_zone2/type", "acpitz\n");
    Write("sys/class/thermal/thermal_zone2/temp", "41500\n");
    Write("sys/class/thermal/thermal_zone3/type", "broken\n");
    Write("sys/class/thermal/thermal_zone3/temp", "n/a\n");
    Write("sys/class/thermal/cooling_device0/type", "fan\n");
    // The mains supply has a temperature too, so the type file must decide which supply is read.
    // The battery's 312 tenths are 31.2 degrees.
    Write("sys/class/power_supply/AC/type", "Mains\n");
    Write("sys/class/power_supply/AC/temp", "999\n");
    Write("sys/class/power_supply/BAT0/type", "Battery\n");
    Write("sys/class/power_supply/BAT0/temp", "312\n");
    const auto zones = Files().ThermalZones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].type, "acpitz");
    EXPECT_EQ(zones[0].milliCelsius, 41500);
    EXPECT_EQ(zones[1].type, "x86_pkg_temp");
    EXPECT_EQ(Files().BatteryTemperatureTenths(), 312);
}

TEST_F(SystemFilesTest, DetectedFactsComeFromTheFiles) {
    Write("proc/meminfo", "MemTotal:       6291456 kB\n");
    Write("proc/cpuinfo", "model name\t: Test Core\ncpu MHz\t\t: 1999.6\n");
    Write("sys/devices/virtual/dmi/id/product_name", "Box 9\n");
    auto facts = platform::AppFacts::Detect(Files());
    // 6291456 kB divided by 1024 gives 6144 MB.
    EXPECT_EQ(facts.systemMemorySizeMB, 6144);
    EXPECT_EQ(facts.processorType, "Test Core");
    // 1999.6 is rounded to the nearest whole number, not cut to 1999.
    EXPECT_EQ(facts.processorFrequencyMHz, 2000);  // "cpu MHz" without cpufreq
    EXPECT_EQ(facts.deviceModel, "Box 9");
    EXPECT_GE(facts.processorCount, 1);
    EXPECT_FALSE(facts.deviceName.empty());
    EXPECT_EQ(facts.platform, platform::RuntimePlatform::Android);  // declared, never detected
    // Once this file exists it takes precedence over cpuinfo: 3200000 kHz become 3200 MHz.
    Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3200000\n");
    EXPECT_EQ(platform::AppFacts::Detect(Files()).processorFrequencyMHz, 3200);
    // This machine.
    const auto real = platform::AppFacts::Detect();
    // The real machine's values are unknown, so the test can set no more than lower bounds.
    EXPECT_GT(real.systemMemorySizeMB, 0);
    EXPECT_GE(real.processorCount, 1);
}

TEST(RuntimePlatformTest, FlagNamesAndPrintableNames) {
    using P = platform::RuntimePlatform;
    const std::tuple<const char*, P, const char*> cases[] = {
        {"android", P::Android, "Android"},
        {"iphone", P::IPhonePlayer, "IPhonePlayer"},
        {"linux", P::LinuxPlayer, "LinuxPlayer"},
        {"webgl", P::WebGLPlayer, "WebGLPlayer"},
        {"windows", P::WindowsPlayer, "WindowsPlayer"},
        {"osx", P::OSXPlayer, "OSXPlayer"},
        {"editor", P::Editor, "Editor"},
    };
    for (const auto& [flag, value, text] : cases) {
        EXPECT_EQ(platform::ParseRuntimePlatform(flag), value) << flag;
        EXPECT_STREQ(platform::ToString(value), text);
    }
    // Flags must match exactly. "Android" is the printable name and not the flag, so the output of
    // ToString can't be parsed back, and a trailing blank is not trimmed.
    for (const char* bad : {"", "Android", "ios", "linux "})
        EXPECT_FALSE(platform::ParseRuntimePlatform(bad)) << bad;
}

class EngineFiguresTest : public testsupport::PlayerFixture {};

TEST_F(EngineFiguresTest, TheTargetFrameRateIsRunsAndSettable) {
    EXPECT_EQ(P().TargetFrameRate(), 60);
    P().SetTargetFrameRate(30);
    EXPECT_EQ(P().TargetFrameRate(), 30);
    // The condition is false from the outset, so the run ends by itself, yet the rate passed to
    // Run stays as the target afterwards.
    P().Run(144, [] { return false; });
    EXPECT_EQ(P().TargetFrameRate(), 144);
}

TEST_F(EngineFiguresTest, TheHeapFiguresAreRealAndTheManagedOnesSet) {
    const auto before = platform::EngineProfiler::TotalAllocatedMemoryLong();
    EXPECT_GT(before, 0);
    std::vector<char> block(16 << 20, 'x');
    // Without this the compiler may drop the unused block together with its allocation. The empty
    // assembly takes the pointer as input and claims to touch memory, so the block has to be real.
    asm volatile("" : : "g"(block.data()) : "memory");  // keeps the block
    // The slack of 4096 bytes allows for small blocks freed between the two readings.
    EXPECT_GE(platform::EngineProfiler::TotalAllocatedMemoryLong(), before + (16 << 20) - 4096);
    EXPECT_GE(platform::EngineProfiler::TotalReservedMemoryLong(),
              platform::EngineProfiler::TotalAllocatedMemoryLong());
    auto& profiler = P().Profiler();
    EXPECT_EQ(profiler.ManagedHeapSizeLong(), 0);
    EXPECT_EQ(profiler.AllocatedMemoryForGraphicsDriver(), 0);
    // These figures are stored, not measured: they start at 0 and return what was set, here a heap
    // of 64 MiB with 40 MiB in use.
    profiler.SetManagedHeap(64 << 20, 40 << 20);
    profiler.SetCollectionCount(3);
    EXPECT_EQ(profiler.ManagedHeapSizeLong(), 64 << 20);
    EXPECT_EQ(profiler.ManagedUsedSizeLong(), 40 << 20);
    EXPECT_EQ(profiler.CollectionCount(), 3);
    int collected = 0;
    profiler.Collect();  // no handler yet: only counted
    profiler.SetCollectHandler([&] { ++collected; });
    profiler.Collect();
    // Both calls are counted, but the handler runs for the second alone: setting it does not make
    // up for the earlier request. This count is separate from the collection count set above.
    EXPECT_EQ(profiler.CollectRequests(), 2);
    EXPECT_EQ(collected, 1);
}

}  // namespace
