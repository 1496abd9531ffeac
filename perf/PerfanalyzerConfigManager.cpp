/*
 * Describes the device to the report server in the query of one switch request and answers static
 * queries from the table that the base class keeps. Create publishes the new manager in gManager,
 * copies the device facts into it and then calls Begin, which builds the URL from them. The static
 * queries forward to the manager in gManager, and Forget withdraws it from there.
 */
#include "perf/PerfanalyzerConfigManager.h"

#include "perf/PerfAnalyzerURI.h"
#include "perf/SwitchRequest.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {
namespace {

// Not an owner: the shared_ptr returned by Create keeps the manager alive, and Forget empties this
// pointer on Clear or destruction.
PerfanalyzerConfigManager* gManager = nullptr;  // main thread

}  // namespace

// Ids are given by position from 1, so the order of the names must match the id constants in the
// header: "PerfAnalyzerSerialize" gets 1 and "PerfAnalyzerMemoryInterval" gets 31. A name inserted
// in the middle would shift the ids after it. PerfanalyzerFuncManager drops the last row, so that
// place matters as well.
std::vector<PerfanalyzerConfigManager::FuncData> PerfanalyzerConfigManager::DefaultTable() {
    static const char* const kNames[] = {"PerfAnalyzerSerialize",
                                         "PerfAnalyzerFrame",
                                         "PerfAnalyzerSaveReport",
                                         "IsOpenThread",
                                         "PerfAnalyzerCPU",
                                         "PerfAnalyzerGCFrame",
                                         "PerfAnalyzerMemory",
                                         "PerfAnalyzerKeyEventMessage",
                                         "PerfAnalyzerCustomFrame",
                                         "PerfAnalyzerBatteryLevel",
                                         "PerfAnalyzerGFX",
                                         "PerfAnalyzerModel",
                                         "PerfAnalyzerReportSign",
                                         "PerfAnalyzerLog",
                                         "PerfAnalyzerCrash",
                                         "PerfAnalyzerGUI",
                                         "PerfAnalyzerResourceCategory",
                                         "PerfAnalyzerCustomLabel",
                                         "PerfAnalyzerCustomAreaTag",
                                         "PerfAnalyzerPerfDog",
                                         "PerfAnalyzerNetwork",
                                         "PerfAnalyzerPacketLossRate",
                                         "PerfanalyzerPersistentDataSync",
                                         "PerfAnalyzerScreenShot",
                                         "PerfAnalyzerPostJsonAPI",
                                         "PerfAnalyzerStartJavaClassThread",
                                         "PerfAnalyzerStartGetPSS",
                                         "PerfAnalyzerStartGetTemperature",
                                         "PerfAnalyzerStartGetCpuRate",
                                         "PerfAnalyzerStartGetHeap",
                                         "PerfAnalyzerMemoryInterval"};
    std::vector<FuncData> table;
    table.reserve(std::size(kNames));
    std::int32_t id = 1;
    for (const char* name : kNames) table.push_back({id++, name, "1"});
    return table;
}

std::shared_ptr<PerfanalyzerConfigManager> PerfanalyzerConfigManager::Create(
    std::function<void()> onStartFeature, std::function<void()> onQuit) {
    // The inherited constructor is protected, which puts it out of reach of std::make_shared. The
    // shared_ptr must own the manager before Begin runs, because Begin takes a weak pointer to it.
    std::shared_ptr<PerfanalyzerConfigManager> manager(
        new PerfanalyzerConfigManager(std::move(onStartFeature), std::move(onQuit)));
    gManager = manager.get();
    auto& facts = platform::Player::Current().Facts();
    manager->deviceModel = facts.deviceModel;
    manager->systemMemorySize = facts.systemMemorySizeMB;
    manager->processorFrequency = facts.processorFrequencyMHz;
    manager->processorCount = facts.processorCount;
    manager->deviceSoc = DeviceInfoManager::GetDeviceSoC();
    // Comes last because Begin builds the request URL at once from the fields set above.
    manager->Begin(DeviceInfoManager::IsWebGL());
    return manager;
}

PerfanalyzerConfigManager::~PerfanalyzerConfigManager() {
    // Covers a manager dropped without Clear, so gManager does not dangle. The base destructor
    // could not do this: by then the derived part is gone and the virtual call would not reach
    // this class.
    Forget();
}

void PerfanalyzerConfigManager::Forget() {
    // When a newer manager has taken the pointer, the end of the older one must leave it alone.
    if (gManager == this)
        gManager = nullptr;
}

// The values percent-encoded: a model or chip name with "&", "=", "#" or a
// space arrives unchanged.
std::string PerfanalyzerConfigManager::WorkerUrl() const {
    using platform::EscapeDataString;
    return PerfAnalyzerURI::GetFeatureOpenUrl() + "?" +
           platform::Format(
               "device={0}&memory_size={1}&processor_frequency={2}&processor_count={3}&device_soc={"
               "4}",
               EscapeDataString(deviceModel), systemMemorySize, processorFrequency, processorCount,
               EscapeDataString(deviceSoc));
}

std::string PerfanalyzerConfigManager::WebUrl() const {
    // The processor and chip fields are filled in on the web player too, but they are not sent
    // from there.
    return PerfAnalyzerURI::GetFeatureOpenUrl() + "?" +
           platform::Format("device={0}&memory_size={1}", platform::EscapeDataString(deviceModel),
                            systemMemorySize);
}

std::function<bool(const std::string&, detail::SwitchManager::Shared&, std::int64_t,
                   platform::EngineLog&)>
PerfanalyzerConfigManager::Applier() const {
    // A plain function with no link to this manager, so a worker can still call it after the
    // manager has gone.
    return &detail::SerializeConfig;
}

bool PerfanalyzerConfigManager::OnCheckOpen(std::string_view sign) {
    // No manager means closed, whereas an existing manager reports a row it lacks as open, and so
    // reports open while its request is still pending.
    return gManager ? gManager->CheckOpen(sign) : false;
}

bool PerfanalyzerConfigManager::OnCheckOpen(std::int32_t id) {
    return gManager ? gManager->CheckOpen(id) : false;
}

std::int32_t PerfanalyzerConfigManager::OnCheckValueInt(std::int32_t id) {
    // CheckValueInt also gives 0 for an unknown id, so the caller cannot tell the two cases apart.
    return gManager ? gManager->CheckValueInt(id) : 0;
}

bool PerfanalyzerConfigManager::IsInit() {
    // True as soon as Create has published the manager, before the server has answered.
    return gManager != nullptr;
}

}  // namespace Quorvel::Perf
