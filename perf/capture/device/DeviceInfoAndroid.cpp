/*
 * Answers device questions through a Java helper class, with engine figures or fixed values as the
 * fallback. A sampling thread calls Java once per period and stores memory, temperature, CPU and
 * heap figures in atomics, so reading those costs no Java call; the other Java-backed getters call
 * on the caller's thread and log a failure before they fall back. Init loads the class, starts the
 * thread and then reads the refresh rates. Clear joins the thread and zeroes the sampled figures,
 * after which Init can start sampling again.
 */
#include "perf/capture/device/DeviceInfoAndroid.h"

#include <chrono>
#include <stdexcept>

#include "perf/capture/device/DeviceMemory.h"
#include "platform/android/AndroidThread.h"
#include "platform/android/EnginePlayerClass.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

using platform::android::AndroidClass;
using platform::android::AndroidObject;

// floor(KB / 1024) in single precision.
std::int32_t HeapMB(std::int64_t kb) {
    return FloorToInt32(static_cast<float>(kb) / 1024.0f);
}

// Java failures carry their own full text; the pointer cast gives null for other exceptions, which
// use what().
std::string ErrorText(const std::exception& e) {
    if (auto* android = dynamic_cast<const platform::android::AndroidException*>(&e))
        return android->FullText();
    return e.what();
}

std::int64_t CheckedSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw std::overflow_error("storage sum out of range");
    return sum;
}

}  // namespace

DeviceInfoAndroid::DeviceInfoAndroid() : log_(&platform::Player::Current().Log()) {}

DeviceInfoAndroid::~DeviceInfoAndroid() {
    // Destroying a joinable std::thread ends the process, and the loop uses this object's members,
    // so it is joined first.
    StopSampling();
}

void DeviceInfoAndroid::LogError(std::string_view operation, const std::exception& e) const {
    log_->Error("[PerfAnalyzer] DeviceInfoAndroid " + std::string(operation) + " error: " +
                ErrorText(e));
}

// Throws when the class is not loaded, so a getter's own try block turns that into its fallback
// value.
const AndroidClass& DeviceInfoAndroid::Class() const {
    if (!androidJavaClass_)
        throw std::logic_error(std::string("the class ") + kClassName + " is not loaded");
    return *androidJavaClass_;
}

AndroidObject DeviceInfoAndroid::CurrentActivity() const {
    return AndroidClass(platform::android::kEnginePlayerClass)
        .GetStatic<AndroidObject>(platform::android::kCurrentActivityField);
}

// --- Init and the sampling thread

void DeviceInfoAndroid::Init() {
    SetDefaultDeviceLevel();
    InitAndoridJava();
}

void DeviceInfoAndroid::SetDefaultDeviceLevel() {
    const auto& facts = platform::Player::Current().Facts();
    const int memory = facts.systemMemorySizeMB;
    const float ghz = static_cast<float>(facts.processorFrequencyMHz) / 1000.0f;
    DeviceLevel level = DeviceLevel::LOW;
    // 6144 MB at 2.0 GHz misses the first test and is MIDDLE by the second; 2048 MB at 2.4 GHz is
    // MIDDLE on clock alone. 3072 MB at 2.0 GHz stays LOW because the second memory test is
    // strict.
    if (memory >= 5120 && ghz >= 2.2f) {
        level = DeviceLevel::HIGH;
    } else if (memory > 3072 && ghz > 1.9f) {
        level = DeviceLevel::MIDDLE;
    } else if (ghz >= 2.2f) {
        level = DeviceLevel::MIDDLE;
    }
    curDeviceLevel_.store(static_cast<std::int32_t>(level));
}

void DeviceInfoAndroid::InitAndoridJava() {
    try {
        // The class is in place before the thread starts, as the loop reads it without a lock. If
        // loading fails, neither the thread nor the refresh query follows.
        androidJavaClass_.emplace(kClassName);
        StartLogicThread();
        InitSupporedRefresh();
    } catch (const std::exception& e) {
        LogError("Init", e);
    }
    std::lock_guard lock(mutex_);
    // A failed or empty query leaves the list empty, and a failed class load does not fill it;
    // both end in this default.
    if (supports_.empty())
        supports_ = {60, 30};
}

