#pragma once
// The crash-safe sync files: while a report period runs, the frame records
// are appended to "SyncFileData.txt" and the latest report data and meta
// header rewritten (durable replace) into "SyncFileReport.txt" and
// "SyncFileMeta.txt" (from sample index 10 on). The next start rebuilds an
// AppKill report from them, stores and queues it, and only then deletes
// the three files.
//
// Threads: recovery, restarts, clearing and the per-sample snapshot on the
// main thread; AddFrameData on the draining thread inside the serializer's
// store lock. The snapshot (report data and meta header serialized right
// after FrameIndex advanced) is handed over under snapshotLock; the streams
// and the two flags are under streamLock (lock order: store lock, then
// streamLock, then snapshotLock). Nothing here sends a bus message or takes
// another lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "perf/AbsPerfAnalyzerFeature.h"
#include "perf/report/ByteBuffer.h"
#include "perf/report/PerfAnalyzerFrameRecord.h"
#include "perf/report/PerfAnalyzerMetaHeader.h"
#include "perf/report/PerfAnalyzerReportData.h"
#include "perf/report/PerfAnalyzerSaveReport.h"

namespace platform {
class AppendFile;
class EngineLog;
class FileStore;
}  // namespace platform

namespace Quorvel::Perf {

class PerfanalyzerPersistentDataSync : public AbsPerfAnalyzerFeature {
public:
    static constexpr const char* META_URL = "SyncFileMeta";
    static constexpr const char* REPORT_URL = "SyncFileReport";
    static constexpr const char* DATA_URL = "SyncFileData";
    static constexpr std::int32_t kBufferCapacity = 2048;
    static constexpr std::size_t kDefaultReadCap = 256u * 1024u * 1024u;

    // Points at which a test may end the process.
    enum class SyncStep {
        AfterMetaRewrite,     // the meta file was replaced
        AfterReportRewrite,   // the report file was replaced
        MidAppend,            // half of the record's bytes reached the data file
        AfterAppend,          // the whole record reached the data file
        AfterRecoveryStored,  // the rebuilt report is queued, the files not yet deleted
    };
    using StepHook = std::function<void(SyncStep)>;
    // Called on the thread doing the step. Set before the analyzer starts
    // (tests); empty: none.
    static void SetStepHookForTest(StepHook hook);

    // One sync file: an append stream (data) or a rewritten file (meta,
    // report). Owned by the feature; its calls come under streamLock.
    class DataFileStream {
    public:
        DataFileStream(platform::FileStore& files, platform::EngineLog& log);
        ~DataFileStream();
        DataFileStream(const DataFileStream&) = delete;
        DataFileStream& operator=(const DataFileStream&) = delete;

        // Sets the path and the append flag.
        void Start(std::string path, bool append);
        // Deletes the file (and a leftover temp file of a rewrite) and opens
        // the stream; the file is made (empty, 0600) by the first Add.
        void ReStart();
        // Writes bytes 0 .. writeIndex - 1 (a rewrite replaces the whole
        // file, an append reaches the file system before it returns); true
        // when it failed (logged).
        bool Add(const ByteBuffer& buffer);
        // Closes the stream and deletes the file; a read-only or refused
        // delete is a warning, other errors propagate.
        void DeleteFile();
        // DeleteFile, then the path becomes empty.
        void Clear();
        // Closes the stream.
        void Dispose();

        const std::string& FilePath() const { return filePath; }
        bool IsAppend() const { return isAppend; }
        bool IsOpen() const { return fileStream != nullptr; }

    private:
        platform::FileStore& files;
        platform::EngineLog& log;
        std::unique_ptr<platform::AppendFile> fileStream;  // append streams only
        std::string filePath;
        bool isAppend = false;
        bool isOpen = false;  // between ReStart and DeleteFile
    };

    PerfanalyzerPersistentDataSync();
    ~PerfanalyzerPersistentDataSync() override;

