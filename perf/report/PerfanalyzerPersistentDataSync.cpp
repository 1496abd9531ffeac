/*
 * Mirrors a running report period into three files on disk and turns files left by an earlier run
 * into a queued report. OnStart recovers first and opens the streams only if that succeeded. From
 * then on the main thread serializes a snapshot after a frame index advance, and the draining
 * thread pairs the latest snapshot with the record it was handed and writes both out. A failed
 * write sets isError, and CheckStartSave then removes the files and stops the mirroring. OnClear
 * cuts off both threads' entry points before WriteClear releases the streams.
 */
#include "perf/report/PerfanalyzerPersistentDataSync.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "perf/PerfAnalyzer.h"
#include "perf/PerfAnalyzerURI.h"
#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/PerfAnalyzerReportFile.h"
#include "perf/report/PerfAnalyzerSerialize.h"
#include "perf/report/ReportQueue.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileStore.h"
#include "platform/base/Json.h"
#include "platform/base/UniqueFd.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"

namespace Quorvel::Perf {

namespace {

using Self = PerfanalyzerPersistentDataSync;

constexpr const char* kRecoveryError = "[Perfanalyzer]读取缓存本地报告错误 E:";
constexpr const char* kReadError = "数据读取失败：";
constexpr const char* kWriteError = "[Perfanalyzer] 数据写入失败：";
constexpr const char* kDeleteWarning = "[Perfanalyzer] 删除文件失败（可能是只读文件系统）：";

std::mutex gInstanceLock;          // guards gInstance; the drain holds it around AddFrameData
Self* gInstance = nullptr;         // under gInstanceLock
std::atomic<bool> gIsInit{false};  // set and cleared on the main thread
platform::FileStore* gFileStore = nullptr;  // main thread (tests)
std::atomic<std::size_t> gReadCap{Self::kDefaultReadCap};

std::mutex gHookLock;  // guards gStepHook
Self::StepHook gStepHook;

// Copies the hook under the lock and calls the copy after releasing it, so a hook that blocks or
// replaces itself through SetStepHookForTest does not deadlock on gHookLock.
void Step(Self::SyncStep step) {
    Self::StepHook hook;
    {
        std::lock_guard lock(gHookLock);
        hook = gStepHook;
    }
    if (hook)
        hook(step);
}

bool HasStepHook() {
    std::lock_guard lock(gHookLock);
    return static_cast<bool>(gStepHook);
}

// The result is a view into the buffer, so it must be used before the buffer is reset, written or
// destroyed.
std::span<const std::uint8_t> Written(const ByteBuffer& buffer) {
    return buffer.RawBuffer().first(static_cast<std::size_t>(buffer.WriteIndex()));
}

// A record starts with its two-byte frame id; frame 0 is two zero bytes.
bool IsFirstRecord(std::span<const std::uint8_t> record) {
    // Both bytes have to be zero: frame 256 has one zero byte and must not pass. Zero reads the
    // same in either byte order, and a record shorter than two bytes is not a first record.
    return record.size() >= 2 && record[0] == 0 && record[1] == 0;
}

void CopyInto(ByteBuffer& to, const ByteBuffer& from) {
    to.Reset();
    to.Write(Written(from));
}

}  // namespace

// DataFileStream.

Self::DataFileStream::DataFileStream(platform::FileStore& files, platform::EngineLog& log)
    : files(files), log(log) {}

Self::DataFileStream::~DataFileStream() = default;

// Touches no file and leaves the stream closed. Add keeps failing until ReStart has run.
void Self::DataFileStream::Start(std::string path, bool append) {
    filePath = std::move(path);
    isAppend = append;
}

void Self::DataFileStream::ReStart() {
    DeleteFile();
    // Only a rewrite goes through Replace, so only a rewrite stream can have a temp file left by a
    // process that ended in the middle of one.
    if (!isAppend)
        platform::RemoveLeftoverTempFiles(filePath);
    isOpen = true;
}

bool Self::DataFileStream::Add(const ByteBuffer& buffer) {
    try {
        // The throw lands in the catch below, so writing to a closed stream is logged and reported
        // as true, the same as a disk failure.
        if (!isOpen)
            throw std::logic_error("the stream is closed");
        const auto bytes = Written(buffer);
        if (!isAppend) {
            files.Replace(filePath, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                     bytes.size()));
            return false;
        }
        if (!fileStream)
            fileStream = files.OpenAppend(filePath);  // the first record of the period
        // With a hook set, the record goes out in two parts so that a test can stop while the file
        // ends in a cut record: 7 bytes go as 3, then 4. Without a hook it is a single Append.
        if (HasStepHook() && bytes.size() > 1) {
            const auto half = bytes.size() / 2;
            fileStream->Append(bytes.first(half));
            Step(SyncStep::MidAppend);
            fileStream->Append(bytes.subspan(half));
        } else {
            fileStream->Append(bytes);
        }
        return false;
    } catch (const std::exception& e) {
        log.Error(kWriteError + filePath + "  E:" + e.what());
        return true;
    }
}