void DeviceInfoAndroid::StartLogicThread() {
    // A second start is refused: assigning to a std::thread that is still joinable would end the
    // process.
    if (!androidJavaClass_ || thread_.joinable())
        return;
    {
        std::lock_guard lock(waitMutex_);
        isStartThread_.store(true);
    }
    thread_ = std::thread([this] { SamplingLoop(); });
}

void DeviceInfoAndroid::InitSupporedRefresh() {
    std::vector<std::int32_t> rates;
    try {
        rates = Class().CallStatic<std::vector<std::int32_t>>("getSupportedRefreshRates",
                                                              CurrentActivity());
    } catch (const std::exception& e) {
        LogError("InitSupporedRefresh", e);
    }
    std::lock_guard lock(mutex_);
    supports_ = std::move(rates);
}

void DeviceInfoAndroid::SamplingLoop() {
    // JNI calls need a thread attached to the VM, so the attachment spans the whole loop.
    platform::android::ScopedThreadAttach attach;
    while (isStartThread_.load()) {
        const auto start = std::chrono::steady_clock::now();
        if (androidJavaClass_) {
            // A failing step skips the rest of this cycle and leaves the earlier figures; catching
            // it here keeps the thread running.
            try {
                GetPSS();
                GetTemperature();
                GetCpuRate();
                GetHeap();
            } catch (const std::exception& e) {
                LogError("sampling", e);
            }
        }
        cycles_.fetch_add(1);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // The period runs from start to start: at 1000 ms a cycle of 300 waits 700, and one of
        // 1200 is followed at once by the next.
        const std::int64_t wait = static_cast<std::int64_t>(UpdateTime_.load()) - elapsed;
        if (wait >= 1) {
            std::unique_lock lock(waitMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(wait),
                           [this] { return !isStartThread_.load(); });
        }
    }
}

void DeviceInfoAndroid::StopSampling() {
    {
        // The flag changes under the wait mutex so that a stop cannot fall between the loop's
        // check and its sleep; otherwise the notice could be lost and the join would last the full
        // wait.
        std::lock_guard lock(waitMutex_);
        isStartThread_.store(false);
    }
    wake_.notify_all();
    // The loop's own thread cannot join itself, so in that case only the flag is set.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool DeviceInfoAndroid::IsSampling() const {
    return thread_.joinable();
}

void DeviceInfoAndroid::GetPSS() {
    if (!getPss_.load()) {
        pssMemory_.store(0);
        pss5minMemory_.store(0);
        graphicsMemory_.store(0);
        return;
    }
    const std::int64_t pss = Class().CallStatic<std::int64_t>("getTotalPss") / 1024;
    pssMemory_.store(pss);
    if (timer_ <= 0) {
        const std::int64_t p5 = Class().CallStatic<std::int64_t>("getTotalPss5min") / 1024;
        // With p5 at 1000 and pss at 800 the graphics figure is 200, and the two parts add up to
        // 1000 again. A p5 that is not above pss, or was already used, leaves the previous figure
        // in place.
        if (p5 > pss && p5 != pss5minMemory_.load()) {
            pss5minMemory_.store(p5);
            graphicsMemory_.store(p5 - pss);
        }
    }
}

void DeviceInfoAndroid::GetTemperature() {
    if (!getTemprature_.load()) {
        batteryTemperature_.store(0);
        cpuTemperature_.store(0);
        return;
    }
    batteryTemperature_.store(Class().CallStatic<std::int32_t>("GetBatteryTemperature"));
    cpuTemperature_.store(Class().CallStatic<std::int32_t>("GetCpuTemperature"));
}

void DeviceInfoAndroid::GetCpuRate() {
    if (!getCpuRate_.load()) {
        appCpuRate_.store(0);
        return;
    }
    const float rate = Class().CallStatic<float>("getCpuRate");
    // A zero or negative reading keeps the last rate instead of overwriting it.
    if (rate > 0)
        appCpuRate_.store(rate);
}

