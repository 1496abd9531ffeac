/*
 * Checks that the manager's static calls reach the layer chosen from the platform fact, and what
 * the Linux, web and Android layers answer. The manager picks its layer when it is first needed,
 * and some figures are taken at that moment, so the tests set the facts first. Clear drops the
 * manager, and the next call builds a new one from the facts as they then stand. Settings and
 * figures that are read at the call itself need no Clear in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perf/capture/device/DeviceInfoLinux.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/capture/device/DeviceInfoWebGL.h"
#include "tests/perf/capture/device/DeviceFixture.h"

namespace {

using namespace Quorvel::Perf;
using platform::android::AndroidValue;
using platform::InternetReachability;
using platform::RuntimePlatform;

class DeviceInfoManagerTest : public perftest::DeviceFixture {};

enum class Layer { Android, Linux, Web };

// Finds the layer's kind by its dynamic type. Linux is the remaining case: a null pointer or a
// layer of another type fails the expectation, yet the function still returns Linux so that the
// caller can go on with its table.
Layer LayerOf(DeviceInfo* layer) {
    if (dynamic_cast<DeviceInfoAndroid*>(layer))
        return Layer::Android;
    if (dynamic_cast<DeviceInfoWebGL*>(layer))
        return Layer::Web;
    EXPECT_NE(dynamic_cast<DeviceInfoLinux*>(layer), nullptr);
    return Layer::Linux;
}

// Only the Linux and web players have a layer of their own; the iPhone, Windows, OSX and Editor
// rows all expect the Android one. IsAndroid therefore tells which layer is in use, not which
// system runs: it is true for WindowsPlayer. IsMobilePlatform goes by the platform instead and is
// true for the two phones alone.
TEST_F(DeviceInfoManagerTest, TheWebAndLinuxPlayersGetTheirLayersEveryOtherPlatformAndroids) {
    struct Case {
        RuntimePlatform platform;
        Layer layer;
        bool mobile;
    };
    const Case cases[] = {
        {RuntimePlatform::Android, Layer::Android, true},
        {RuntimePlatform::IPhonePlayer, Layer::Android, true},
        {RuntimePlatform::LinuxPlayer, Layer::Linux, false},
        {RuntimePlatform::WebGLPlayer, Layer::Web, false},
        {RuntimePlatform::WindowsPlayer, Layer::Android, false},
        {RuntimePlatform::OSXPlayer, Layer::Android, false},
        {RuntimePlatform::Editor, Layer::Android, false},
    };
    RegisterDeviceClass();
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToString(c.platform));
        P().Facts().platform = c.platform;
        // This pointer is held across Clear on purpose. While it lives, the old manager's address
        // can't be given to the next one, so the comparison after Clear really tells two managers
        // apart.
        auto manager = DeviceInfoManager::Instance();
        EXPECT_EQ(LayerOf(manager->Layer()), c.layer);
        EXPECT_EQ(DeviceInfoManager::IsAndroid(), c.layer == Layer::Android);
        EXPECT_EQ(DeviceInfoManager::IsWebGL(), c.layer == Layer::Web);
        EXPECT_EQ(DeviceInfoManager::IsMobilePlatform(), c.mobile);
        EXPECT_EQ(DeviceInfoManager::Instance(), manager);  // one manager until Clear
        DeviceInfoManager::Clear();
        EXPECT_NE(DeviceInfoManager::Instance(), manager);  // a later use makes a new one
        DeviceInfoManager::Clear();
    }
}

// A layer whose Init asks the manager finds it (the manager is the instance
// first); the manager's Init then takes screen size and total memory.
TEST_F(DeviceInfoManagerTest, CallsDuringTheLayersInitFindTheManagerBeingMade) {
    RegisterDeviceClass();
    RegisterActivity(7);
    // This answer runs inside the layer's Init, while the first Instance call is still at work. If
    // the manager were published only after Init, the calls below would start a second one, and
    // its Init would ask for the rates again.
    device_->AnswerWith("getSupportedRefreshRates", [](const platform::android::AndroidArgs&) {
        // The manager in the making answers; no second manager is made.
        EXPECT_EQ(DeviceInfoManager::GetSupportHighFrame(), 0);
        // The layer must already hang on the manager before its Init starts, or this would be
        // null.
        EXPECT_NE(DeviceInfoManager::Instance()->Layer(), nullptr);
        return AndroidValue(std::vector<std::int32_t>{60});
    });
    auto manager = DeviceInfoManager::Instance();
    EXPECT_EQ(manager, DeviceInfoManager::Instance());
    // One call in all means that Init ran once, although Instance was also entered from within it.
    EXPECT_EQ(device_->Count("getSupportedRefreshRates"), 1);
    // Despite its name the method answers the screen size as text, width first, and no density.
    EXPECT_EQ(DeviceInfoManager::GetDeviceDPI(), "1080x1920");
    // The bytes make 7629 whole megabytes. Their 7 whole thousands plus one give 8, and 8 * 1024
    // is 8192.
    EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), 8192);  // 8,000,000,000 bytes
}

// The Linux player's answers, whatever the server or the device switches say.
TEST_F(DeviceInfoManagerTest, TheLinuxPlayerAnswersItsNeutralFigures) {
    P().Facts().platform = RuntimePlatform::LinuxPlayer;
    P().Facts().reachability = InternetReachability::ReachableViaCarrierDataNetwork;
    // The profiler takes bytes, while the manager answers megabytes: 96 << 20 comes back as 96
    // below.
    P().Profiler().SetAllocatedMemoryForGraphicsDriver(96LL << 20);
    P().Profiler().SetManagedHeap(32LL << 20, 20LL << 20);
    // Neither "no level" (0) nor a level above the named ones (7) may move the Linux layer from
    // its 3, since the server's level counts on phones alone.
    for (int server : {0, 1, 4, 7}) {
        DeviceInfoManager::SetConfigDeviceLevel(server);
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), 3) << server;
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevelString(), "高");
    }
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{60, 30}));
    EXPECT_EQ(DeviceInfoManager::GetMaxSupportedRefresh(), 60);
    EXPECT_EQ(DeviceInfoManager::GetOperatorName(), "无");
    EXPECT_EQ(DeviceInfoManager::GetJavaHeap(), -1);
    EXPECT_EQ(DeviceInfoManager::GetNativeHeap(), -1);
    EXPECT_EQ(DeviceInfoManager::GetAppCpuUsage(), 0.0f);
    EXPECT_EQ(DeviceInfoManager::GetTotalCpuUsage(), -1.0f);
    EXPECT_EQ(DeviceInfoManager::GetCurrentNetType(), "Data");
    P().Facts().reachability = InternetReachability::NotReachable;
    EXPECT_EQ(DeviceInfoManager::GetCurrentNetType(), "Not");
    EXPECT_EQ(DeviceInfoManager::GetMemoryInfoThrottleTime(), -1);
    EXPECT_EQ(DeviceInfoManager::GetVersion(), "2.3.4");
    EXPECT_EQ(DeviceInfoManager::GetDeviceName(), "test-host");
    EXPECT_EQ(DeviceInfoManager::GetDeviceCPUModel(), "Test CPU");
    EXPECT_EQ(DeviceInfoManager::GetCPUMaxFreqKHz(), 2200);  // the engine's MHz
    EXPECT_EQ(DeviceInfoManager::GetCurrentRefreshRate(), 45);
    EXPECT_EQ(DeviceInfoManager::GetDeviceSoC(), "");
    EXPECT_EQ(DeviceInfoManager::GetTotalStorageSpace(), 0);
    EXPECT_EQ(DeviceInfoManager::GetBatteryTemperature(), 0);
    EXPECT_EQ(DeviceInfoManager::GetCpuTemperature(), 0);
    // 6144 holds 6 whole thousands. As 6 is no power of two, one is added, and 7 * 1024 is 7168.
    EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), 7168);  // 6144 MB rounded
    // -1 from the layer: the engine's graphics-driver figure.
    EXPECT_EQ(DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver(), 96);
    const auto reserved = platform::EngineProfiler::TotalReservedMemoryLong();
    // Graphics driver, managed heap and reserved memory are added up in bytes and divided once at
    // the end. Converting each part to megabytes first could lose up to a megabyte per part and
    // miss the expected figure.
    EXPECT_EQ(DeviceInfoManager::GetDeviceUseMemory(),
              static_cast<std::int32_t>(((96LL << 20) + (32LL << 20) + reserved) / 1048576));
    EXPECT_EQ(DeviceInfoManager::GetManagedHeapSizeLong(), 32);
    EXPECT_EQ(DeviceInfoManager::GetManagedUsedSizeLong(), 20);
    // A new list on every call.
    auto rates = DeviceInfoManager::GetSupportedRefresh();
    // Adding to the returned list must not reach the layer: the next answer still has its two
    // rates, 60 and 30.
    rates.push_back(144);
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh().size(), 2u);
}

// The period and the switches are meant for the Android layer's sampling. On the other two layers
// these calls must neither replace the manager nor change a figure, and they must do so without
// logging that the Android layer is absent.
TEST_F(DeviceInfoManagerTest, TheDeviceSwitchesLeaveTheLinuxAndWebLayersUnchanged) {
    for (auto platformId : {RuntimePlatform::LinuxPlayer, RuntimePlatform::WebGLPlayer}) {
        SCOPED_TRACE(platform::ToString(platformId));
        P().Facts().platform = platformId;
        auto manager = DeviceInfoManager::Instance();
        const auto before = std::vector<std::int32_t>{
            DeviceInfoManager::GetJavaHeap(), DeviceInfoManager::GetNativeHeap(),
            DeviceInfoManager::GetDeviceLevel(), DeviceInfoManager::GetCpuTemperature()};
        DeviceInfoManager::SetUpdateCallStaticTime(30000);
        // Everything goes off and then on again, so a change made by either direction would show
        // in the second list.
        DeviceInfoManager::CloseFunc(false, false, false, false, false);
        DeviceInfoManager::CloseFunc(true, true, true, true, true);
        EXPECT_EQ(DeviceInfoManager::Instance(), manager);
        EXPECT_EQ((std::vector<std::int32_t>{
                      DeviceInfoManager::GetJavaHeap(), DeviceInfoManager::GetNativeHeap(),
                      DeviceInfoManager::GetDeviceLevel(), DeviceInfoManager::GetCpuTemperature()}),
                  before);
        EXPECT_TRUE(logs_->Matching("DeviceInfoAndroid null").empty());
        DeviceInfoManager::Clear();
    }
}

TEST_F(DeviceInfoManagerTest, TheWebPlayerTakesModelMemoryAndRateFromTheEngine) {
    struct Case {
        int memoryMB;
        std::int32_t level;
        std::int32_t total;
    };
    // The level is 3 from 6144 MB, 2 from 4096 MB and 1 below that; the neighbours 6143 and 4095
    // pin both limits. The total is rounded apart from the level: 6143 has 6 whole thousands,
    // which become 7 * 1024 = 7168, while 4095 has 4, a power of two, and becomes 4096.
    const Case cases[] = {{8192, 3, 8192}, {6144, 3, 7168}, {6143, 2, 7168}, {4096, 2, 4096},
                          {4095, 1, 4096}, {2048, 1, 2048}};
    P().Facts().platform = RuntimePlatform::WebGLPlayer;
    // The extra byte shows that a started megabyte is dropped: the answer below is 5, not 6.
    P().Profiler().SetAllocatedMemoryForGraphicsDriver((5LL << 20) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memoryMB);
        P().Facts().systemMemorySizeMB = c.memoryMB;
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), c.level);
        EXPECT_EQ(DeviceInfoManager::GetDeviceTotalMemory(), c.total);
        // Without this the next row would still see the memory that the present layer took at its
        // Init.
        DeviceInfoManager::Clear();
    }
    // The loop ended with a Clear, so this call makes a new manager, with the last row's 2048 MB
    // still in the facts.
    EXPECT_EQ(DeviceInfoManager::GetDeviceName(), "Test Model");
    EXPECT_EQ(DeviceInfoManager::GetDeviceCPUModel(), "");
    EXPECT_EQ(DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver(), 5);
    EXPECT_EQ(DeviceInfoManager::GetSupportedRefresh(), (std::vector<std::int32_t>{45}));
    // The web layer's figures are the ones taken at Init.
    P().Facts().systemMemorySizeMB = 16000;
    // 16000 MB would give level 3. The answer 1 belongs to the 2048 MB that were there when this
    // layer was made.
    EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), 1);
}

// On the two phone platforms a server level above zero wins over the layer's own and is passed on
// as it is, even 7, which takes the name of the highest level. Zero and negative values fall back
// to the layer's 3. The Windows and Editor rows use the Android layer too, but ignore the server
// because they are no phones.
TEST_F(DeviceInfoManagerTest, PhonesAnswerTheServersLevelAboveZeroUnchanged) {
    struct Case {
        RuntimePlatform platform;
        std::int32_t server;
        std::int32_t level;
        const char* name;
    };
    // The Android layer's own level here is HIGH (6144 MB, 2200 MHz).
    const Case cases[] = {
        {RuntimePlatform::Android, 7, 7, "旗舰"},
        {RuntimePlatform::Android, 1, 1, "低"},
        {RuntimePlatform::Android, 0, 3, "高"},
        {RuntimePlatform::Android, -2, 3, "高"},
        {RuntimePlatform::IPhonePlayer, 2, 2, "中"},
        {RuntimePlatform::IPhonePlayer, 4, 4, "旗舰"},
        {RuntimePlatform::WindowsPlayer, 1, 3, "高"},
        {RuntimePlatform::Editor, 7, 3, "高"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::ToString(c.platform)) + " " + std::to_string(c.server));
        P().Facts().platform = c.platform;
        DeviceInfoManager::SetConfigDeviceLevel(c.server);
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevel(), c.level);
        EXPECT_EQ(DeviceInfoManager::GetDeviceLevelString(), c.name);
        DeviceInfoManager::Clear();
    }
    // The last row left the platform at Editor, so this server value, unlike the level, is not
    // kept to phones.
    DeviceInfoManager::SetConfigDeviceHighFrame(2);
    EXPECT_EQ(DeviceInfoManager::GetSupportHighFrame(), 2);
}

TEST(DeviceLevelTest, NamesOutsideOneToFourAreUltra) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "低"}, {2, "中"}, {3, "高"}, {4, "旗舰"}, {0, "旗舰"}, {5, "旗舰"}, {-1, "旗舰"}};
    // The names are plain C strings, so EXPECT_STREQ is needed to compare their characters;
    // EXPECT_EQ would compare two addresses.
    for (const auto& [level, name] : cases) EXPECT_STREQ(DeviceLevelName(level), name) << level;
}

TEST_F(DeviceInfoManagerTest, TheNetworkTextFollowsTheReachability) {
    const std::pair<InternetReachability, const char*> cases[] = {
        {InternetReachability::ReachableViaCarrierDataNetwork, "Data"},
        {InternetReachability::ReachableViaLocalAreaNetwork, "WiFi"},
        {InternetReachability::NotReachable, "Not"}};
    for (const auto& [reachability, text] : cases) {
        // The manager is not cleared between the rows: the reachability is read at each call and
        // not kept from Init.
        P().Facts().reachability = reachability;
        EXPECT_EQ(DeviceInfoManager::GetNetworkState(), text);
    }
}

TEST_F(DeviceInfoManagerTest, EngineFiguresComeFromTheFacts) {
    P().Facts().platform = RuntimePlatform::LinuxPlayer;
    P().Facts().graphicsDeviceName = "GPU A";
    P().Facts().graphicsDeviceVersion = "v9";
    DeviceInfoManager::Instance();  // its Init takes the screen size
    EXPECT_EQ(DeviceInfoManager::GetDeviceCPUCount(), 8);
    EXPECT_EQ(DeviceInfoManager::GetDeviceGPUModel(), "GPU A");
    EXPECT_EQ(DeviceInfoManager::GetDeviceGPUDriver(), "v9");
    EXPECT_EQ(DeviceInfoManager::GetDeviceDPI(), "1080x1920");
    EXPECT_GT(platform::EngineProfiler::TotalAllocatedMemoryLong(), 0);
    EXPECT_GE(platform::EngineProfiler::TotalReservedMemoryLong(),
              platform::EngineProfiler::TotalAllocatedMemoryLong());
    const std::vector<char> block(8 << 20, 'x');  // 8 MB more in use
    // Tells the compiler that the block's bytes may be read here, so it can't drop the otherwise
    // unused vector and with it the memory that the next line measures.
    asm volatile("" : : "g"(block.data()) : "memory");
    EXPECT_GE(DeviceInfoManager::GetTotalAllocatedMemoryLong(), 8);
}

// The Player's shutdown clears the manager: the next Player gets a new one
// of its own platform.
TEST_F(DeviceInfoManagerTest, ThePlayersShutdownClearsTheManager) {
    RegisterDeviceClass();
    auto manager = DeviceInfoManager::Instance();
    // This reference points into the manager and is dead after the restart below, so it may be
    // used only until then.
    auto& layer = AndroidLayer();
    ASSERT_TRUE(layer.IsSampling());
    // The weak pointer watches the manager without keeping it alive. The test must give up its own
    // shared pointer as well, or the manager would outlive the shutdown and never count as
    // expired.
    std::weak_ptr<DeviceInfoManager> weak = manager;
    manager.reset();
    // Set on the fixture and not in the current Player's facts, because the Player that
    // RestartPlayer brings up has to start with it.
    platform_ = RuntimePlatform::LinuxPlayer;
    RestartPlayer();
    EXPECT_TRUE(weak.expired());  // the layer (and its thread) went with it
    EXPECT_NE(dynamic_cast<DeviceInfoLinux*>(DeviceInfoManager::Instance()->Layer()), nullptr);
}

}  // namespace
