#pragma once
// The upload queue of report files: full paths, oldest first, mirrored in
// the queue file "<folder>/perfAnalyzerList.txt" (a JSON array of strings),
// and the bytes of up to 3 queued reports cached in memory. Report and queue
// files are written through the durable replace (0600). Entries loaded from
// the queue file are kept only when they name a regular file (no symlink)
// directly in the folder with a name of [a-z0-9._-] ending in ".json"; any
// other entry is skipped with one warning and never read or deleted.
//
// Threads: main thread only (the upload worker gets copies of the bytes).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class EngineLog;
class FileStore;
}  // namespace platform

namespace Quorvel::Perf {

class ReportQueue {
public:
    using Bytes = std::shared_ptr<const std::string>;
    static constexpr const char* kListName = "perfAnalyzerList.txt";
    static constexpr std::size_t kMaxCached = 3;
    // Larger files are refused as unreadable (a report period is far smaller).
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

    ReportQueue(std::filesystem::path folder, platform::FileStore& files, platform::EngineLog& log);

    const std::filesystem::path& Folder() const { return folder_; }
    // folder + "/" + name.
    std::string GetLocalUrl(std::string_view name) const;
    std::string GetReportListUrl() const;
    // A name this queue accepts: [a-z0-9._-]+ ending in ".json", no leading ".".
    static bool IsReportFileName(std::string_view name);
    // The report file name of a device model text, a Unix time in ms and a
    // random number: the model cut at 64 characters, lower-cased, blanks
    // removed, then the two numbers; every character outside [a-z0-9._-]
    // becomes "_" (a leading "." too); then ".json". Device text never
    // shapes a path.
    static std::string ReportFileName(std::string_view model, std::int64_t ms, int random);

    // Drops a cache entry of the path, caches the bytes when at most 2 are
    // cached then, and appends the path to the queue in every case.
    void SaveReportForMemory(const std::string& path, Bytes bytes);
    // Writes the report file, then the queue file; a failed report write is
    // logged and leaves the queue file as it was. True when both were written.
    bool SaveReportForLocal(const std::string& path, const std::string& bytes);
    // Writes the queue file (logged on failure; the queue in memory stays);
    // true when it was written.
    bool SaveReportList();
    // Loads the queue file (missing, unreadable or not an array: empty).
    void GetReportList();
    // Drops the first entry with its cached bytes and file, then writes the queue file.
    void DeleteFirstReportList();
    void DeleteReportData(const std::string& path);
    bool HasReportData(const std::string& path) const;
    // Cached bytes, else the file's; nothing (an error line) when it cannot be read.
    Bytes GetReportData(const std::string& path) const;

    const std::vector<std::string>& Entries() const { return reportList_; }
    bool IsCached(const std::string& path) const { return reportListData_.count(path) != 0; }
    std::size_t CachedCount() const { return reportListData_.size(); }
    // Empties the queue and the cache in memory (the files stay).
    void Clear();

private:
    bool IsQueueEntry(const std::string& path) const;

    std::filesystem::path folder_;
    platform::FileStore& files_;
    platform::EngineLog& log_;
    std::map<std::string, Bytes> reportListData_;
    std::vector<std::string> reportList_;
};

}  // namespace Quorvel::Perf
