/*
 * Checks the device figures that a class hands out by method name, such as memory, storage,
 * temperatures, CPU rate and network type. The values come from three places, which the tests keep
 * apart: files below a system root that can be pointed at a temporary tree, settings that answer
 * where a file is missing, and the Player's facts, copied when Register runs. Facts must therefore
 * be set before Register, while settings may change after it. A last test follows the current
 * activity to the package's version code.
 */
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/android/ClassNames.h"
#include "host/android/CoreClasses.h"
#include "host/android/CoreWrapper.h"
#include "host/android/EnginePlayer.h"
#include "host/android/perf_analyzer/DeviceInfoClass.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/SystemFiles.h"
#include "tests/support/PlayerFixture.h"

namespace {

using host::android::DeviceInfoClass;
using host::android::DeviceInfoSettings;
using platform::android::AndroidClass;
using platform::android::AndroidException;
using platform::android::AndroidObject;

class DeviceInfoClassTest : public testsupport::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The settings are static and would carry over from test to test, so they are reset both
        // before and after.
        DeviceInfoClass::Configure({});
    }
    void TearDown() override {
        DeviceInfoClass::Configure({});
        PlayerFixture::TearDown();
        // Registered classes sit in a process-wide registry; clearing it keeps this test's class
        // away from the next one.
        platform::android::AndroidClassRegistry::Instance().Clear();
    }
    static AndroidClass Class() { return AndroidClass(host::android::kPerfDeviceInfoClass); }
    template <class R>
    static R Call(const std::string& method) {
        return Class().CallStatic<R>(method);
    }
    // Creates the parent directories and replaces the whole file, so a test can write a second
    // state of a proc file over the first.
    void Write(const std::string& relative, const std::string& text) {
        const auto path = root_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void UseFixtureRoot() {
        // Starts from the current settings, so that only the root changes and values set earlier
        // are kept.
        auto settings = DeviceInfoClass::Settings();
        settings.systemRoot = root_.Path();
        DeviceInfoClass::Configure(settings);
    }
    testsupport::TempDir root_;
};

TEST_F(DeviceInfoClassTest, ThisMachinesFiguresAreReal) {
    DeviceInfoClass::Register();
    EXPECT_GT(Call<long long>("getTotalPss"), 0);
    EXPECT_GT(Call<long long>("getNativeHeap"), 0);
    EXPECT_GT(Call<long long>("getTotalMemory_meminfo"), 0);
    const auto total = Call<long long>("getSystemStorage");
    const auto available = Call<long long>("getSystemStorage_avail");
    EXPECT_GT(total, 0);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_EQ(Call<long long>("getSDCardStorage"), 0);
    EXPECT_EQ(Call<long long>("getSDCardStorage_avail"), 0);
    EXPECT_GT(Call<long long>("getTotalPss5min"), 0);  // PSS and no graphics estimate
}

// Process CPU since the previous call, as a share of the whole machine: a
// busy thread raises it above what a quiet stretch gives.
TEST_F(DeviceInfoClassTest, TheCpuRateRisesWhileAThreadSpins) {
    DeviceInfoClass::Register();
    Call<float>("getCpuRate");  // since the start of the process
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Covers just the stretch since the call above, in which this thread slept.
    const float quiet = Call<float>("getCpuRate");
    std::thread spinner([] {
        auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        // Measured in the thread's own CPU time, not wall time, so 300 ms of work are done even if
        // the thread is often preempted.
        const double end = cpuMs() + 300;
        volatile std::uint64_t x = 0;
        while (cpuMs() < end) x = x + 1;
    });
    spinner.join();
    const float busy = Call<float>("getCpuRate");
    EXPECT_GT(busy, quiet);
    EXPECT_GT(busy, 0.0f);
    EXPECT_LE(busy, 100.0f);
}

