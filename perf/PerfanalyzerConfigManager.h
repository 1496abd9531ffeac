#pragma once
// The remote feature switches: asks the report server which parts of the
// analyzer may run on this device (model, memory, processor, chip) and
// receives the switch ids to close (or an order to stay off), the device
// level the server assigns, a high-frame-rate status and the server's
// clock; keeps the table of 31 switches (all open until the reply closes
// some) and then calls its start callback, or its quit callback when the
// request fails or the server orders the analyzer off. Main thread (see
// SwitchManager.h for the worker).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "perf/SwitchManager.h"

namespace Quorvel::Perf {

class PerfanalyzerConfigManager final : public detail::SwitchManager {
public:
    // Switch ids.
    static constexpr std::int32_t PerfAnalyzerSerialize = 1, PerfAnalyzerFrame = 2,
                                  PerfAnalyzerSaveReport = 3, IsOpenThread = 4, PerfAnalyzerCPU = 5,
                                  PerfAnalyzerGCFrame = 6, PerfAnalyzerMemory = 7,
                                  PerfAnalyzerKeyEventMessage = 8, PerfAnalyzerCustomFrame = 9,
                                  PerfAnalyzerBatteryLevel = 10, PerfAnalyzerGFX = 11,
                                  PerfAnalyzerModel = 12, PerfAnalyzerReportSign = 13,
                                  PerfAnalyzerLog = 14, PerfAnalyzerCrash = 15,
                                  PerfAnalyzerGUI = 16, PerfAnalyzerResourceCategory = 17,
                                  PerfAnalyzerCustomLabel = 18, PerfAnalyzerCustomAreaTag = 19,
                                  PerfAnalyzerPerfDog = 20, PerfAnalyzerNetwork = 21,
                                  PerfAnalyzerPacketLossRate = 22,
                                  PerfanalyzerPersistentDataSync = 23, PerfAnalyzerScreenShot = 24,
                                  PerfAnalyzerPostJsonAPI = 25,
                                  PerfAnalyzerStartJavaClassThread = 26,
                                  PerfAnalyzerStartGetPSS = 27,
                                  PerfAnalyzerStartGetTemperature = 28,
                                  PerfAnalyzerStartGetCpuRate = 29, PerfAnalyzerStartGetHeap = 30,
                                  PerfAnalyzerMemoryInterval = 31;

    // The 31 rows in table order, all open.
    static std::vector<FuncData> DefaultTable();

    // Starts the request.
    static std::shared_ptr<PerfanalyzerConfigManager> Create(std::function<void()> onStartFeature,
                                                             std::function<void()> onQuit);
    ~PerfanalyzerConfigManager() override;

    // false without a manager.
    static bool OnCheckOpen(std::string_view sign);
    static bool OnCheckOpen(std::int32_t id);
    static std::int32_t OnCheckValueInt(std::int32_t id);
    static bool IsInit();

private:
    using SwitchManager::SwitchManager;
    std::string WorkerUrl() const override;
    std::string WebUrl() const override;
    std::vector<FuncData> Rows() const override { return DefaultTable(); }
    std::function<bool(const std::string&, Shared&, std::int64_t, platform::EngineLog&)> Applier()
        const override;
    void Forget() override;

    std::string deviceModel;
    std::string deviceSoc;
    std::int32_t systemMemorySize = 0;
    std::int32_t processorFrequency = 0;
    std::int32_t processorCount = 0;
};

}  // namespace Quorvel::Perf