void DeviceInfoAndroid::GetHeap() {
    if (!getHeap_.load()) {
        javaHeap_.store(0);
        nativeHeap_.store(0);
        return;
    }
    // Stored in KB; the getters convert to MB.
    javaHeap_.store(Class().CallStatic<std::int64_t>("getJavaHeap"));
    nativeHeap_.store(Class().CallStatic<std::int64_t>("getNativeHeap"));
}

void DeviceInfoAndroid::Clear() {
    // The loop ends first, so no cycle writes after the zeros.
    StopSampling();
    batteryTemperature_.store(0);
    cpuTemperature_.store(0);
    pssMemory_.store(0);
    appCpuRate_.store(0);
    pss5minMemory_.store(0);
    graphicsMemory_.store(0);
    javaHeap_.store(0);
    nativeHeap_.store(0);
}

// The flags act from the next cycle on, where a switched-off group writes zeros. With thread
// false, sampling ends and the figures are zeroed; true starts nothing.
void DeviceInfoAndroid::CloseFunc(bool thread, bool getPSS, bool getTemprature, bool getCpuRate,
                                  bool getHeap) {
    getPss_.store(getPSS);
    getTemprature_.store(getTemprature);
    getCpuRate_.store(getCpuRate);
    getHeap_.store(getHeap);
    if (!thread)
        Clear();
}

// --- Answers

std::int32_t DeviceInfoAndroid::CalculateTotalMemory(std::int64_t totalMemory) {
    if (totalMemory == -1)
        return -1;
    // The integer division drops the remainder before one block is added: 5600 gives 5 * 1024 +
    // 1024 = 6144.
    return static_cast<std::int32_t>(totalMemory / 1000 * 1024 + 1024);
}

std::int32_t DeviceInfoAndroid::GetDeviceTotalMemory() {
    try {
        std::int64_t m = 0;
        if (androidJavaClass_) {
            m = Class().CallStatic<std::int64_t>("getTotalMemory_meminfo") / 1048576;
        } else {
            m = platform::Player::Current().Facts().systemMemorySizeMB;
        }
        return CalculateTotalMemory(m);
    } catch (const std::exception& e) {
        LogError("GetDeviceTotalMemory", e);
        return -1;
    }
}

std::int32_t DeviceInfoAndroid::GetGraphicsMemory() {
    return static_cast<std::int32_t>(graphicsMemory_.load());
}

std::int32_t DeviceInfoAndroid::GetTotalAllocatedMemory(bool isSync) {
    try {
        if (!androidJavaClass_) {
            return static_cast<std::int32_t>(
                platform::EngineProfiler::TotalAllocatedMemoryLong() / 1048576);
        }
        // A synchronous request makes a Java call on the caller's thread and refreshes the stored
        // pss too; the graphics part still comes from the sampling thread.
        if (isSync) {
            const std::int64_t pss = Class().CallStatic<std::int64_t>("getTotalPss") / 1024;
            pssMemory_.store(pss);
            return static_cast<std::int32_t>(pss + graphicsMemory_.load());
        }
        return static_cast<std::int32_t>(pssMemory_.load() + graphicsMemory_.load());
    } catch (const std::exception& e) {
        LogError("GetTotalAllocatedMemory", e);
        return -1;
    }
}

std::string DeviceInfoAndroid::GetDeviceProcessorModel() {
    return platform::Player::Current().Facts().processorType;
}

std::int32_t DeviceInfoAndroid::GetCPUMaxFreqKHz() {
    try {
        return Class().CallStatic<std::int32_t>("getCPUMaxFreqKHz");
    } catch (const std::exception& e) {
        LogError("GetCPUMaxFreqKHz", e);
        return 0;
    }
}