void Self::DataFileStream::DeleteFile() {
    // The stream is closed and marked closed before the delete, so even when the delete throws, a
    // later Add is refused until the next ReStart.
    fileStream.reset();
    isOpen = false;
    // The path is empty before Start and after Clear, when there is no file to delete.
    if (filePath.empty())
        return;
    try {
        files.Delete(filePath);
    } catch (const std::system_error& e) {
        if (!platform::FileStore::IsAccessError(e))
            throw;
        log.Warning(kDeleteWarning + filePath + " E:" + e.what());
    }
}

void Self::DataFileStream::Clear() {
    DeleteFile();
    filePath.clear();
}

void Self::DataFileStream::Dispose() {
    fileStream.reset();
    isOpen = false;
}

// Statics.

Self::PerfanalyzerPersistentDataSync() = default;
Self::~PerfanalyzerPersistentDataSync() = default;

void Self::SetStepHookForTest(StepHook hook) {
    std::lock_guard lock(gHookLock);
    gStepHook = std::move(hook);
}

void Self::OnAddFrameData(const ByteBuffer& record) {
    if (!gIsInit.load(std::memory_order_acquire))
        return;
    // Held for the whole call, not just to read the pointer. OnClear needs this lock to null
    // gInstance, so it cannot go on to destroy the streams while a record is being written.
    std::lock_guard lock(gInstanceLock);
    if (gInstance)
        gInstance->AddFrameData(record);
}

std::string Self::GetFileUrl(std::string_view name) {
    const std::string folder = PerfAnalyzerURI::GetLocalUrl();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows at the first write
    return SyncFilePath(folder, name).string();
}

std::filesystem::path Self::SyncFilePath(const std::filesystem::path& folder,
                                         std::string_view name) {
    return folder / (std::string(name) + ".txt");
}

void Self::SetFileStoreForTest(platform::FileStore* files) {
    gFileStore = files;
}

void Self::SetReadCap(std::size_t bytes) {
    gReadCap.store(bytes);
}

std::size_t Self::ReadCap() {
    return gReadCap.load();
}

// The lock covers only the read of the pointer. The result stays usable because OnClear runs on
// the same main thread as the caller.
Self* Self::Running() {
    std::lock_guard lock(gInstanceLock);
    return gInstance;
}

bool Self::IsStartSave() const {
    std::lock_guard lock(streamLock);
    return isStartSave;
}

bool Self::IsError() const {
    std::lock_guard lock(streamLock);
    return isError;
}

Self::ReadBack Self::ReadReportFile(std::span<const std::uint8_t> file) {
    auto parts = PerfAnalyzerReportFile::Split(file);
    ReadBack out;
    out.type = parts.type;
    out.header = PerfAnalyzerReportFile::ReadMetaHeader(parts.meta);
    auto body = PerfAnalyzerReportFile::InflateBody(parts.body);
    ByteBuffer reader = ByteBuffer::Wrap(body);
    out.body = PerfAnalyzerReportData::ReadBody(reader);
    // Bytes left over mean that the body's lengths and its content disagree, so the file is
    // rejected instead of returning a partly understood report.
    if (reader.ReadableLength() != 0)
        throw ReportFileError(std::to_string(reader.ReadableLength()) +
                              " bytes after the report data");
    return out;
}

PerfAnalyzerMetaHeader Self::ReadMetaFile(std::span<const std::uint8_t> meta) {
    return PerfAnalyzerReportFile::ReadMetaHeader(meta);
}

std::vector<std::string> Self::QueuedReportFiles(const std::filesystem::path& folder) {
    const auto text = platform::ReadWholeFile(folder / ReportQueue::kListName);
    if (!text)
        return {};
    const auto json = platform::TryParseJson<platform::Json>(*text);
    std::vector<std::string> out;
    if (!json || !json->is_array())
        return out;
    // Entries that are not strings are skipped and do not fail the list: ["a", 3, "b"] gives a and
    // b.
    for (const auto& entry : *json)
        if (entry.is_string())
            out.push_back(entry.get<std::string>());
    return out;
}