TEST_F(DeviceInfoClassTest, FiguresOfAFixtureMachine) {
    Write("proc/self/smaps_rollup", "Rss: 9000 kB\nPss: 2048 kB\n");
    Write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    Write("sys/class/thermal/thermal_zone0/temp", "40000\n");
    Write("sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n");
    // The file counts thousandths of a degree, so 55400 becomes 554; the acpitz zone's 40000 is
    // passed over.
    Write("sys/class/thermal/thermal_zone1/temp", "55400\n");
    Write("sys/class/power_supply/BAT0/type", "Battery\n");
    Write("sys/class/power_supply/BAT0/temp", "312\n");
    // Set before Register, which copies the facts; the expected CPU rates below are divided by
    // this count.
    P().Facts().processorCount = 2;
    DeviceInfoClass::Register();
    UseFixtureRoot();
    auto settings = DeviceInfoClass::Settings();
    settings.graphicsEstimateKB = 1000;
    DeviceInfoClass::Configure(settings);
    EXPECT_EQ(Call<long long>("getTotalPss"), 2048);
    EXPECT_EQ(Call<long long>("getTotalPss5min"), 3048);
    EXPECT_EQ(Call<int>("GetCpuTemperature"), 554);  // the package zone, in tenths
    EXPECT_EQ(Call<int>("GetBatteryTemperature"), 312);

    // CPU: 150 ticks over the 10 s since the start, then 100 ticks over 2 s.
    const auto hz = platform::ClockTicksPerSecond();
    // The command name holds a space and a closing bracket of its own, so the fields can be
    // counted only from the last bracket. utime and stime are fields 14 and 15 of the line, and 10
    // * hz in field 22 is the start time, 10 s after boot.
    auto stat = [&](int utime, int stime) {
        Write("proc/self/stat", "77 (a b) c) S 1 77 77 0 -1 0 0 0 0 0 " + std::to_string(utime) +
                                    " " + std::to_string(stime) + " 0 0 20 0 1 0 " +
                                    std::to_string(10 * hz) + " 1000 10\n");
    };
    stat(static_cast<int>(hz), static_cast<int>(hz / 2));
    Write("proc/uptime", "20.00 30.00\n");
    // With 100 ticks a second, 150 ticks are 1.5 s of CPU. Uptime 20 less the start at 10 leaves
    // 10 s, times 2 processors: 7.5 percent.
    EXPECT_FLOAT_EQ(Call<float>("getCpuRate"), 1.5f / (10.0f * 2) * 100);
    stat(static_cast<int>(2 * hz), static_cast<int>(hz / 2));
    Write("proc/uptime", "22.00 31.00\n");
    // Only the difference to the previous call counts: ticks go from 150 to 250 and uptime from 20
    // to 22, so 1 s of CPU in 2 s on 2 processors is 25 percent.
    EXPECT_FLOAT_EQ(Call<float>("getCpuRate"), 1.0f / (2.0f * 2) * 100);
    Write("proc/uptime", "broken\n");
    // An uptime that cannot be parsed gives 0, not an exception.
    EXPECT_EQ(Call<float>("getCpuRate"), 0.0f);
}

TEST_F(DeviceInfoClassTest, WithoutTheFilesTheSettingsAnswer) {
    // The temporary root starts empty, so there is no thermal or battery file to read and the
    // settings are used.
    UseFixtureRoot();
    auto settings = DeviceInfoClass::Settings();
    settings.batteryTemperature = 250;
    settings.cpuTemperature = 300;
    settings.javaHeapKB = 4096;
    settings.operatorName = "Carrier";
    settings.memoryInfoThrottleTime = 12;
    settings.supportedRefreshRates = {90, 60};
    settings.currentRefreshRate = 90;
    DeviceInfoClass::Configure(settings);
    Write("proc/self/statm", "100 50 0 0 0 0 0\n");  // no smaps_rollup: the resident size
    DeviceInfoClass::Register();
    // The second statm field counts resident pages: with 4096-byte pages, 50 of them are 200 kB.
    EXPECT_EQ(Call<long long>("getTotalPss"), 50 * sysconf(_SC_PAGESIZE) / 1024);
    EXPECT_EQ(Call<int>("GetBatteryTemperature"), 250);
    EXPECT_EQ(Call<int>("GetCpuTemperature"), 300);
    EXPECT_EQ(Call<long long>("getJavaHeap"), 4096);
    EXPECT_EQ(Call<std::string>("getOperatorName"), "Carrier");
    EXPECT_EQ(Call<long long>("getMemoryInfoThrottleTime"), 12);
    EXPECT_EQ(Class().CallStatic<std::vector<std::int32_t>>("getSupportedRefreshRates", nullptr),
              (std::vector<std::int32_t>{90, 60}));
    EXPECT_EQ(Class().CallStatic<int>("getCurrentRefreshRate", nullptr), 90);
}

