#pragma once
// The remote feature switches: asks the report server which parts of the
// analyzer may run on this device (model, memory, processor, chip), keeps
// the table of 31 switches (all open until the reply closes some) and then
// calls exactly one of its two callbacks: start, or quit when the request
// fails or the server orders the analyzer off.
//
// Threads: made, polled, queried and cleared on the main thread. The
// request runs on an analyzer worker (the web player: an engine web request
// polled per frame). The worker writes only into state shared with the
// manager (getFeatureInfo, then upLoadState with release order; the main
// thread reads upLoadState with acquire order first), so a worker that
// finishes after Clear or a new manager touches nothing freed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "perf/UpdateRegister.h"

namespace platform {
class EngineLog;
class WebRequest;
}

namespace Quorvel::Perf {

class PerfanalyzerConfigManager : public std::enable_shared_from_this<PerfanalyzerConfigManager> {
public:
    struct FuncData {
        std::int32_t id = 0;
        std::string sign;
        std::string value;  // "1" open, "0" closed
    };
    enum class UrlState : std::int32_t { Wait = 0, GettIng = 1, Success = 2, Error = 3 };

    // Switch ids.
    static constexpr std::int32_t PerfAnalyzerSerialize = 1, PerfAnalyzerFrame = 2,
                                  PerfAnalyzerSaveReport = 3, IsOpenThread = 4,
                                  PerfAnalyzerCPU = 5, PerfAnalyzerGCFrame = 6,
                                  PerfAnalyzerMemory = 7, PerfAnalyzerKeyEventMessage = 8,
                                  PerfAnalyzerCustomFrame = 9, PerfAnalyzerBatteryLevel = 10,
                                  PerfAnalyzerGFX = 11, PerfAnalyzerModel = 12,
                                  PerfAnalyzerReportSign = 13, PerfAnalyzerLog = 14,
                                  PerfAnalyzerCrash = 15, PerfAnalyzerGUI = 16,
                                  PerfAnalyzerResourceCategory = 17, PerfAnalyzerCustomLabel = 18,
                                  PerfAnalyzerCustomAreaTag = 19, PerfAnalyzerPerfDog = 20,
                                  PerfAnalyzerNetwork = 21, PerfAnalyzerPacketLossRate = 22,
                                  PerfanalyzerPersistentDataSync = 23, PerfAnalyzerScreenShot = 24,
                                  PerfAnalyzerPostJsonAPI = 25,
                                  PerfAnalyzerStartJavaClassThread = 26,
                                  PerfAnalyzerStartGetPSS = 27, PerfAnalyzerStartGetTemperature = 28,
                                  PerfAnalyzerStartGetCpuRate = 29, PerfAnalyzerStartGetHeap = 30,
                                  PerfAnalyzerMemoryInterval = 31;

    // The 31 rows in table order, all open.
    static std::vector<FuncData> DefaultTable();

    // Starts the request (see the file comment). The manager must be owned
    // by a shared_ptr: use Create.
    static std::shared_ptr<PerfanalyzerConfigManager> Create(std::function<void()> onStartFeature,
                                                             std::function<void()> onQuit);
    ~PerfanalyzerConfigManager();

    // false without a manager; true for a name or id without a row.
    static bool OnCheckOpen(std::string_view sign);
    static bool OnCheckOpen(std::int32_t id);
    static std::int32_t OnCheckValueInt(std::int32_t id);
    static bool IsInit();

    void Clear();

    UrlState State() const;
    const std::vector<FuncData>& Table() const { return funcDatas; }

    // Tests: the worker's wait before the request and the request's
    // time-out (nullopt: 500 ms and 3000 ms).
    static void SetTimingForTest(std::optional<std::int64_t> delayMs,
                                 std::optional<std::int64_t> timeoutMs);

    struct Shared;  // state the worker writes

private:
    PerfanalyzerConfigManager(std::function<void()> onStartFeature, std::function<void()> onQuit);
    void Begin();
    void StartWorkerRequest();
    void StartWebRequest();
    void PollWebRequest();
    void OnUpdate(float delta);
    void CheckOpenFeature(const std::string& openFeature);
    bool CheckOpen(std::string_view sign) const;
    bool CheckOpen(std::int32_t id) const;

    std::vector<FuncData> funcDatas;
    std::function<void()> onStartFeature;
    std::function<void()> onQuit;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<platform::WebRequest> request;
    std::string requestUrl;
    std::string deviceModel;
    std::string deviceSoc;
    std::int32_t systemMemorySize = 0;
    std::int32_t processorFrequency = 0;
    std::int32_t processorCount = 0;
};

}  // namespace Quorvel::Perf
