/*
 * Saves a report period and passes it to the upload. A save request is checked against the frame
 * limits, the frame data is serialized, a meta header is written into a reusable buffer, and both
 * are framed into one file image that goes to the queue in memory and on disk; every update then
 * drives the uploader. Saving ends by restarting the analyzer, which builds fresh meta data for
 * the next period. Meta data and its flags are guarded by metaLock, while the static entries reach
 * the running feature through atomics.
 */
#include "perf/report/PerfAnalyzerSaveReport.h"

#include <string>

#include <algorithm>
#include <exception>

#include "perf/MessageDebugConsole.h"
#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerAgent.h"
#include "perf/PerfAnalyzerHost.h"
#include "perf/PerfAnalyzerProtoData.h"
#include "perf/PerfAnalyzerTimeData.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/capture/PerfAnalyzerBatteryLevel.h"
#include "perf/capture/PerfAnalyzerKeyEventMessage.h"
#include "perf/capture/device/DeviceInfoManager.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/live/PerfAnalyzerPerfDog.h"
#include "platform/base/FileStore.h"
#include "platform/base/Format.h"
#include "platform/engine/Facts.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"

namespace Quorvel::Perf {

namespace {

constexpr const char* kFocusOp = "PerfAnalyzerSaveReport.OnApplicationFocus";
constexpr const char* kQuitOp = "PerfAnalyzerSaveReport.OnApplicationQuit";
constexpr const char* kSaveOp = "PerfAnalyzerSaveReport.SaveReport";
constexpr const char* kClearOp = "PerfAnalyzerSaveReport.ClearReport";
constexpr const char* kUidOp = "PerfAnalyzerSaveReport.CheckSaveUID";
constexpr const char* kVersionOp = "PerfAnalyzerSaveReport.GetProtoVersion";

platform::FileStore* gFileStore = nullptr;  // main thread (tests)

void Status(std::string line) {
    Message_DebugConsole::SaveReportState::Send(std::move(line));
}

platform::EngineLog& Log() {
    return platform::Player::Current().Log();
}
constexpr std::size_t kGpuVersionChars = 14;

// A plain comparison instead of std::isspace, which depends on the locale and is undefined for
// negative char values such as the bytes of a UTF-8 sequence.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Puts commas between values only: 60, 90 and 120 give "60,90,120", and an empty list gives an
// empty string.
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
std::atomic<bool> PerfAnalyzerSaveReport::isOnlyConsoleSaveReport{false};
std::atomic<std::int32_t> PerfAnalyzerSaveReport::limitMinFramePack{4};

PerfAnalyzerSaveReport::PerfAnalyzerSaveReport() = default;
PerfAnalyzerSaveReport::~PerfAnalyzerSaveReport() = default;

void PerfAnalyzerSaveReport::OnInit() {
    auto& log = Log();
    // The file store is chosen here once, so a store set through SetFileStoreForTest counts only
    // if it was set before OnInit.
    queue = std::make_unique<ReportQueue>(PerfAnalyzerURI::GetLocalUrl(),
                                          gFileStore ? *gFileStore : platform::FileStore::Local(),
                                          log);
    // The uploader is built on a reference to the queue, so the queue has to exist first and has
    // to be destroyed last; OnClear keeps that order.
    uploader = std::make_unique<ReportUploader>(*queue, log);
    buffer = std::make_unique<ByteBuffer>(ByteBuffer::Allocate(kMetaBufferCapacity));
    queue->GetReportList();
    ListenBus();
    // The flag is raised by every focus callback, whatever its argument, and stays up until
    // OnReStart lowers it, so it tells whether focus changed during the period.
    PerfAnalyzerHost::OnApplicationFocusCallBack().Add(this, kFocusOp, [this](float) {
        std::lock_guard lock(metaLock);
        isAppFocusFalse = true;
    });
    // The quit ends a running upload at once; the report stays queued.
    PerfAnalyzerHost::OnApplicationQuitCallBack().Add(this, kQuitOp, [this] {
        if (uploader)
            uploader->Stop();
    });
    // The pointer goes in before the flag because Running reads the flag first; in the other order
    // a caller could see the feature on and still get null.
    instance.store(this, std::memory_order_release);
    isInit.store(true, std::memory_order_release);
}

void PerfAnalyzerSaveReport::OnClear() {
    // Turned off before anything is torn down, so that new calls through Running get null instead
    // of a feature whose queue and buffer are going away.
    isInit.store(false, std::memory_order_release);
    instance.store(nullptr, std::memory_order_release);
    UnlistenBus();
    PerfAnalyzerHost::OnApplicationFocusCallBack().Remove(this, kFocusOp);
    PerfAnalyzerHost::OnApplicationQuitCallBack().Remove(this, kQuitOp);
    // Has to go before the queue, which it refers to.
    uploader.reset();  // stops a running request (at most 2 s)
    if (queue)
        queue->Clear();  // the files stay for the next start
    queue.reset();
    if (buffer) {
        buffer->Dispose();
        buffer.reset();
    }
}

void PerfAnalyzerSaveReport::ListenBus() {
    using C = Message_DebugConsole;
    MessageManager::AddListener(C::SaveReport::ID,
                                MakeHandler<C::SaveReport>(this, kSaveOp, [this](const auto&) {
                                    // A frame index of 0 means there is nothing to save yet, so
                                    // the request is dropped without a status line.
                                    if (PerfAnalyzer::FrameIndex() == 0)
                                        return;
                                    Status("SaveReportCallBack");
                                    // Calls SaveReport directly and so passes by the checks in
                                    // AutoSaveReport: the console can save even when automatic
                                    // saves are switched off.
                                    SaveReport(false);
                                }));
    MessageManager::AddListener(C::ClearReport::ID,
                                MakeHandler<C::ClearReport>(this, kClearOp, [](const auto&) {
                                    if (PerfAnalyzer::FrameIndex() == 0)
                                        return;
                                    Status("ClearReport");
                                    PerfAnalyzer::ALLReStart();
                                }));
    MessageManager::AddListener(C::CheckSaveUID::ID,
                                MakeHandler<C::CheckSaveUID>(this, kUidOp, [](const auto& m) {
                                    // Refreshed first, so that the callback receives the current
                                    // player id and not the one from an earlier update.
                                    PerfAnalyzer::UpdateLocalPlayerId();
                                    if (m.callBack)
                                        m.callBack(PerfAnalyzer::PlayerId());
                                }));
    MessageManager::AddListener(
        C::GetProtoVersion::ID, MakeHandler<C::GetProtoVersion>(this, kVersionOp, [](const auto& m) {
            if (m.callBack)
                m.callBack(PerfAnalyzerProtoData::ProtocolVersion);
        }));
}

void PerfAnalyzerSaveReport::UnlistenBus() {
    using C = Message_DebugConsole;
    MessageManager::RemoveListener(C::SaveReport::ID, {this, kSaveOp, {}});
    MessageManager::RemoveListener(C::ClearReport::ID, {this, kClearOp, {}});
    MessageManager::RemoveListener(C::CheckSaveUID::ID, {this, kUidOp, {}});
    MessageManager::RemoveListener(C::GetProtoVersion::ID, {this, kVersionOp, {}});
}

void PerfAnalyzerSaveReport::OnUpdate(bool) {
    UploadEvent();
}

void PerfAnalyzerSaveReport::UploadEvent() {
    if (uploader)
        uploader->UploadEvent();
}

// Flag and pointer are two separate loads, so the result can be null even just after the flag was
// seen set; callers have to test it.
PerfAnalyzerSaveReport* PerfAnalyzerSaveReport::Running() {
    return IsInit() ? instance.load(std::memory_order_acquire) : nullptr;
}

void PerfAnalyzerSaveReport::SetFileStoreForTest(platform::FileStore* files) {
    gFileStore = files;
}

void PerfAnalyzerSaveReport::EnabledOnlyConsoleSaveReport(bool isTrue) {
    isOnlyConsoleSaveReport = isTrue;
}

bool PerfAnalyzerSaveReport::IsOnlyConsoleSaveReport() {
    return isOnlyConsoleSaveReport;
}

void PerfAnalyzerSaveReport::SetLimitMinFramePack(std::int32_t value) {
    // Negative limits become 0, which leaves only the fixed minimum of 3 frames in SaveReport.
    // Limits of 1 to 3 have the same effect.
    limitMinFramePack = std::max(value, 0);
}

std::int32_t PerfAnalyzerSaveReport::LimitMinFramePack() {
    return limitMinFramePack;
}

// An automatic save respects the minimum frame limit and the switches in AutoSaveReport; a manual
// one skips both.
void PerfAnalyzerSaveReport::SaveReportImpl(bool isAuto) {
    if (isAuto)
        AutoSaveReport(true);
    else
        SaveReport(false);
}

void PerfAnalyzerSaveReport::AutoSaveReport(bool useLimitMinFrame) {
    // Skips the whole save, restart included, so the period simply goes on collecting.
    if (isOnlyConsoleSaveReport || PerfAnalyzerPerfDog::IsStartPerfDog())
        return;
    SaveReport(useLimitMinFrame);
}

void PerfAnalyzerSaveReport::SaveReport(bool useLimitMinFrame) {
    const std::uint16_t index = PerfAnalyzer::FrameIndex();
    Status(std::string("开始保存数据：") + (useLimitMinFrame ? "True" : "False") + " -- " +
           std::to_string(index));
    // Too short a period returns before the restart below, so its frames are kept and the next
    // save can include them.
    if (index < 3)
        return;
    // Applies to automatic saves only. With the default of 4, a period at frame index 3 is saved
    // on a manual request and refused on an automatic one.
    if (useLimitMinFrame && index < limitMinFramePack)
        return;
    // Records the mode of this save before the meta header is written; OnReStart sets it back to
    // true for the next period.
    SetAutoSaveReport(useLimitMinFrame);
    PerfAnalyzerAgent::SetLog(
        platform::Format("电量消耗:{0}", PerfAnalyzerBatteryLevel::OnGetUseBatteryLevel()));
    PerfAnalyzerKeyEventMessage::OnSetNowTimeLog("上传报告");
    // A standard exception from any of these steps is logged and ends here, so the restart after
    // the block still runs and a failed save does not leave the analyzer in the old period.
    try {
        // Comes before SaveReportFile, which serializes the collected data.
        PerfAnalyzer::SaveFrameData();
        SaveReportFile();
        // Drives the uploader at once instead of waiting for the next OnUpdate.
        UploadEvent();
    } catch (const std::exception& e) {
        Log().Error(std::string("[Perfanalyzer] 保存报告数据异常:") + e.what());
    }
    PerfAnalyzer::ALLReStart();
}

void PerfAnalyzerSaveReport::SaveReportFile() {
    Status("序列化头文件和报告文件数据");
    const auto body = PerfAnalyzerSerialize::GetReportSerialize();
    // Without a body nothing is queued, but SaveReport still restarts the analyzer after this
    // return.
    if (body.empty()) {
        Log().Error("[PerfAnalyzer] 缺少战场数据");
        Status("[PerfAnalyzer] 缺少战场数据");
        return;
    }
    // The buffer is reused from save to save, so it must be rewound, or the new header would
    // follow the previous one.
    buffer->Reset();
    GetMetaData(*buffer);
    const auto raw = buffer->RawBuffer();
    // Copies only the bytes up to the write index; the raw buffer spans the full capacity and its
    // tail is not part of the header.
    const std::vector<std::uint8_t> meta(raw.begin(), raw.begin() + buffer->WriteIndex());
    SaveReportForFrameBytes(meta, body, ReportType::Normal);
}

bool PerfAnalyzerSaveReport::OnSaveReportForPersistentDataSync(std::span<const std::uint8_t> meta,
                                                               std::span<const std::uint8_t> body) {
    // Gives false while the feature is off, so the caller can tell that its data was not stored.
    auto* self = Running();
    return self && self->SaveReportForFrameBytes(meta, body, ReportType::AppKill);
}

bool PerfAnalyzerSaveReport::SaveReportForFrameBytes(std::span<const std::uint8_t> meta,
                                                     std::span<const std::uint8_t> body,
                                                     ReportType type) {
    // The queue test covers calls outside the span between OnInit and OnClear. Empty parts are
    // refused because ReportFileBytes would return an empty file for them.
    if (meta.empty() || body.empty() || !queue)
        return false;
    Status("整合序列化数据");
    // Model, time in milliseconds and a random number together make it unlikely that two reports
    // saved close together share a name.
    const std::string name = ReportQueue::ReportFileName(
        PerfAnalyzer::DeviceModel(), PerfAnalyzerTimeData::GetMillisecond(),
        platform::Random::Range(0, 100000));
    const std::string path = queue->GetLocalUrl(name);
    Status(name);
    const auto file = ReportFileBytes(meta, body, type);
    // One immutable copy of the file image serves both the memory queue and the local write below.
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(file.data()),
                                                     file.size());
    queue->SaveReportForMemory(path, bytes);
    // The result reports the local write alone: on false the report has still been given to the
    // memory queue under the same path.
    const bool stored = queue->SaveReportForLocal(path, *bytes);
    uploader->HoldForNetwork();
    const std::string line = platform::Format("[Perfanalyzer] 源数据大小:{0}, 总大小:{1} 报告类型 {2}",
                                              body.size(), bytes->size(), ToString(type));
    Status(line);
    Log().Log(line);
    return stored;
}

void PerfAnalyzerSaveReport::OnStart() {
    CreateMetaData();
}

void PerfAnalyzerSaveReport::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    std::lock_guard lock(metaLock);
    // True is the resting value; SaveReport overwrites it with the mode of the save that ends the
    // period.
    isAutoSaveReport = true;
    isAppFocusFalse = false;
}

