#pragma once
// The report feature: at the start of every report period it captures the
// device and build facts of the meta header (MetaData); it writes the meta
// header and lays out the report file (compressed body, marker, type,
// header). A save ends the period: the running sample is closed, the report
// file is written to the data folder and queued (ReportQueue), one upload
// tick runs (ReportUploader, ticked every frame too), and every feature
// restarts. It answers the console's "1_4", "1_19", "1_16" and "1_20". Its
// static entries do nothing while it is off.
//
// Threads: everything on the main thread (the sync files take their meta
// header snapshot there too); metaLock guards metaData and the two flags
// and is never held while another lock is taken. The two save settings are atomics
// (the facade writes them before and while the feature runs).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/report/ReportQueue.h"
#include "perf/report/ReportUpload.h"

namespace platform {
class FileStore;
}

namespace Quorvel::Perf {

class ByteBuffer;

class PerfAnalyzerSaveReport : public AbsPerfAnalyzerFeature {
public:
    // The meta header's version.
    static constexpr const char* VERSION = "0.2.8";
    static constexpr std::int32_t kMetaBufferCapacity = 512;
    static constexpr std::int32_t UPLOAD_TIME_OUT = ReportUploader::UPLOAD_TIME_OUT;

    enum class ReportType : std::uint8_t { Normal = 0, AppKill = 1 };

    // The facts of a report period, taken at its start.
    struct MetaData {
        std::string title;
        std::int64_t getSecond = 0;  // server time, Unix seconds
        std::int64_t groupId = 0;
        std::uint16_t groupIndex = 0;
        std::int32_t graphicsMemorySize = 0;  // MB
        std::int32_t systemMemorySize = 0;    // MB
        std::int32_t processorFrequency = 0;  // MHz
        std::int32_t processorCount = 0;
        std::int64_t totalStorageSpace = 0;  // bytes
        std::int64_t freeStorageSpace = 0;   // bytes
        std::string deviceModel;
        std::string device;
        std::string deviceLevel;
        std::string SceneSign;  // not filled: the header takes the core's current scene
        std::string GameVersion;
        std::string ProtocolVersion;  // not filled
        std::string CurrentNetType;
        std::string systemLanguage;
        std::string processorType;
        std::string operatorName;
        std::string platform;
        std::string deviceName;
        std::string buildPackageName;  // not filled: the header takes the core's value
        std::string graphicsDeviceName;
        std::string graphicsDeviceVersion;
        std::string graphicsDeviceMaxVersion;
        std::string operatingSystem;
        std::string supportedRefresh;  // e.g. "60,90,120"
        std::int32_t currentRefreshRate = 0;
        std::int32_t maxSupportedRefreshRate = 0;
        std::int32_t targetFrameRate = 0;
        std::string deviceSoC;
        bool operator==(const MetaData&) const = default;
    };

    PerfAnalyzerSaveReport();
    ~PerfAnalyzerSaveReport() override;

    // Saves the running report period (isAuto: a scene change's save).
    static void OnSaveReport(bool isAuto);
    // true: scene changes save nothing (the console and the facade still do).
    static void EnabledOnlyConsoleSaveReport(bool isTrue);
    static bool IsOnlyConsoleSaveReport();
    // Samples an automatic save needs at least (negative values: 0).
    static void SetLimitMinFramePack(std::int32_t value);
    static std::int32_t LimitMinFramePack();
    // The sync files' rebuilt report of an interrupted run (AppKill); true
    // when the report file and the queue file were written.
    static bool OnSaveReportForPersistentDataSync(std::span<const std::uint8_t> meta,
                                                  std::span<const std::uint8_t> body);
    // The running feature, or null (main thread; tests and tools).
    static PerfAnalyzerSaveReport* Running();
    // Where report and queue files go (tests: a failing disk; null: the
    // real one). Main thread, before the feature starts.
    static void SetFileStoreForTest(platform::FileStore* files);

    // Names, writes and queues one report file; nothing when a part is
    // empty. True when the report file and the queue file were written.
    bool SaveReportForFrameBytes(std::span<const std::uint8_t> meta,
                                 std::span<const std::uint8_t> body, ReportType type);
    // One upload tick.
    void UploadEvent();
    const ReportQueue& Queue() const { return *queue; }
    const ReportUploader& Uploader() const { return *uploader; }
    static bool IsInit() { return isInit.load(std::memory_order_acquire); }
    // GetMetaData of the running feature; nothing while it is off.
    static void OnGetMetaData(ByteBuffer& buffer);

    // Appends the meta header: metaData of the period and the live figures.
    void GetMetaData(ByteBuffer& buffer) const;

    // The report file of one compressed body and its meta header: i32 body
    // length, the body, the marker "v", the type byte, the header. Empty
    // when either is empty (nothing is saved then).
    static std::vector<std::uint8_t> ReportFileBytes(std::span<const std::uint8_t> meta,
                                                     std::span<const std::uint8_t> body,
                                                     ReportType type);
    // "Normal", "AppKill".
    static const char* ToString(ReportType type);

    // The core's device model, the Unix time in ms and a random 0..99999,
    // lower-cased, blanks removed.
    static std::string GetUrlTitle();
    // The first 14 characters (or all), white space trimmed at both ends.
    static std::string RemoveGPUVersionData(std::string_view version);
    // The model text up to its first blank.
    static std::string DeviceOfModel(std::string_view model);

    // A copy of the period's facts (main thread; tests and saving).
    MetaData CurrentMetaData() const;
    bool IsAutoSaveReport() const;
    bool IsAppFocusFalse() const;

protected:
    void OnInit() override;
    void OnClear() override;
    void OnStart() override;
    void OnReStart() override;
    void OnReStartEnd() override;
    void OnUpdate(bool isChangeFrame) override;
    // OnSaveReport's step: an automatic save (limited) or a save on request.
    virtual void SaveReportImpl(bool isAuto);

    // Increments groupIndex (wrapping 65535 -> 0), then captures metaData.
    void CreateMetaData();
    void SetAutoSaveReport(bool value);

    std::uint16_t groupIndex = 0;        // report periods begun in this run
    std::unique_ptr<ByteBuffer> buffer;  // the meta header's scratch buffer

private:
    void AutoSaveReport(bool useLimitMinFrame);
    void SaveReport(bool useLimitMinFrame);
    void SaveReportFile();
    void ListenBus();
    void UnlistenBus();

    std::unique_ptr<ReportQueue> queue;        // while running
    std::unique_ptr<ReportUploader> uploader;  // while running; after queue

    mutable std::mutex metaLock;  // guards the three fields below
    MetaData metaData;
    bool isAutoSaveReport = true;
    bool isAppFocusFalse = false;  // focus came back after a stay away this period

    static std::atomic<bool> isInit;                       // set and cleared on the main thread
    static std::atomic<PerfAnalyzerSaveReport*> instance;  // the running feature
    static std::atomic<bool> isOnlyConsoleSaveReport;      // any thread
    static std::atomic<std::int32_t> limitMinFramePack;    // any thread
};

// The report feature row's registration (the row's factory).
void RegisterSaveReportFeature();

}  // namespace Quorvel::Perf
