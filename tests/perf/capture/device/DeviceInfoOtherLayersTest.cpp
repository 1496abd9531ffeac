// The layers the manager never chooses, constructed directly.
#include <gtest/gtest.h>

#include <time.h>

#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfoEditor.h"
#include "perf/capture/device/DeviceInfoIOS.h"
#include "perf/capture/device/DeviceInfoWindowPC.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;

class DeviceInfoOtherLayersTest : public perftest::DeviceFixture {
protected:
    // Burns CPU of this process until `ms` of processor time passed.
    static void Spin(int ms) {
        // This clock adds up the processor time of all threads in the process and stands still
        // while none of them runs. On a busy machine Spin therefore takes longer, but still burns
        // the full amount.
        auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        const double end = now() + ms;
        // volatile forces each addition to be carried out, so the loop keeps real work in its
        // body.
        volatile std::uint64_t x = 0;
        while (now() < end) x = x + 1;
    }
};

TEST_F(DeviceInfoOtherLayersTest, TheEditorMeasuresItsCpuAtMostOnceASecond) {
    DeviceInfoEditor editor;
    EXPECT_EQ(editor.GetAppCpuUsage(), 0.0f);  // no second has passed
    Clock().Advance(1001);
    EXPECT_EQ(editor.GetAppCpuUsage(), 0.0f);  // starts the monitor: no wall time yet
    // Spin uses real processor time and leaves the fixture's clock alone; wall time moves only
    // through Advance. The two steps of 500 and 600 ms make the 1100 ms since the monitor started.
    Spin(30);
    Clock().Advance(500);
    EXPECT_EQ(editor.GetAppCpuUsage(), 0.0f);  // within the second: the last usage
    Clock().Advance(600);
    // The least possible value is 30 / (1100 * 8) * 100, about 0.34 percent. Only a lower bound
    // can be checked, since Spin may overrun and other work of the process counts too.
    const float usage = editor.GetAppCpuUsage();
    // 30 ms or more of processor time over 1100 ms of wall time and 8 processors.
    EXPECT_GE(usage, 30.0f / (1100.0f * 8.0f) * 100.0f);
    // No wall time has passed since the last call, so the kept usage comes back and exact equality
    // holds.
    EXPECT_EQ(editor.GetAppCpuUsage(), usage);
    EXPECT_EQ(editor.GetAppVersionCode(), "2.3.4()");
    EXPECT_EQ(editor.GetSupportedRefresh(), (std::vector<std::int32_t>{999, 60}));
    EXPECT_EQ(editor.GetTotalCpuUsage(), -1.0f);
    EXPECT_EQ(editor.GetDeviceTotalMemory(), 7168);
}

TEST_F(DeviceInfoOtherLayersTest, WindowsNeverComputesItsCpu) {
    DeviceInfoWindowPC windows;
    Clock().Advance(1001);
    // Processor time and more than a second of wall time are both there to be measured, yet the
    // usage stays zero.
    Spin(5);
    Clock().Advance(1001);
    EXPECT_EQ(windows.GetAppCpuUsage(), 0.0f);
    EXPECT_EQ(windows.GetCPUUsage(), 0.0f);
    EXPECT_EQ(windows.GetAppVersionCode(), "2.3.4");
    EXPECT_EQ(windows.GetSupportedRefresh(), (std::vector<std::int32_t>{200, 120, 90, 60, 30}));
    EXPECT_EQ(windows.GetOperatorName(), "无");
}

TEST_F(DeviceInfoOtherLayersTest, TheIPhoneLayerLevelsByMemory) {
    // Level 1 reaches up to and including 2048 MB, level 2 up to 3072 MB, and level 3 lies above.
    // IsPreLoadCar turns true at the first of these limits, from 2049 MB on.
    const std::pair<int, std::int32_t> cases[] = {
        {1024, 1}, {2048, 1}, {2049, 2}, {3072, 2}, {3073, 3}, {8192, 3}};
    for (const auto& [mb, level] : cases) {
        P().Facts().systemMemorySizeMB = mb;
        DeviceInfoIOS ios;
        EXPECT_EQ(ios.GetDeviceLevel(), 2) << "MIDDLE before Init";
        ios.Init();
        EXPECT_EQ(ios.GetDeviceLevel(), level) << mb;
        EXPECT_EQ(ios.IsPreLoadCar(), mb > 2048) << mb;
    }
    DeviceInfoIOS ios;
    ios.Init();
    EXPECT_EQ(ios.GetSupportedRefresh(), (std::vector<std::int32_t>{60}));
    EXPECT_EQ(ios.GetAppVersionCode(), "");
    EXPECT_EQ(ios.GetTotalAllocatedMemory(true), 0);
    EXPECT_EQ(ios.GetDeviceAvailMemory(), 0);
    EXPECT_EQ(ios.GetResidentMemory(), 0);
    EXPECT_EQ(ios.GetLastCrashInfo(), "");
    EXPECT_EQ(ios.GetDeviceTotalMemory(), 8192);
}

// Game time runs to 0.4, 0.5 and 0.8 seconds. The first call comes too early, the second reaches
// the half second and stores 0.5, and the third is only 0.3 seconds later, so 0.5 stays. Either
// usage getter can trigger the step, and both keep answering zero.
TEST_F(DeviceInfoOtherLayersTest, TheIPhoneCpuReadMovesWithGameTimeEveryHalfSecond) {
    DeviceInfoIOS ios;
    P().RunFrame(400);
    EXPECT_EQ(ios.GetAppCpuUsage(), 0.0f);
    EXPECT_EQ(ios.ReadCpuTime(), 0.0f);
    P().RunFrame(100);
    EXPECT_EQ(ios.GetTotalCpuUsage(), 0.0f);
    EXPECT_EQ(ios.ReadCpuTime(), 0.5f);
    P().RunFrame(300);
    ios.GetAppCpuUsage();
    EXPECT_EQ(ios.ReadCpuTime(), 0.5f);
}

}  // namespace
