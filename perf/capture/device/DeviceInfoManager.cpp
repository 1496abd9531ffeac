/*
 * Picks one device layer for the running platform, keeps it in a shared manager and passes static
 * calls on to it. The first call that needs the layer builds it through Instance, which also
 * records the screen size and total memory; later calls share that manager until Clear takes it
 * away. Figures kept in the globals are answered without touching the layer, and some others come
 * straight from the engine's facts or profiler. Where a layer has no graphics memory or network
 * type, the engine's answer is used.
 */
#include "perf/capture/device/DeviceInfoManager.h"

#include <atomic>
#include <mutex>

#include "perf/capture/device/DeviceInfoAndroid.h"
#include "perf/capture/device/DeviceInfoLinux.h"
#include "perf/capture/device/DeviceInfoWebGL.h"
#include "perf/capture/device/DeviceMemory.h"
#include "platform/engine/Cancellation.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scheduler.h"

namespace Quorvel::Perf {

namespace {

// The manager's static state. Each field is any-thread unless noted.
std::mutex gInstanceMutex;  // guards gInstance
std::shared_ptr<DeviceInfoManager> gInstance;
// Screen size and total memory are recorded by Init and stay 0 until a manager was made; the
// getters that read them don't make one.
std::atomic<std::int32_t> gWidth{0};
std::atomic<std::int32_t> gHeight{0};
std::atomic<std::int32_t> gDeviceTotalMemory{0};
std::atomic<std::int32_t> gServerConfigDeviceLevel{0};
std::atomic<std::int32_t> gServerConfigDeviceHighFrame{0};
// True when the last branch of Instance chose the Android layer, which an iPhone player reaches
// too; a layer from the test factory leaves it false.
std::atomic<bool> gIsAndroid{false};
// Filled by the first GetMaxSupportedRefresh that finds a rate; Clear doesn't reset it.
std::atomic<std::int32_t> gMaxSupportedRefresh{0};
platform::CancellationRegistration gShutdownHook;  // main thread

platform::Player& Engine() {
    return platform::Player::Current();
}

std::shared_ptr<DeviceInfoManager> Current() {
    std::lock_guard lock(gInstanceMutex);
    return gInstance;
}

// The layer of the current manager (made on first use), held for the
// length of one call.
class LayerHold {
public:
    // The shared pointer keeps the layer alive for the call even if Clear drops the global one
    // meanwhile. A temporary LayerHold lasts to the end of its full expression, so one-line calls
    // are covered too.
    LayerHold() : manager_(DeviceInfoManager::Instance()) {}
    DeviceInfo* operator->() const { return manager_->Layer(); }
    DeviceInfo* Get() const { return manager_->Layer(); }

private:
    std::shared_ptr<DeviceInfoManager> manager_;
};

}  // namespace

namespace {
std::function<std::unique_ptr<DeviceInfo>()> gLayerForTest;  // main thread
}  // namespace

void DeviceInfoManager::SetLayerFactoryForTest(std::function<std::unique_ptr<DeviceInfo>()> make) {
    gLayerForTest = std::move(make);
}

// First use belongs on the main thread, since building a manager sets gShutdownHook.
std::shared_ptr<DeviceInfoManager> DeviceInfoManager::Instance() {
    if (auto existing = Current())
        return existing;
    auto manager = std::make_shared<DeviceInfoManager>();
    auto& player = Engine();
    const auto platformId = player.Facts().platform;
    gIsAndroid.store(false);
    if (gLayerForTest) {
        manager->deviceInfo_ = gLayerForTest();
    } else if (IsWebGL()) {
        manager->deviceInfo_ = std::make_unique<DeviceInfoWebGL>();
    } else if (platformId == platform::RuntimePlatform::LinuxPlayer) {
        manager->deviceInfo_ = std::make_unique<DeviceInfoLinux>();
    } else {
        gIsAndroid.store(true);
        manager->deviceInfo_ = std::make_unique<DeviceInfoAndroid>();
    }
    {
        std::lock_guard lock(gInstanceMutex);
        // Published before the two Init calls: the manager's Init makes a LayerHold, which calls
        // Instance, and with gInstance still empty that would build managers without end.
        gInstance = manager;
    }
    // Inside ~Player, on the main thread: no sampling thread outlives the player.
    gShutdownHook = player.Scheduler().ShutdownToken().Register([] { Clear(); });
    // The layer goes first because the manager's Init asks it for the total memory, and the
    // Android layer loads its class in its own Init.
    manager->deviceInfo_->Init();
    Init();
    return manager;
}

void DeviceInfoManager::Init() {
    LayerHold layer;
    const auto& facts = Engine().Facts();
    gWidth.store(facts.screenWidth);
    gHeight.store(facts.screenHeight);
    gDeviceTotalMemory.store(layer->GetDeviceTotalMemory());
}

void DeviceInfoManager::Clear() {
    std::shared_ptr<DeviceInfoManager> manager;
    {
        std::lock_guard lock(gInstanceMutex);
        // Swapped out under the lock but cleared after it, so readers of gInstance don't wait
        // while the Android layer joins its sampling thread. A second Clear finds null and has no
        // layer to clear.
        manager.swap(gInstance);
    }
    gShutdownHook.Reset();
    if (manager)
        manager->ClearManager();
}

void DeviceInfoManager::ClearManager() {
    if (deviceInfo_)
        deviceInfo_->Clear();
}

bool DeviceInfoManager::IsAndroid() {
    return gIsAndroid.load();
}

bool DeviceInfoManager::IsWebGL() {
    return Engine().Facts().platform == platform::RuntimePlatform::WebGLPlayer;
}

// Goes by the platform itself, unlike IsAndroid, which tells whether the Android layer was chosen.
bool DeviceInfoManager::IsMobilePlatform() {
    const auto p = Engine().Facts().platform;
    return p == platform::RuntimePlatform::Android || p == platform::RuntimePlatform::IPhonePlayer;
}

void DeviceInfoManager::SetUpdateCallStaticTime(std::int32_t timeMs) {
    LayerHold()->SetUpdateCallStaticTime(timeMs);
}

void DeviceInfoManager::CloseFunc(bool thread, bool getPSS, bool getTemprature, bool getCpuRate,
                                  bool getHeap) {
    LayerHold layer;
    if (!layer.Get()) {
        Engine().Log().Error("DeviceInfoAndroid null");
        return;
    }
    // Only the Android layer has these switches; for another layer the cast gives null and the
    // call does nothing.
    if (auto* android = dynamic_cast<DeviceInfoAndroid*>(layer.Get()))
        android->CloseFunc(thread, getPSS, getTemprature, getCpuRate, getHeap);
}

std::int32_t DeviceInfoManager::GetDeviceLevel() {
    LayerHold layer;
    const std::int32_t server = gServerConfigDeviceLevel.load();
    // A server level above 0 wins on Android and iPhone. The starting 0 leaves the choice to the
    // layer, and on other platforms the server level is ignored.
    if (IsMobilePlatform() && server > 0)
        return server;
    const std::int32_t level = layer->GetDeviceLevel();
    // Levels outside 1 to 4 become 3: a layer answering 0 or 7 gives 3, one answering 1 gives 1.
    return level >= 1 && level <= 4 ? level : 3;
}

std::string DeviceInfoManager::GetDeviceLevelString() {
    return DeviceLevelName(GetDeviceLevel());
}

void DeviceInfoManager::SetConfigDeviceLevel(std::int32_t level) {
    gServerConfigDeviceLevel.store(level);
}

void DeviceInfoManager::SetConfigDeviceHighFrame(std::int32_t value) {
    gServerConfigDeviceHighFrame.store(value);
}

std::int32_t DeviceInfoManager::GetSupportHighFrame() {
    return gServerConfigDeviceHighFrame.load();
}

std::int32_t DeviceInfoManager::GetDeviceTotalMemory() {
    return gDeviceTotalMemory.load();
}

std::int32_t DeviceInfoManager::GetDeviceUseMemory() {
    return LayerHold()->GetTotalAllocatedMemory(false);
}

// Makes the Android layer read PSS during the call, where GetDeviceUseMemory takes the last
// cycle's figure. Layers that keep the DeviceInfoDefaults answer ignore the difference.
std::int32_t DeviceInfoManager::GetDeviceUseMemorySync() {
    return LayerHold()->GetTotalAllocatedMemory(true);
}

std::int32_t DeviceInfoManager::GetManagedHeapSizeLong() {
    return MemoryLongToInt(Engine().Profiler().ManagedHeapSizeLong());
}

std::int32_t DeviceInfoManager::GetManagedUsedSizeLong() {
    return MemoryLongToInt(Engine().Profiler().ManagedUsedSizeLong());
}

std::int32_t DeviceInfoManager::GetTotalAllocatedMemoryLong() {
    return MemoryLongToInt(platform::EngineProfiler::TotalAllocatedMemoryLong());
}

std::int32_t DeviceInfoManager::GetTotalReservedMemoryLong() {
    return MemoryLongToInt(platform::EngineProfiler::TotalReservedMemoryLong());
}

std::int32_t DeviceInfoManager::MemoryLongToInt(std::int64_t value) {
    return Perf::MemoryLongToInt(value);
}

std::int32_t DeviceInfoManager::GetAllocatedMemoryForGraphicsDriver() {
    const std::int32_t layerFigure = LayerHold()->GetGraphicsMemory();
    // Only a negative figure counts as missing; 0 is returned as the layer gave it. The -1 of the
    // Linux layer leads to the engine's own figure.
    if (layerFigure < 0)
        return MemoryLongToInt(Engine().Profiler().AllocatedMemoryForGraphicsDriver());
    return layerFigure;
}

std::int64_t DeviceInfoManager::GetMemoryInfoThrottleTime() {
    LayerHold layer;
    if (auto* android = dynamic_cast<DeviceInfoAndroid*>(layer.Get()))
        return android->GetMemoryInfoThrottleTime();
    return -1;
}

std::int32_t DeviceInfoManager::GetJavaHeap() {
    return LayerHold()->GetJavaHeap();
}

std::int32_t DeviceInfoManager::GetNativeHeap() {
    return LayerHold()->GetNativeHeap();
}

std::int32_t DeviceInfoManager::GetWebTotalMemor() {
    return LayerHold()->GetWebTotalMemor();
}

std::int32_t DeviceInfoManager::GetWebDynamicMemory() {
    return LayerHold()->GetWebDynamicMemory();
}

std::int32_t DeviceInfoManager::GetDeviceAvailMemory() {
    return LayerHold()->GetDeviceAvailMemory();
}

float DeviceInfoManager::GetAppCpuUsage() {
    return LayerHold()->GetAppCpuUsage();
}

float DeviceInfoManager::GetTotalCpuUsage() {
    return LayerHold()->GetTotalCpuUsage();
}

std::int32_t DeviceInfoManager::GetBatteryTemperature() {
    return LayerHold()->GetBatteryTemperature();
}

std::int32_t DeviceInfoManager::GetCpuTemperature() {
    return LayerHold()->GetCpuTemperature();
}

std::string DeviceInfoManager::GetCrashInfo() {
    return LayerHold()->GetCrashInfo();
}

std::string DeviceInfoManager::GetVersion() {
    return LayerHold()->GetAppVersionCode();
}

std::string DeviceInfoManager::GetDeviceSoC() {
    return LayerHold()->GetDeviceSoC();
}

std::string DeviceInfoManager::GetOperatorName() {
    return LayerHold()->GetOperatorName();
}

std::int64_t DeviceInfoManager::GetTotalStorageSpace() {
    return LayerHold()->GetTotalStorageSpace();
}

std::int64_t DeviceInfoManager::GetFreeStorageSpace() {
    return LayerHold()->GetFreeStorageSpace();
}

std::int32_t DeviceInfoManager::GetCurrentRefreshRate() {
    return LayerHold()->GetCurrentRefreshRate();
}

std::vector<std::int32_t> DeviceInfoManager::GetSupportedRefresh() {
    return LayerHold()->GetSupportedRefresh();
}

std::string DeviceInfoManager::GetCurrentNetType() {
    auto type = LayerHold()->GetCurrentNetType();
    // The Linux layer answers an empty text, so the engine's reachability decides there: a carrier
    // network then reads "Data", not a generation such as "4G".
    return type.empty() ? GetNetworkState() : type;
}

std::string DeviceInfoManager::GetNetworkState() {
    switch (Engine().Facts().reachability) {
        case platform::InternetReachability::ReachableViaCarrierDataNetwork:
            return "Data";
        case platform::InternetReachability::ReachableViaLocalAreaNetwork:
            return "WiFi";
        default:
            return "Not";
    }
}

std::int32_t DeviceInfoManager::GetMaxSupportedRefresh() {
    std::int32_t best = gMaxSupportedRefresh.load();
    if (best > 0)
        return best;
    // The highest rate wins: {60, 30} gives 60. An empty list leaves best at 0, which doesn't
    // count as a kept result, so the next call asks the layer again.
    for (const std::int32_t rate : GetSupportedRefresh()) {
        if (rate > best)
            best = rate;
    }
    std::int32_t expected = 0;
    // If another thread stored its rate after the load above, the exchange fails and writes that
    // rate into expected, so both callers answer the same number.
    if (!gMaxSupportedRefresh.compare_exchange_strong(expected, best))
        return expected;  // another thread set it first
    return best;
}

std::string DeviceInfoManager::GetDeviceName() {
    return LayerHold()->GetDeviceName();
}

std::string DeviceInfoManager::GetDeviceCPUModel() {
    return LayerHold()->GetDeviceProcessorModel();
}

std::int32_t DeviceInfoManager::GetCPUMaxFreqKHz() {
    return LayerHold()->GetCPUMaxFreqKHz();
}

std::int32_t DeviceInfoManager::GetDeviceCPUCount() {
    return Engine().Facts().processorCount;
}

std::string DeviceInfoManager::GetDeviceGPUModel() {
    return Engine().Facts().graphicsDeviceName;
}

std::string DeviceInfoManager::GetDeviceGPUDriver() {
    return Engine().Facts().graphicsDeviceVersion;
}

// Height comes first: a screen 1920 wide and 1080 high gives "1080x1920".
std::string DeviceInfoManager::GetDeviceDPI() {
    return std::to_string(gHeight.load()) + "x" + std::to_string(gWidth.load());
}

}  // namespace Quorvel::Perf