std::vector<std::uint8_t> Self::ConcatBytes(std::span<const std::uint8_t> data,
                                            std::span<const std::uint8_t> report) {
    // The 4 extra bytes hold the length prefix: 10 data bytes and 6 report bytes make a 20-byte
    // body that starts with the number 10.
    ByteBuffer joined =
        ByteBuffer::Allocate(static_cast<std::int32_t>(data.size() + report.size() + 4));
    joined.Write(static_cast<std::int32_t>(data.size()));
    joined.Write(data);
    joined.Write(report);
    const auto bytes = Written(joined);
    return {bytes.begin(), bytes.end()};
}

// Lifecycle.

void Self::OnInit() {
    files = gFileStore ? gFileStore : &platform::FileStore::Local();
    log = &platform::Player::Current().Log();
    dataPath = GetFileUrl(DATA_URL);
    reportPath = GetFileUrl(REPORT_URL);
    metaPath = GetFileUrl(META_URL);
    {
        // Published only after the store, the log and the paths are set, since the draining thread
        // can enter AddFrameData once the pointer and the flag are visible.
        std::lock_guard lock(gInstanceLock);
        gInstance = this;
    }
    gIsInit.store(true, std::memory_order_release);
    PerfAnalyzer::SetFrameIndexAdvancedHook(&Self::OnFrameIndexAdvanced);
}

void Self::OnClear() {
    // The order matters: snapshots stop first, then new records are turned away, then the lock
    // waits out a record in progress. Only after that may WriteClear free the streams and buffers.
    PerfAnalyzer::SetFrameIndexAdvancedHook(nullptr);
    gIsInit.store(false, std::memory_order_release);
    {
        std::lock_guard lock(gInstanceLock);  // waits for a running AddFrameData
        gInstance = nullptr;
    }
    try {
        WriteClear();
    } catch (const std::exception& e) {
        log->Error(std::string(kRecoveryError) + e.what());
    }
    dataPath.clear();
    reportPath.clear();
    metaPath.clear();
}

void Self::OnStart() {
    // Must come before WriteStart, whose restart deletes the very files that recovery reads. When
    // recovery returns false no streams are made, so the files stay and later restarts do nothing.
    mirrors = ReadFile();
    if (mirrors)
        WriteStart();
}

void Self::OnReStart() {
    AbsPerfAnalyzerFeature::OnReStart();
    WriteReStart();
}

void Self::ReadStart() {
    mirrors = ReadFile();
}

// Recovery.

std::optional<std::vector<std::uint8_t>> Self::ReadDataFromFile(const std::string& path,
                                                                bool* failed) {
    // A missing file is not an error: the result is empty and failed stays untouched. The flag is
    // only ever raised here, so ReadFile can pass the same one to its three reads.
    if (!files->IsRegularFile(path))
        return std::nullopt;
    try {
        const std::string bytes = files->ReadWhole(path, ReadCap());
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        log->Error(kReadError + path + " E:" + e.what());
        if (failed)
            *failed = true;
        return std::nullopt;
    }
}

// The length moves forward only after a record was read in full, because a failed read can leave
// the read index in the middle of one. With two records of 40 bytes and 13 bytes of a third, the
// result is 80.
std::int32_t Self::WholeRecordsLength(std::vector<std::uint8_t>& data) {
    ByteBuffer reader = ByteBuffer::Wrap(data);
    std::int32_t whole = 0;
    try {
        while (reader.ReadableLength() > 0) {
            PerfAnalyzerFrameRecord::Read(reader);
            whole = reader.ReadIndex();
        }
    } catch (const std::exception&) {
        // a cut or unreadable record ends the whole ones
    }
    return whole;
}

