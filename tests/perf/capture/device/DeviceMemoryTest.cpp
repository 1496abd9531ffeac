/*
 * Checks how memory figures are converted, rounded and turned into a device level. Bytes become
 * whole megabytes first, and the total is then rounded up by a rule that differs between the
 * Android layer and the others. The manager tests follow the same path from the device class or
 * the engine's facts to the manager's answer, which is fixed at Init, so each new figure needs a
 * new manager.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoDefaults.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/capture/device/DeviceMemory.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;
using platform::RuntimePlatform;

class DeviceMemoryTest : public perftest::DeviceFixture {};

TEST(MemoryLongToIntTest, WholeMegabytesInSinglePrecision) {
    struct Case {
        std::int64_t bytes;
        std::int32_t mb;
    };
    // 1073741823 has 30 binary digits and a float keeps 24, so it becomes 2^30 and gives 1024.
    // 1048575 fits exactly, stays below one megabyte and gives 0. A -1 stays -1 and can still be
    // told from an empty figure.
    const Case cases[] = {
        {0, 0},
        {1048575, 0},
        {1048576, 1},
        {8000000000LL, 7629},
        {1073741823LL, 1024},  // just below 1024 MB: the float rounds up
        {-1, -1},
        {1LL << 62, 2147483647},  // cut to the 32-bit range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryLongToInt(c.bytes), c.mb) << c.bytes;
        EXPECT_EQ(DeviceInfoManager::MemoryLongToInt(c.bytes), c.mb) << c.bytes;
    }
}

TEST(TotalMemoryRoundingTest, OtherLayersRoundUpToThePowerOfTwoOrTheNextThousand) {
    // Below 1000 the figure is left as it is. Otherwise its whole thousands count: a power of two
    // is kept (2500 gives 2 * 1024 = 2048), and others go up by one (5800 gives 6 * 1024 = 6144).
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {999, 999},     {1000, 1024},   {2500, 2048},   {3500, 4096},
        {4000, 4096},   {5800, 6144},   {6000, 7168},   {8000, 8192},
        {12000, 13312}, {15900, 16384}, {-1, -1},       {-999, -999}};
    for (const auto& [mb, total] : cases) {
        EXPECT_EQ(RoundTotalMemory(mb), total) << mb;
        EXPECT_EQ(DeviceInfoDefaults::CalculateTotalMemory(mb), total) << mb;
    }
}

TEST(TotalMemoryRoundingTest, AndroidAddsAGigabyteToTheWholeThousands) {
    // The thousands go up by one here: 7629 gives 8 * 1024 = 8192. Unlike in the other rule, 999
    // counts as zero thousands and becomes 1024, while -1 still passes unchanged.
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {7629, 8192}, {5800, 6144}, {3800, 4096}, {999, 1024}, {-1, -1}};
    for (const auto& [mb, total] : cases)
        EXPECT_EQ(DeviceInfoAndroid::CalculateTotalMemory(mb), total) << mb;
}

TEST_F(DeviceMemoryTest, AndroidLevelFromMemoryAndFrequencyInSinglePrecision) {
    struct Case {
        int memoryMB;
        int mhz;
        std::int32_t level;
    };
    // Both figures count. At 2200 MHz, 5120 MB gives level 3 and 5119 MB level 2; at 6144 MB,
    // going down to 2100 MHz costs a level as well. A fast processor can also outweigh memory:
    // 2048 MB at 2400 MHz ranks above 3072 MB at 2000 MHz.
    const Case cases[] = {
        {6144, 2200, 3},  // 2200 MHz counts as 2.2 GHz
        {6144, 2100, 2},
        {4096, 1900, 1},  // 1900 MHz is not above 1.9 GHz
        {4096, 1901, 2},
        {2048, 2400, 2},
        {5120, 2200, 3},
        {5119, 2200, 2},
        {3072, 2000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.memoryMB) + " MB " + std::to_string(c.mhz) + " MHz");
        P().Facts().systemMemorySizeMB = c.memoryMB;
        P().Facts().processorFrequencyMHz = c.mhz;
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), c.level);
        DeviceInfoManager::Clear();
    }
}

TEST_F(DeviceMemoryTest, AndroidTotalMemoryFromTheClassOrTheEngine) {
    RegisterDeviceClass();
    DeviceInfoManager::Instance();  // its Init takes the total
    EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), 8192);  // 8,000,000,000 bytes = 7629 MB
    DeviceInfoManager::Clear();

    // With the class gone, the next manager's layer has to take the total from the engine's
    // megabytes instead.
    platform::android::AndroidClassRegistry::Instance().Unregister(perftest::kDeviceClass);
    const std::pair<int, std::int32_t> withoutClass[] = {{5800, 6144}, {3800, 4096}, {-1, -1}};
    for (const auto& [mb, total] : withoutClass) {
        P().Facts().systemMemorySizeMB = mb;
        DeviceInfoManager::Instance();
        EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), total) << mb;
        DeviceInfoManager::Clear();
    }
}

TEST_F(DeviceMemoryTest, AFailedTotalMemoryReadIsLoggedAndAnswersMinusOne) {
    RegisterDeviceClass();
    // Must be set before Instance, because the read happens once, during Init. The exception is
    // caught there, and its text goes into a single log line.
    device_->Fail("getTotalMemory_meminfo", "no meminfo");
    DeviceInfoManager::Instance();
    EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), -1);
    ASSERT_EQ(logs_->Matching("GetDeviceTotalMemory").size(), 1u);
    EXPECT_NE(logs_->Matching("GetDeviceTotalMemory")[0].find("no meminfo"), std::string::npos);
}

}  // namespace