    // The per-sample snapshot of the report data and the header (the core's
    // hook after FrameIndex advanced; benchmarks). Main thread.
    static void OnFrameIndexAdvanced();
    // AddFrameData of the running feature; nothing while it is off.
    static void OnAddFrameData(const ByteBuffer& record);
    // Folder + "/" + name + ".txt", the folder created when missing.
    static std::string GetFileUrl(std::string_view name);
    // The sync file of `name` in `folder` (tests and tools).
    static std::filesystem::path SyncFilePath(const std::filesystem::path& folder,
                                              std::string_view name);
    // Where the sync files go (tests: a failing disk; null: the real one).
    // Main thread, before the feature starts.
    static void SetFileStoreForTest(platform::FileStore* files);
    // Files larger than this are read errors (the files stay). Any thread,
    // before the feature starts.
    static void SetReadCap(std::size_t bytes);
    static std::size_t ReadCap();

    // The running feature, or null (main thread; tests).
    static PerfanalyzerPersistentDataSync* Running();
    bool IsStartSave() const;
    bool IsError() const;

    // A report file read back whole with the typed readers (tests and
    // tools); a damaged file throws the reader's error.
    struct ReadBack {
        PerfAnalyzerSaveReport::ReportType type = PerfAnalyzerSaveReport::ReportType::Normal;
        PerfAnalyzerMetaHeader header;
        PerfAnalyzerReportData::Body body;
    };
    static ReadBack ReadReportFile(std::span<const std::uint8_t> file);
    // The meta header of a sync meta file's bytes.
    static PerfAnalyzerMetaHeader ReadMetaFile(std::span<const std::uint8_t> meta);
    // The report files queued in `folder` ("perfAnalyzerList.txt"), oldest
    // first; empty when there is no readable queue file.
    static std::vector<std::string> QueuedReportFiles(const std::filesystem::path& folder);

    // Joins the recovered parts into a report body: i32 data length, the
    // data, the report data.
    static std::vector<std::uint8_t> ConcatBytes(std::span<const std::uint8_t> data,
                                                 std::span<const std::uint8_t> report);

    // A sync file's bytes, or nothing when it is missing or could not be
    // read (logged, `failed` set, the file stays). Main thread.
    std::optional<std::vector<std::uint8_t>> ReadDataFromFile(const std::string& path,
                                                              bool* failed = nullptr);
    // The length of the whole frame records at the start of `data`.
    static std::int32_t WholeRecordsLength(std::vector<std::uint8_t>& data);
    // Recovery (no caller): reads the three files without rebuilding.
    void ReadStart();
    void ReadClear() {}

protected:
    void OnInit() override;
    void OnClear() override;
    void OnStart() override;
    void OnReStart() override;

private:
    struct Snapshot {
        ByteBuffer report;
        ByteBuffer meta;
        std::uint16_t frameIndex = 0;
    };

    // Recovery: true when the start may mirror (nothing is left unread).
    bool ReadFile();
    void WriteStart();
    void WriteReStart();
    void WriteReStartLocked();  // under streamLock
    void WriteClear();
    void AddFrameData(const ByteBuffer& record);
    void CheckStartSave();  // under streamLock
    void ResetBuffers();    // under streamLock
    void PublishSnapshot();
    // Takes the published snapshot into the two buffers; false when none.
    bool TakeSnapshot(std::uint16_t& frameIndex);

    std::string dataPath;
    std::string reportPath;
    std::string metaPath;
    platform::FileStore* files = nullptr;
    platform::EngineLog* log = nullptr;  // handed on the main thread, written from both

    mutable std::mutex streamLock;         // guards the flags, the streams and the two buffers
    std::atomic<bool> isStartSave{false};  // written under streamLock, read by the snapshot
    bool isError = false;
    std::unique_ptr<DataFileStream> metaStream;
    std::unique_ptr<DataFileStream> reportStream;
    std::unique_ptr<DataFileStream> dataStream;
    std::unique_ptr<ByteBuffer> reportByteBuffer;
    std::unique_ptr<ByteBuffer> metaByteBuffer;
    // The first record (frame 0) when it drained before the main thread
    // published its snapshot; appended before the next record. Under streamLock.
    std::vector<std::uint8_t> heldFirstRecord;

    std::mutex snapshotLock;  // guards published and hasPublished
    Snapshot halves[2];       // the main thread writes the spare one unlocked
    int published = 0;        // the half the draining thread may copy
    bool hasPublished = false;

    bool mirrors = false;  // main thread: recovery left the files to mirror into
};

// The sync files row's registration (the row's factory).
void RegisterPersistentDataSyncFeature();

}  // namespace Quorvel::Perf