bool Self::ReadFile() {
    bool stored = false;
    try {
        bool failed = false;
        auto meta = ReadDataFromFile(metaPath, &failed);
        if (failed)
            throw std::runtime_error("cannot read " + metaPath);
        // A missing or empty file means there is nothing to rebuild, and the start may mirror over
        // what is left. This also covers a period that ended early, since AddFrameData writes no
        // meta file before frame index 10.
        if (!meta || meta->empty())
            return true;
        auto data = ReadDataFromFile(dataPath, &failed);
        if (failed)
            throw std::runtime_error("cannot read " + dataPath);
        if (!data || data->empty())
            return true;
        auto report = ReadDataFromFile(reportPath, &failed);
        if (failed)
            throw std::runtime_error("cannot read " + reportPath);
        if (!report || report->empty())
            return true;
        const std::int32_t whole = WholeRecordsLength(*data);
        // The tail has to go before ConcatBytes, so that the length prefix counts whole records
        // only. With 93 bytes read and 80 of them whole, 13 are dropped.
        if (whole < static_cast<std::int32_t>(data->size())) {
            log->Warning("[Perfanalyzer] 同步数据文件末尾记录不完整，已丢弃 " +
                         std::to_string(data->size() - static_cast<std::size_t>(whole)) +
                         " 字节：" + dataPath);
            data->resize(static_cast<std::size_t>(whole));
        }
        if (data->empty())
            return true;
        const auto body = ConcatBytes(*data, *report);
        const auto compressed =
            PerfAnalyzerGZIP::GZipBytes(body, static_cast<std::int32_t>(body.size()));
        // A refusal becomes an exception so that ReadFile returns false: the sync files are then
        // the only copy of the report and must not be overwritten by this start.
        if (!PerfAnalyzerSaveReport::OnSaveReportForPersistentDataSync(*meta, compressed))
            throw std::runtime_error("the rebuilt report was not stored");
        stored = true;
        Step(SyncStep::AfterRecoveryStored);
        bool deleted = true;
        // Deleting starts only once the report is stored. If the process ends between two deletes,
        // the next start finds a file missing and does not rebuild the same report again.
        for (const std::string* path : {&metaPath, &dataPath, &reportPath}) {
            try {
                files->Delete(*path);
            } catch (const std::system_error& e) {
                if (!platform::FileStore::IsAccessError(e))
                    throw;
                // A refused delete does not stop the loop, since removing any one of the three
                // already prevents a second rebuild. The result is still false, so this start does
                // not mirror.
                log->Warning(kDeleteWarning + *path + " E:" + e.what());
                deleted = false;
            }
        }
        platform::FlushFolder(std::filesystem::path(metaPath).parent_path());
        return deleted;
    } catch (const std::exception& e) {
        log->Error(std::string(kRecoveryError) + e.what() +
                   (stored ? " (the report is queued; the sync files left stay)"
                           : " (the sync files stay for the next start)"));
        return false;
    }
}

// Writing.

void Self::WriteStart() {
    std::lock_guard lock(streamLock);
    // The three streams are created together under the lock, because WriteReStartLocked tests only
    // dataStream before it uses them all.
    dataStream = std::make_unique<DataFileStream>(*files, *log);
    metaStream = std::make_unique<DataFileStream>(*files, *log);
    reportStream = std::make_unique<DataFileStream>(*files, *log);
    dataStream->Start(dataPath, true);
    metaStream->Start(metaPath, false);
    reportStream->Start(reportPath, false);
    reportByteBuffer = std::make_unique<ByteBuffer>(ByteBuffer::Allocate(kBufferCapacity));
    metaByteBuffer = std::make_unique<ByteBuffer>(ByteBuffer::Allocate(kBufferCapacity));
    for (auto& half : halves) {
        half.report = ByteBuffer::Allocate(kBufferCapacity);
        half.meta = ByteBuffer::Allocate(kBufferCapacity);
    }
    WriteReStartLocked();
}

void Self::WriteReStart() {
    std::lock_guard lock(streamLock);
    WriteReStartLocked();
}

void Self::WriteReStartLocked() {
    // Nothing sets isError back to false once mirroring has stopped on it, so a write failure ends
    // the mirroring for the life of this object, across restarts too. dataStream is null when
    // recovery failed or after WriteClear.
    if (isError || !dataStream)
        return;
    CheckStartSave();
    if (!isStartSave)
        return;
    for (DataFileStream* stream : {reportStream.get(), dataStream.get(), metaStream.get()}) {
        try {
            stream->ReStart();
        } catch (const std::exception& e) {
            log->Error(kWriteError + stream->FilePath() + "  E:" + e.what());
            isError = true;
            break;
        }
    }
    // Also withdraws the published snapshot, so that records of the new period are not paired with
    // report data of the old one.
    ResetBuffers();
    if (isError)
        CheckStartSave();
}