std::string DeviceInfoAndroid::GetAppVersionCode() {
    {
        // The lock is not held over the Java calls, so two first callers may both build the text
        // and the later one is kept.
        std::lock_guard lock(mutex_);
        if (!appVersionCode_.empty())
            return appVersionCode_;
    }
    std::string code = "无";
    try {
        // Called for its exception alone: without the helper class the lookup goes straight to the
        // placeholder.
        Class();
        const AndroidObject activity = CurrentActivity();
        const auto packageManager = activity.Call<AndroidObject>("getPackageManager");
        const auto packageName = activity.Call<std::string>("getPackageName");
        const auto info = packageManager.Call<AndroidObject>("getPackageInfo", packageName, 0);
        code = std::to_string(info.Get<std::int32_t>("versionCode"));
    } catch (const std::exception& e) {
        LogError("GetAppVersionCode", e);
    }
    std::string text = platform::Player::Current().Facts().appVersion + "(" + code + ")";
    std::lock_guard lock(mutex_);
    // A text such as 1.2.0(35) is kept for later calls, and so is one with the placeholder after a
    // failure.
    appVersionCode_ = text;
    return text;
}

std::string DeviceInfoAndroid::GetCurrentNetType() {
    try {
        switch (Class().CallStatic<std::int32_t>("getCurrentNetType")) {
            case 1:
                return "WiFi";
            case 2:
                return "2G";
            case 3:
                return "3G";
            case 4:
                return "4G";
            case 5:
                return "5G";
            default:
                return {};
        }
    } catch (const std::exception& e) {
        LogError("GetCurrentNetType", e);
        return {};
    }
}

std::string DeviceInfoAndroid::GetOperatorName() {
    std::string name;
    try {
        name = Class().CallStatic<std::string>("getOperatorName");
    } catch (const std::exception& e) {
        LogError("GetOperatorName", e);
    }
    return name.empty() ? "无" : name;
}

std::string DeviceInfoAndroid::GetDeviceName() {
    try {
        return Class().CallStatic<std::string>("getModel");
    } catch (const std::exception& e) {
        LogError("GetDeviceName", e);
        return platform::Player::Current().Facts().deviceName;
    }
}

std::int64_t DeviceInfoAndroid::GetTotalStorageSpace() {
    try {
        // Both parts must succeed: a failure of either, or an overflowing sum, gives 0 and not a
        // partial figure.
        return CheckedSum(Class().CallStatic<std::int64_t>("getSDCardStorage"),
                          Class().CallStatic<std::int64_t>("getSystemStorage"));
    } catch (const std::exception& e) {
        LogError("GetTotalStorageSpace", e);
        return 0;
    }
}

std::int64_t DeviceInfoAndroid::GetFreeStorageSpace() {
    try {
        return CheckedSum(Class().CallStatic<std::int64_t>("getSDCardStorage_avail"),
                          Class().CallStatic<std::int64_t>("getSystemStorage_avail"));
    } catch (const std::exception& e) {
        LogError("GetFreeStorageSpace", e);
        return 0;
    }
}

std::vector<std::int32_t> DeviceInfoAndroid::GetSupportedRefresh() {
    std::lock_guard lock(mutex_);
    return supports_;
}

std::int32_t DeviceInfoAndroid::GetCurrentRefreshRate() {
    try {
        // Asked live on each call, unlike the supported rates, which are read in Init.
        return Class().CallStatic<std::int32_t>("getCurrentRefreshRate", CurrentActivity());
    } catch (const std::exception& e) {
        LogError("GetCurrentRefreshRate", e);
        return 0;
    }
}

std::string DeviceInfoAndroid::GetDeviceSoC() {
    try {
        return Class().CallStatic<std::string>("getSoC");
    } catch (const std::exception& e) {
        LogError("GetDeviceSoC", e);
        return {};
    }
}

// Reads the stored figure without a Java call; 1536 KB becomes 1 MB.
std::int32_t DeviceInfoAndroid::GetJavaHeap() {
    return HeapMB(javaHeap_.load());
}

std::int32_t DeviceInfoAndroid::GetNativeHeap() {
    return HeapMB(nativeHeap_.load());
}

std::int64_t DeviceInfoAndroid::GetMemoryInfoThrottleTime() {
    try {
        return Class().CallStatic<std::int64_t>("getMemoryInfoThrottleTime");
    } catch (const std::exception& e) {
        LogError("GetMemoryInfoThrottleTime", e);
        return -1;
    }
}

}  // namespace Quorvel::Perf