// Facts are taken at registration: the class answers on any thread, also
// once no Player runs.
TEST_F(DeviceInfoClassTest, FactsAreTakenAtRegistration) {
    auto& f = P().Facts();
    f.deviceModel = "Box 9";
    f.processorType = "Core X";
    f.processorFrequencyMHz = 2450;
    f.systemMemorySizeMB = 6144;
    f.reachability = platform::InternetReachability::ReachableViaLocalAreaNetwork;
    DeviceInfoClass::Register();
    f.deviceModel = "changed";
    f.reachability = platform::InternetReachability::NotReachable;
    // No Player is left to ask, so the thread below gets its answers from the copied facts and the
    // file system.
    DestroyPlayer();
    std::thread([] {
        EXPECT_EQ(Call<std::string>("getModel"), "Box 9");
        EXPECT_EQ(Call<std::string>("getSoC"), "Core X");
        EXPECT_EQ(Call<int>("getCPUMaxFreqKHz"), 2450000);
        // 6144 MB are 6442450944 bytes, more than a 32-bit int holds, hence the LL factor.
        EXPECT_EQ(Call<long long>("getTotalMemory_meminfo"), 6144LL * 1048576);
        EXPECT_EQ(Call<int>("getCurrentNetType"), 1);
        EXPECT_GT(Call<long long>("getSystemStorage"), 0);
    }).join();
}

TEST_F(DeviceInfoClassTest, OnlyTheLocalNetworkCountsAsWifi) {
    const std::pair<platform::InternetReachability, int> cases[] = {
        {platform::InternetReachability::ReachableViaLocalAreaNetwork, 1},
        {platform::InternetReachability::ReachableViaCarrierDataNetwork, 0},
        {platform::InternetReachability::NotReachable, 0}};
    for (const auto& [reachability, type] : cases) {
        P().Facts().reachability = reachability;
        // Registered again for each row, because the network type is copied at registration.
        DeviceInfoClass::Register();
        EXPECT_EQ(Call<int>("getCurrentNetType"), type);
    }
}

class EnginePlayerTest : public testsupport::PlayerFixture {
protected:
    void TearDown() override {
        // The version code is static state, so the 77 set by the test is put back to the built-in
        // code.
        host::android::EnginePlayer::SetVersionCode(host::android::EnginePlayer::BuildVersionCode());
        PlayerFixture::TearDown();
        platform::android::AndroidClassRegistry::Instance().Clear();
    }
};

TEST_F(EnginePlayerTest, TheCurrentActivityLeadsToThePackagesVersionCode) {
    host::android::RegisterCoreClasses();
    AndroidClass player(platform::android::kEnginePlayerClass);
    const auto activity = player.GetStatic<AndroidObject>("currentActivity");
    EXPECT_EQ(player.GetStatic<AndroidObject>("currentActivity").Instance(), activity.Instance());
    const auto name = activity.Call<std::string>("getPackageName");
    EXPECT_EQ(name, host::android::CoreWrapper::kDefaultPackageName);
    const auto manager = activity.Call<AndroidObject>("getPackageManager");
    const auto info = manager.Call<AndroidObject>("getPackageInfo", name, 0);
    EXPECT_EQ(info.Get<int>("versionCode"), host::android::EnginePlayer::BuildVersionCode());
    EXPECT_EQ(info.Get<std::string>("versionName"), P().Facts().appVersion);
    host::android::EnginePlayer::SetVersionCode(77);
    // info was fetched before the change and still shows 77: the field is read when asked for, not
    // fixed when the object was made.
    EXPECT_EQ(info.Get<int>("versionCode"), 77);
    try {
        manager.Call<AndroidObject>("getPackageInfo", std::string("com.other.app"), 0);
        ADD_FAILURE() << "an unknown package answered";
    } catch (const AndroidException& e) {
        // The Java exception type is passed on by name, so a caller can tell an unknown package
        // from other errors.
        EXPECT_EQ(e.JavaType(), "android.content.pm.PackageManager$NameNotFoundException");
    }
}

}  // namespace