void Self::WriteClear() {
    std::lock_guard lock(streamLock);
    isStartSave = false;
    // The first exception is kept and rethrown only at the end, so one failing delete does not
    // keep the other streams and the buffers from being released. OnClear logs it.
    std::exception_ptr failure;
    for (auto* stream : {&reportStream, &dataStream, &metaStream}) {
        if (!*stream)
            continue;
        try {
            (*stream)->Clear();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        stream->reset();
    }
    for (auto* buffer : {&reportByteBuffer, &metaByteBuffer}) {
        if (*buffer)
            (*buffer)->Dispose();
        buffer->reset();
    }
    {
        std::lock_guard snapshot(snapshotLock);
        hasPublished = false;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Works in both directions: without an error it turns saving on, and with one it deletes the files
// and turns saving off. If saving is already off there is nothing left to undo.
void Self::CheckStartSave() {
    if (!isError) {
        isStartSave = true;
        return;
    }
    if (!isStartSave)
        return;
    for (DataFileStream* stream : {reportStream.get(), dataStream.get(), metaStream.get()}) {
        try {
            stream->DeleteFile();
        } catch (const std::exception& e) {
            // A failed delete is only logged, so the remaining files are still tried and
            // isStartSave drops in any case.
            log->Error(kWriteError + stream->FilePath() + "  E:" + e.what());
        }
    }
    ResetBuffers();
    isStartSave = false;
}

void Self::ResetBuffers() {
    heldFirstRecord.clear();
    if (reportByteBuffer)
        reportByteBuffer->Reset();
    if (metaByteBuffer)
        metaByteBuffer->Reset();
    std::lock_guard snapshot(snapshotLock);
    hasPublished = false;
}

void Self::AddFrameData(const ByteBuffer& record) {
    std::lock_guard lock(streamLock);
    if (!isStartSave)
        return;
    std::uint16_t index = 0;
    if (!TakeSnapshot(index)) {
        // The first sample can drain before the main thread published its
        // snapshot: it is held for the next record. Any other record without
        // a snapshot is of the period before the restart.
        const auto bytes = Written(record);
        if (IsFirstRecord(bytes))
            heldFirstRecord.assign(bytes.begin(), bytes.end());
        return;
    }
    // PublishSnapshot uses the same limit and leaves the meta buffer empty below it, so the two
    // must change together. Index 9 writes only the report and the record; index 10 also rewrites
    // the meta file.
    if (index > 9) {
        isError = metaStream->Add(*metaByteBuffer);
        if (!isError)
            Step(SyncStep::AfterMetaRewrite);
    }
    if (!isError) {
        isError = reportStream->Add(*reportByteBuffer);
        if (!isError) {
            Step(SyncStep::AfterReportRewrite);
            // The held record goes first, which keeps the data file in frame order: 0, then the
            // record that came with this call.
            if (!heldFirstRecord.empty()) {
                isError = dataStream->Add(ByteBuffer::Wrap(heldFirstRecord));
                heldFirstRecord.clear();
                if (!isError)
                    Step(SyncStep::AfterAppend);
            }
            if (!isError)
                isError = dataStream->Add(record);
            if (!isError) {
                Step(SyncStep::AfterAppend);
                return;
            }
        }
    }
    // Reached only with isError set, since the successful path has returned above.
    CheckStartSave();
}

// The snapshot.

void Self::OnFrameIndexAdvanced() {
    if (!gIsInit.load(std::memory_order_acquire))
        return;
    Self* self = nullptr;
    {
        std::lock_guard lock(gInstanceLock);
        self = gInstance;
    }
    // Used after the lock is released, which works because OnClear, the only place that nulls
    // gInstance, runs on this same thread.
    if (self)
        self->PublishSnapshot();
}

void Self::PublishSnapshot() {
    if (!mirrors || !isStartSave.load(std::memory_order_acquire))
        return;
    // Reading published without the lock is fine here, as only this thread changes it. With
    // published at 0 the new snapshot goes into half 1, and the flip below makes that one current,
    // so the draining thread waits for the flip and not for the serializing.
    Snapshot& spare = halves[1 - published];  // the draining thread never reads it
    spare.frameIndex = PerfAnalyzer::FrameIndex();
    spare.report.Reset();
    PerfAnalyzerSerialize::OnSerializeReportData(spare.report);
    spare.meta.Reset();
    if (spare.frameIndex > 9)
        PerfAnalyzerSaveReport::OnGetMetaData(spare.meta);
    std::lock_guard lock(snapshotLock);
    published = 1 - published;
    hasPublished = true;
}

bool Self::TakeSnapshot(std::uint16_t& frameIndex) {
    // Held through both copies: after a flip the half being copied becomes the spare, and the main
    // thread would reset it for its next snapshot. Taking does not use the snapshot up, so two
    // records drained between samples get the same one.
    std::lock_guard lock(snapshotLock);
    if (!hasPublished)
        return false;
    const Snapshot& latest = halves[published];
    frameIndex = latest.frameIndex;
    CopyInto(*reportByteBuffer, latest.report);
    CopyInto(*metaByteBuffer, latest.meta);
    return true;
}

void RegisterPersistentDataSyncFeature() {
    PerfAnalyzer::RegisterFeature("PerfanalyzerPersistentDataSync", [] {
        // Each call makes a new object, so isError, the streams and the held record start out
        // unset.
        return std::make_shared<PerfanalyzerPersistentDataSync>();
    });
}

}  // namespace Quorvel::Perf
