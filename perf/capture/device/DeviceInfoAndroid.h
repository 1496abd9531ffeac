#pragma once
// The Android device layer: readings of the Android-side class
// "com.perfAnalyzer.DeviceInfo", sampled on a thread of its own every
// UpdateTime ms (PSS, temperatures, CPU rate, heaps, each switched by
// CloseFunc; all off until then, so the loop stores zeros), and one-off
// answers asked of the class when called (model, SoC, storage, refresh
// rates, version code). Every Android-side call is guarded: an error is
// logged as an error line and the operation's fallback answered.
//
// Threads: Init, Clear, CloseFunc and the one-off getters run on the main
// thread; the sampling thread writes the reading fields, which any thread
// reads (each an atomic, stored and loaded whole; a reader may see values
// of different cycles). Clear wakes and joins the sampling thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "perf/capture/device/DeviceInfo.h"
#include "perf/capture/device/DeviceLevel.h"
#include "platform/android/AndroidObject.h"

namespace platform {
class EngineLog;
}

namespace Quorvel::Perf {

class DeviceInfoAndroid final : public DeviceInfo {
public:
    static constexpr const char* kClassName = "com.perfAnalyzer.DeviceInfo";

    // Main thread (takes the current Player's log for its error lines).
    DeviceInfoAndroid();
    ~DeviceInfoAndroid() override;  // ends the sampling thread as Clear does
    DeviceInfoAndroid(const DeviceInfoAndroid&) = delete;
    DeviceInfoAndroid& operator=(const DeviceInfoAndroid&) = delete;

    // Own level, class loaded, sampling thread started, refresh list.
    void Init() override;
    // Readings 0 and the sampling loop ended (woken and joined).
    void Clear() override;
    // "getTotalMemory_meminfo" in MB (without the class: the engine's
    // system memory size), then (m / 1000) x 1024 + 1024.
    std::int32_t GetDeviceTotalMemory() override;
    std::int32_t GetDeviceAvailMemory() override { return -1; }
    std::int32_t GetGraphicsMemory() override;
    // isSync: PSS read now (and stored) plus graphics; else the last cycle's.
    // Without the class: the engine's total allocated memory in MB.
    std::int32_t GetTotalAllocatedMemory(bool isSync) override;
    std::string GetDeviceProcessorModel() override;
    std::int32_t GetDeviceLevel() override { return curDeviceLevel_.load(); }
    std::int32_t GetCPUMaxFreqKHz() override;
    float GetAppCpuUsage() override { return appCpuRate_.load(); }
    float GetTotalCpuUsage() override { return -1; }
    // "{app version}({versionCode})", computed once ("无" for a code that
    // could not be read).
    std::string GetAppVersionCode() override;
    std::int32_t GetBatteryTemperature() override { return batteryTemperature_.load(); }
    // 1 "WiFi", 2..5 "2G".."5G", anything else "".
    std::string GetCurrentNetType() override;
    // "" becomes "无".
    std::string GetOperatorName() override;
    std::int32_t GetCpuTemperature() override { return cpuTemperature_.load(); }
    std::string GetDeviceName() override;
    std::string GetCrashInfo() override { return {}; }
    // SD card + system storage, bytes (64-bit sums).
    std::int64_t GetTotalStorageSpace() override;
    std::int64_t GetFreeStorageSpace() override;
    std::vector<std::int32_t> GetSupportedRefresh() override;
    std::int32_t GetCurrentRefreshRate() override;
    // The period from the sampling loop's next wait on.
    void SetUpdateCallStaticTime(std::int32_t timeMs) override { UpdateTime_.store(timeMs); }
    std::string GetDeviceSoC() override;
    // floor(KB / 1024) in single precision: -1 before the first reading,
    // 0 while the heap reading is off.
    std::int32_t GetJavaHeap() override;
    std::int32_t GetNativeHeap() override;
    std::int32_t GetWebTotalMemor() override { return -1; }
    std::int32_t GetWebDynamicMemory() override { return -1; }

    // Stores the four reading switches; thread false does what Clear does.
    void CloseFunc(bool thread, bool getPSS, bool getTemprature, bool getCpuRate, bool getHeap);
    // "getMemoryInfoThrottleTime"; -1 (logged) without the class or on error.
    std::int64_t GetMemoryInfoThrottleTime();

    // (m / 1000) x 1024 + 1024 for m MB; -1 stays -1.
    static std::int32_t CalculateTotalMemory(std::int64_t totalMemory);

    // For tests and the demo: whether the class loaded and the thread runs.
    bool HasAndroidClass() const { return androidJavaClass_.has_value(); }
    bool IsSampling() const;
    std::int32_t UpdateTime() const { return UpdateTime_.load(); }
    std::int64_t PssMemory() const { return pssMemory_.load(); }
    std::int64_t Pss5minMemory() const { return pss5minMemory_.load(); }
    std::int64_t GraphicsMemory() const { return graphicsMemory_.load(); }
    // Sampling cycles whose reads are done.
    std::int64_t CycleCount() const { return cycles_.load(); }

private:
    void SetDefaultDeviceLevel();
    void InitAndoridJava();
    void StartLogicThread();
    void InitSupporedRefresh();
    void SamplingLoop();  // sampling thread
    void StopSampling();  // main thread: wakes and joins the loop
    void GetPSS();        // sampling thread (these four)
    void GetTemperature();
    void GetCpuRate();
    void GetHeap();
    // The class handle; throws when loading it failed.
    const platform::android::AndroidClass& Class() const;
    platform::android::AndroidObject CurrentActivity() const;
    void LogError(std::string_view operation, const std::exception& e) const;

    // Set in Init on the main thread before the sampling thread starts;
    // read-only afterwards.
    std::optional<platform::android::AndroidClass> androidJavaClass_;
    std::atomic<std::int32_t> curDeviceLevel_{static_cast<std::int32_t>(DeviceLevel::MIDDLE)};
    std::atomic<std::int32_t> UpdateTime_{1000};  // ms; main thread writes
    std::atomic<std::int32_t> batteryTemperature_{0};
    std::atomic<std::int32_t> cpuTemperature_{0};
    std::atomic<std::int64_t> pssMemory_{0};  // MB
    std::atomic<float> appCpuRate_{0};
    std::atomic<bool> isStartThread_{false};  // main thread writes (under waitMutex_)
    std::atomic<std::int64_t> pss5minMemory_{-1};  // MB
    std::atomic<std::int64_t> graphicsMemory_{-1};  // MB
    std::atomic<std::int64_t> javaHeap_{-1};        // KB
    std::atomic<std::int64_t> nativeHeap_{-1};      // KB
    std::atomic<bool> getPss_{false};
    std::atomic<bool> getTemprature_{false};
    std::atomic<bool> getCpuRate_{false};
    std::atomic<bool> getHeap_{false};
    int timer_ = 0;  // sampling thread; nothing raises it
    std::atomic<std::int64_t> cycles_{0};  // sampling thread writes

    mutable std::mutex mutex_;  // guards the two fields below; any thread
    std::string appVersionCode_;
    std::vector<std::int32_t> supports_;

    platform::EngineLog* log_;  // the Player's; outlives the layer (the manager
                                // is cleared at the Player's shutdown)
    std::mutex waitMutex_;      // with wake_: the loop's wait; isStartThread_ changes under it
    std::condition_variable wake_;
    std::thread thread_;  // main thread starts and joins it
};

}  // namespace Quorvel::Perf
