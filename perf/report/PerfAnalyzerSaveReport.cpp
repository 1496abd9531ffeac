#include "perf/report/PerfAnalyzerSaveReport.h"

#include <string>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/report/ByteBuffer.h"
#include "platform/engine/Facts.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"

namespace Quorvel::Perf {

namespace {

constexpr const char* kFocusOp = "PerfAnalyzerSaveReport.OnApplicationFocus";
constexpr std::size_t kGpuVersionChars = 14;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Join(const std::vector<std::int32_t>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

}  // namespace

std::atomic<bool> PerfAnalyzerSaveReport::isInit{false};
std::atomic<PerfAnalyzerSaveReport*> PerfAnalyzerSaveReport::instance{nullptr};

PerfAnalyzerSaveReport::PerfAnalyzerSaveReport() = default;
PerfAnalyzerSaveReport::~PerfAnalyzerSaveReport() = default;

void PerfAnalyzerSaveReport::OnInit() {
    buffer = std::make_unique<ByteBuffer>(ByteBuffer::Allocate(kMetaBufferCapacity));
    PerfAnalyzerHost::OnApplicationFocusCallBack().Add(this, kFocusOp, [this](float) {
        std::lock_guard lock(metaLock);
        isAppFocusFalse = true;
    });
    instance.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerSaveReport::OnClear() {
    isInit.store(false, std::memory_order_release);
    instance.store(nullptr, std::memory_order_release);
    PerfAnalyzerHost::OnApplicationFocusCallBack().Remove(this, kFocusOp);
    if (buffer) {
        buffer->Dispose();
        buffer.reset();
    }
}

void PerfAnalyzerSaveReport::OnStart() {
    CreateMetaData();
}

void PerfAnalyzerSaveReport::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    std::lock_guard lock(metaLock);
    isAutoSaveReport = true;
    isAppFocusFalse = false;
}

void PerfAnalyzerSaveReport::OnReStartEnd() {
    CreateMetaData();
}

void PerfAnalyzerSaveReport::OnSaveReport(bool isAuto) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->SaveReportImpl(isAuto);
}

void PerfAnalyzerSaveReport::OnGetMetaData(ByteBuffer& buffer) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->GetMetaData(buffer);
}

void PerfAnalyzerSaveReport::CreateMetaData() {
    groupIndex = static_cast<std::uint16_t>(groupIndex + 1);
    const auto& facts = platform::Player::Current().Facts();
    MetaData m;
    m.title = GetUrlTitle();
    m.getSecond = PerfAnalyzerTimeData::GetServerTime();
    m.groupId = PerfAnalyzer::GroupId();
    m.groupIndex = groupIndex;
    m.graphicsMemorySize = facts.graphicsMemorySizeMB;
    m.systemMemorySize = facts.systemMemorySizeMB;
    m.processorFrequency = facts.processorFrequencyMHz;
    m.processorCount = facts.processorCount;
    m.totalStorageSpace = DeviceInfoManager::GetTotalStorageSpace();
    m.freeStorageSpace = DeviceInfoManager::GetFreeStorageSpace();
    m.deviceModel = PerfAnalyzer::DeviceModel();
    m.device = DeviceOfModel(m.deviceModel);
    m.deviceLevel = DeviceInfoManager::GetDeviceLevelString();
    m.GameVersion = PerfAnalyzer::GameVersion();
    m.CurrentNetType = DeviceInfoManager::GetCurrentNetType();
    m.systemLanguage = facts.systemLanguage;
    m.processorType = facts.processorType;
    m.operatorName = DeviceInfoManager::GetOperatorName();
    m.platform = platform::ToString(facts.platform);
    m.deviceName = facts.deviceName;
    m.graphicsDeviceName = facts.graphicsDeviceName;
    m.graphicsDeviceVersion = facts.graphicsDeviceVersion;
    m.graphicsDeviceMaxVersion = RemoveGPUVersionData(m.graphicsDeviceVersion);
    m.operatingSystem = facts.operatingSystem;
    m.supportedRefresh = Join(DeviceInfoManager::GetSupportedRefresh());
    m.currentRefreshRate = DeviceInfoManager::GetCurrentRefreshRate();
    m.maxSupportedRefreshRate = DeviceInfoManager::GetMaxSupportedRefresh();
    m.targetFrameRate = platform::Player::Current().TargetFrameRate();
    m.deviceSoC = DeviceInfoManager::GetDeviceSoC();
    std::lock_guard lock(metaLock);
    metaData = std::move(m);
}

void PerfAnalyzerSaveReport::SetAutoSaveReport(bool value) {
    std::lock_guard lock(metaLock);
    isAutoSaveReport = value;
}

PerfAnalyzerSaveReport::MetaData PerfAnalyzerSaveReport::CurrentMetaData() const {
    std::lock_guard lock(metaLock);
    return metaData;
}

bool PerfAnalyzerSaveReport::IsAutoSaveReport() const {
    std::lock_guard lock(metaLock);
    return isAutoSaveReport;
}

bool PerfAnalyzerSaveReport::IsAppFocusFalse() const {
    std::lock_guard lock(metaLock);
    return isAppFocusFalse;
}

std::string PerfAnalyzerSaveReport::GetUrlTitle() {
    std::string text = PerfAnalyzer::DeviceModel();
    text += std::to_string(PerfAnalyzerTimeData::GetMillisecond());
    text += std::to_string(platform::Random::Range(0, 100000));
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string PerfAnalyzerSaveReport::RemoveGPUVersionData(std::string_view version) {
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t end = 0;
    for (std::size_t chars = 0; end < version.size() && chars < kGpuVersionChars; ++chars) {
        ++end;
        while (end < version.size() && (static_cast<unsigned char>(version[end]) & 0xC0u) == 0x80u)
            ++end;
    }
    std::string_view head = version.substr(0, end);
    while (!head.empty() && IsSpace(head.front())) head.remove_prefix(1);
    while (!head.empty() && IsSpace(head.back())) head.remove_suffix(1);
    return std::string(head);
}

std::string PerfAnalyzerSaveReport::DeviceOfModel(std::string_view model) {
    return std::string(model.substr(0, model.find(' ')));
}

std::vector<std::uint8_t> PerfAnalyzerSaveReport::ReportFileBytes(
    std::span<const std::uint8_t> meta, std::span<const std::uint8_t> body, ReportType type) {
    if (meta.empty() || body.empty())
        return {};
    ByteBuffer file =
        ByteBuffer::Allocate(static_cast<std::int32_t>(4 + body.size() + 3 + 1 + meta.size()));
    file.Write(static_cast<std::int32_t>(body.size()));
    file.Write(body);
    file.Write(std::string_view("v"));
    file.Write(static_cast<std::uint8_t>(type));
    file.Write(meta);
    const auto raw = file.RawBuffer();
    return {raw.begin(), raw.begin() + file.WriteIndex()};
}

const char* PerfAnalyzerSaveReport::ToString(ReportType type) {
    return type == ReportType::AppKill ? "AppKill" : "Normal";
}

void RegisterSaveReportFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerSaveReport",
                                  [] { return std::make_shared<PerfAnalyzerSaveReport>(); });
}

}  // namespace Quorvel::Perf
