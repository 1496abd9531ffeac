#include "perf/PerfanalyzerConfigManager.h"

#include "perf/PerfAnalyzerToken.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/SwitchRequest.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/engine/Player.h"
#include "platform/net/WebRequest.h"

namespace Quorvel::Perf {
namespace {

using UrlState = PerfanalyzerConfigManager::UrlState;

PerfanalyzerConfigManager* gManager = nullptr;  // main thread
std::optional<std::int64_t> gDelayMs;            // tests; main thread
std::optional<std::int64_t> gTimeoutMs;          // tests; main thread

constexpr const char* kCheckOp = "PerfanalyzerConfigManager.OnUpdate";

}  // namespace

std::vector<PerfanalyzerConfigManager::FuncData> PerfanalyzerConfigManager::DefaultTable() {
    static const char* const kNames[] = {
        "PerfAnalyzerSerialize", "PerfAnalyzerFrame", "PerfAnalyzerSaveReport", "IsOpenThread",
        "PerfAnalyzerCPU", "PerfAnalyzerGCFrame", "PerfAnalyzerMemory",
        "PerfAnalyzerKeyEventMessage", "PerfAnalyzerCustomFrame", "PerfAnalyzerBatteryLevel",
        "PerfAnalyzerGFX", "PerfAnalyzerModel", "PerfAnalyzerReportSign", "PerfAnalyzerLog",
        "PerfAnalyzerCrash", "PerfAnalyzerGUI", "PerfAnalyzerResourceCategory",
        "PerfAnalyzerCustomLabel", "PerfAnalyzerCustomAreaTag", "PerfAnalyzerPerfDog",
        "PerfAnalyzerNetwork", "PerfAnalyzerPacketLossRate", "PerfanalyzerPersistentDataSync",
        "PerfAnalyzerScreenShot", "PerfAnalyzerPostJsonAPI", "PerfAnalyzerStartJavaClassThread",
        "PerfAnalyzerStartGetPSS", "PerfAnalyzerStartGetTemperature", "PerfAnalyzerStartGetCpuRate",
        "PerfAnalyzerStartGetHeap", "PerfAnalyzerMemoryInterval"};
    std::vector<FuncData> table;
    table.reserve(std::size(kNames));
    std::int32_t id = 1;
    for (const char* name : kNames) table.push_back({id++, name, "1"});
    return table;
}

std::shared_ptr<PerfanalyzerConfigManager> PerfanalyzerConfigManager::Create(
    std::function<void()> onStartFeature, std::function<void()> onQuit) {
    std::shared_ptr<PerfanalyzerConfigManager> manager(
        new PerfanalyzerConfigManager(std::move(onStartFeature), std::move(onQuit)));
    manager->Begin();
    return manager;
}

PerfanalyzerConfigManager::PerfanalyzerConfigManager(std::function<void()> start,
                                                     std::function<void()> quit)
    : onStartFeature(std::move(start)),
      onQuit(std::move(quit)),
      shared(std::make_shared<Shared>()) {}

PerfanalyzerConfigManager::~PerfanalyzerConfigManager() {
    if (gManager == this)
        gManager = nullptr;
    shared->cancelled = true;
    shared->cancel.Cancel();
}

void PerfanalyzerConfigManager::Begin() {
    gManager = this;
    auto& facts = platform::Player::Current().Facts();
    deviceModel = facts.deviceModel;
    systemMemorySize = facts.systemMemorySizeMB;
    processorFrequency = facts.processorFrequencyMHz;
    processorCount = facts.processorCount;
    deviceSoc = DeviceInfoManager::GetDeviceSoC();
    std::weak_ptr<PerfanalyzerConfigManager> weak = weak_from_this();
    UpdateRegister::AddUpdate({this, kCheckOp, [weak](float delta) {
                                   if (auto self = weak.lock())
                                       self->OnUpdate(delta);
                               }});
    if (DeviceInfoManager::IsWebGL())
        StartWebRequest();
    else
        StartWorkerRequest();
}

void PerfanalyzerConfigManager::StartWorkerRequest() {
    using platform::EscapeDataString;
    requestUrl = PerfAnalyzerURI::GetFeatureOpenUrl() + "?" +
                 platform::Format(
                     "device={0}&memory_size={1}&processor_frequency={2}&processor_count={3}&device_soc={4}",
                     EscapeDataString(deviceModel), systemMemorySize, processorFrequency,
                     processorCount, EscapeDataString(deviceSoc));
    auto& player = platform::Player::Current();
    detail::WorkerRequest req;
    req.url = requestUrl;
    req.token = PerfAnalyzerToken::GetToken();
    req.delayMs = gDelayMs.value_or(500);
    req.timeoutMs = gTimeoutMs.value_or(3000);
    req.log = &player.Log();
    req.clock = &player.Clock();
    std::weak_ptr<Shared> weakShared = shared;
    auto* log = req.log;
    auto* clock = req.clock;
    req.apply = [weakShared, log, clock](const std::string& body) {
        auto s = weakShared.lock();
        if (!s)
            return false;
        return detail::SerializeConfig(body, *s, clock->UtcNowMs() / 1000, *log);
    };
    detail::StartWorkerRequest(shared, std::move(req));
}

void PerfanalyzerConfigManager::StartWebRequest() {
    using platform::EscapeDataString;
    requestUrl = PerfAnalyzerURI::GetFeatureOpenUrl() + "?" +
                 platform::Format("device={0}&memory_size={1}", EscapeDataString(deviceModel),
                                  systemMemorySize);
    request = detail::StartWebRequest(*shared, requestUrl, gTimeoutMs.value_or(3000));
}

void PerfanalyzerConfigManager::PollWebRequest() {
    auto& player = platform::Player::Current();
    detail::PollWebRequest(request, requestUrl, *shared, player.Log(), [&](const std::string& body) {
        return detail::SerializeConfig(body, *shared, player.Clock().UtcNowMs() / 1000, player.Log());
    });
}

void PerfanalyzerConfigManager::OnUpdate(float) {
    const auto keep = shared_from_this();  // a callback may clear and drop this manager
    PollWebRequest();
    const auto state = shared->upLoadState.load(std::memory_order_acquire);
    if (state == UrlState::Wait || state == UrlState::GettIng)
        return;
    UpdateRegister::RemoveUpdate({this, kCheckOp, {}});
    if (state == UrlState::Error) {
        if (auto quit = onQuit)
            quit();
        return;
    }
    funcDatas = DefaultTable();
    CheckOpenFeature(shared->getFeatureInfo);
}

void PerfanalyzerConfigManager::CheckOpenFeature(const std::string& openFeature) {
    platform::Player::Current().Log().Log("[Perfanalyzer] 关闭的功能列表【" + openFeature + "】");
    if (openFeature == "-1") {
        if (auto quit = onQuit)
            quit();
        return;
    }
    if (!openFeature.empty())
        detail::CloseListed(funcDatas, openFeature);
    if (auto start = onStartFeature)
        start();
}

bool PerfanalyzerConfigManager::CheckOpen(std::string_view sign) const {
    for (const auto& row : funcDatas) {
        if (row.sign == sign)
            return row.value == "1";
    }
    return true;
}

bool PerfanalyzerConfigManager::CheckOpen(std::int32_t id) const {
    for (const auto& row : funcDatas) {
        if (row.id == id)
            return row.value == "1";
    }
    return true;
}

bool PerfanalyzerConfigManager::OnCheckOpen(std::string_view sign) {
    return gManager ? gManager->CheckOpen(sign) : false;
}

bool PerfanalyzerConfigManager::OnCheckOpen(std::int32_t id) {
    return gManager ? gManager->CheckOpen(id) : false;
}

std::int32_t PerfanalyzerConfigManager::OnCheckValueInt(std::int32_t id) {
    if (!gManager)
        return 0;
    for (const auto& row : gManager->funcDatas) {
        if (row.id == id)
            return detail::ParseInt32(row.value).value_or(0);
    }
    return 0;
}

bool PerfanalyzerConfigManager::IsInit() {
    return gManager != nullptr;
}

PerfanalyzerConfigManager::UrlState PerfanalyzerConfigManager::State() const {
    return shared->upLoadState.load(std::memory_order_acquire);
}

void PerfanalyzerConfigManager::Clear() {
    if (gManager == this)
        gManager = nullptr;
    onStartFeature = nullptr;
    onQuit = nullptr;
    request.reset();
    UpdateRegister::RemoveUpdate({this, kCheckOp, {}});
    funcDatas.clear();
    shared->cancelled = true;
    shared->cancel.Cancel();
}

void PerfanalyzerConfigManager::SetTimingForTest(std::optional<std::int64_t> delayMs,
                                                 std::optional<std::int64_t> timeoutMs) {
    gDelayMs = delayMs;
    gTimeoutMs = timeoutMs;
}

}  // namespace Quorvel::Perf