void PerfAnalyzerSaveReport::OnReStartEnd() {
    CreateMetaData();
}

void PerfAnalyzerSaveReport::OnSaveReport(bool isAuto) {
    if (auto* self = Running())
        self->SaveReportImpl(isAuto);
}

// Leaves the buffer untouched while the feature is off, so the caller has to check whether
// anything was written.
void PerfAnalyzerSaveReport::OnGetMetaData(ByteBuffer& buffer) {
    if (!IsInit())
        return;
    if (auto* self = instance.load(std::memory_order_acquire))
        self->GetMetaData(buffer);
}

// Fills a local record first and takes metaLock only for the final move. Readers see either the
// old meta data or the complete new one, and the many device queries do not run under the lock.
void PerfAnalyzerSaveReport::CreateMetaData() {
    // Counts the periods of this feature, from OnStart and after each restart. The 16-bit counter
    // wraps from 65535 to 0.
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
    // Derived from the field set on the line above, so the two must stay in this order.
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

// Returns a copy taken under the lock, which stays valid when a restart replaces the meta data.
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

// Joins model, time and random number, drops the spaces and lowers ASCII letters; other bytes pass
// unchanged. "Model X1", 1000 and 42 give "modelx1100042".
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

// Keeps the first 14 characters and trims the ends: "OpenGL ES 3.2 build 1" is cut to "OpenGL ES
// 3.2 " and comes back as "OpenGL ES 3.2". Shorter texts are only trimmed.
std::string PerfAnalyzerSaveReport::RemoveGPUVersionData(std::string_view version) {
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t end = 0;
    for (std::size_t chars = 0; end < version.size() && chars < kGpuVersionChars; ++chars) {
        ++end;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
        // first byte and not counted.
        while (end < version.size() && (static_cast<unsigned char>(version[end]) & 0xC0u) == 0x80u)
            ++end;
    }
    // The cut comes before the trim, so leading spaces use up part of the 14 characters.
    std::string_view head = version.substr(0, end);
    while (!head.empty() && IsSpace(head.front())) head.remove_prefix(1);
    while (!head.empty() && IsSpace(head.back())) head.remove_suffix(1);
    return std::string(head);
}

std::string PerfAnalyzerSaveReport::DeviceOfModel(std::string_view model) {
    // "Model X1" gives "Model". Without a space find returns npos, and substr then takes the whole
    // text.
    return std::string(model.substr(0, model.find(' ')));
}

// Builds the layout that PerfAnalyzerReportFile::Split reads back: body length, body, marker, type
// byte, meta. The meta has no length of its own and runs to the end of the file, so nothing may be
// appended after it.
std::vector<std::uint8_t> PerfAnalyzerSaveReport::ReportFileBytes(
    std::span<const std::uint8_t> meta, std::span<const std::uint8_t> body, ReportType type) {
    if (meta.empty() || body.empty())
        return {};
    // The exact final size: a body of 10 and a meta of 5 bytes need 4 + 10 + 3 + 1 + 5 = 23.
    ByteBuffer file =
        ByteBuffer::Allocate(static_cast<std::int32_t>(4 + body.size() + 3 + 1 + meta.size()));
    // The casts here and at the type choose the width written, four bytes for the length and one
    // for the type; another integer type would shift everything behind it.
    file.Write(static_cast<std::int32_t>(body.size()));
    file.Write(body);
    // Written as a string and not as a character, which adds the two-byte length and makes the
    // three marker bytes that Split compares.
    file.Write(std::string_view("v"));
    file.Write(static_cast<std::uint8_t>(type));
    file.Write(meta);
    const auto raw = file.RawBuffer();
    return {raw.begin(), raw.begin() + file.WriteIndex()};
}

const char* PerfAnalyzerSaveReport::ToString(ReportType type) {
    // Any value other than AppKill reads as "Normal", so a new report type needs its own case
    // here, and the upper bound in Split has to follow.
    return type == ReportType::AppKill ? "AppKill" : "Normal";
}

void RegisterSaveReportFeature() {
    PerfAnalyzer::RegisterFeature("PerfAnalyzerSaveReport",
                                  [] { return std::make_shared<PerfAnalyzerSaveReport>(); });
}

}  // namespace Quorvel::Perf
