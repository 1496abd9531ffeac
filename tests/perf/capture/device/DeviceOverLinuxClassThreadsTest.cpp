// The Android layer over the Linux device class of host/android: real
// figures of this machine through the whole road.
#include <gtest/gtest.h>

#include "host/android/CoreClasses.h"
#include "host/android/perf_analyzer/DeviceInfoClass.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;

// Built on PlayerFixture and not on DeviceFixture, so no recording fake stands in for the device
// class.
class DeviceOverLinuxClassThreads : public testsupport::PlayerFixture {
protected:
    void TearDown() override {
        // The Player goes down first because its shutdown clears the manager and ends the sampling
        // thread. Only then can the classes be removed without a thread still calling them.
        PlayerFixture::TearDown();
        platform::android::AndroidClassRegistry::Instance().Clear();
    }
};

TEST_F(DeviceOverLinuxClassThreads, TwoCyclesGiveRealReadings) {
    // A few MB of C heap in use whatever the allocator's start-up size.
    const std::vector<char> block(4 << 20, 'x');
    asm volatile("" : : "g"(block.data()) : "memory");
    // Both registrations come before Instance: a layer made without the class would fall back to
    // the engine's figures.
    host::android::RegisterCoreClasses();
    host::android::DeviceInfoClass::Register();
    DeviceInfoManager::Instance();
    DeviceInfoManager::SetUpdateCallStaticTime(1);
    // Until the switches arrive the thread stores only zeros, and the wait below would never end
    // well.
    DeviceInfoManager::CloseFunc(true, true, true, true, true);
    auto* layer = dynamic_cast<DeviceInfoAndroid*>(DeviceInfoManager::Instance()->Layer());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->HasAndroidClass());
    // PSS is read near the start of a cycle and the native heap at its end, so waiting for both
    // covers a whole cycle.
    ASSERT_TRUE(perftest::WaitFor([&] {
        return layer->PssMemory() > 0 && DeviceInfoManager::GetNativeHeap() > 0;
    }));
    EXPECT_GT(DeviceInfoManager::GetDeviceUseMemory(), 0);
    EXPECT_GT(DeviceInfoManager::GetDeviceUseMemorySync(), 0);
    EXPECT_GT(DeviceInfoManager::GetDeviceTotalMemory(), 0);
    EXPECT_GT(DeviceInfoManager::GetTotalStorageSpace(), 0);
    EXPECT_GT(DeviceInfoManager::GetFreeStorageSpace(), 0);
    // Zero is a reading here; before the first one the value would be -1.
    EXPECT_EQ(DeviceInfoManager::GetJavaHeap(), 0);
    EXPECT_GE(DeviceInfoManager::GetDeviceLevel(), 1);
    EXPECT_LE(DeviceInfoManager::GetDeviceLevel(), 4);
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60}));
    EXPECT_EQ(DeviceInfoManager::GetCurrentRefreshRate(), 60);
    EXPECT_EQ(DeviceInfoManager::GetVersion(), P().Facts().appVersion + "(1)");
    EXPECT_EQ(DeviceInfoManager::GetOperatorName(), "无");
    EXPECT_EQ(DeviceInfoManager::GetDeviceName(), P().Facts().deviceModel);
    // Failed reads are logged under this name, so its absence shows that the calls went through.
    EXPECT_FALSE(logs_->Contains("DeviceInfoAndroid"));
}

}  // namespace
