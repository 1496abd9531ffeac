/*
 * Keeps the reports waiting for upload as an ordered list of paths, with a small byte cache beside
 * it and a JSON copy of the list on disk. A new report enters through SaveReportForMemory, which
 * appends its path, and SaveReportForLocal, which writes its file and then the list. The sender
 * works from the front: it reads bytes from the cache or the file and removes the entry once done.
 * After a restart GetReportList rebuilds the list, and each entry has to pass the name and folder
 * check before it is used. File errors on these paths are caught and turned into a log line or an
 * empty result.
 */
#include "perf/report/ReportQueue.h"

#include <algorithm>
#include <exception>

#include "platform/base/FileStore.h"
#include "platform/base/Json.h"
#include "platform/engine/Log.h"

namespace Quorvel::Perf {
namespace {

// Shown in a warning: at most 200 bytes of the entry's JSON text.
std::string Shown(const platform::Json& entry) {
    // A string entry is shown without quotes. Anything else is dumped with invalid UTF-8 replaced,
    // because the default handler would throw and end the load over one bad entry.
    std::string text = entry.is_string() ? entry.get<std::string>()
                                         : entry.dump(-1, ' ', false,
                                                      platform::Json::error_handler_t::replace);
    if (text.size() > 200)
        text = text.substr(0, 200) + "...";
    return text;
}

}  // namespace

ReportQueue::ReportQueue(std::filesystem::path folder, platform::FileStore& files,
                         platform::EngineLog& log)
    : folder_(std::move(folder)), files_(files), log_(log) {}

std::string ReportQueue::GetLocalUrl(std::string_view name) const {
    return folder_.string() + "/" + std::string(name);
}

std::string ReportQueue::GetReportListUrl() const {
    return GetLocalUrl(kListName);
}

bool ReportQueue::IsReportFileName(std::string_view name) {
    constexpr std::string_view kExt = ".json";
    // The size test rejects a bare ".json", so at least one character stands before the ending:
    // "a.json" passes.
    if (name.size() <= kExt.size() || name.front() == '.' ||
        name.substr(name.size() - kExt.size()) != kExt)
        return false;
    // Neither slash nor backslash is in the set, so an accepted name cannot lead out of the
    // folder.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::string ReportQueue::ReportFileName(std::string_view model, std::int64_t ms, int random) {
    constexpr int kModelChars = 64;
    std::string name;
    int chars = 0;
    // The limit counts characters of the input, dropped blanks included, and a multi-byte
    // character counts once and becomes a single "_". For example "My Pad 2" with ms 1000 and
    // random 7 gives "mypad210007.json".
    for (std::size_t i = 0; i < model.size() && chars < kModelChars; ++chars) {
        // One character: a lead byte and its continuation bytes.
        std::size_t end = i + 1;
        while (end < model.size() && (static_cast<unsigned char>(model[end]) & 0xC0u) == 0x80u)
            ++end;
        const char c = model[i];
        if (end - i == 1 && c == ' ') {
            // blanks are removed
        } else if (end - i == 1 && c >= 'A' && c <= 'Z') {
            name += static_cast<char>(c - 'A' + 'a');
        } else if (end - i == 1 && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                                    c == '_' || c == '-')) {
            name += c;
        } else {
            name += '_';
        }
        i = end;
    }
    name += std::to_string(ms);
    name += std::to_string(random);
    // The digits appended above make the name non-empty, so front() is valid. A leading "." has to
    // go because IsReportFileName would reject the entry at the next load.
    if (name.front() == '.')
        name.front() = '_';
    return name + ".json";
}

bool ReportQueue::IsQueueEntry(const std::string& path) const {
    const std::string prefix = folder_.string() + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The view points into path, which outlives it here. The name is checked before the disk is
    // touched, so a foreign path causes no file access.
    const std::string_view name = std::string_view(path).substr(prefix.size());
    return IsReportFileName(name) && files_.IsRegularFile(path);
}

void ReportQueue::SaveReportForMemory(const std::string& path, Bytes bytes) {
    // Erasing first lets a path saved again replace its old bytes and frees its slot before the
    // count is tested. With 3 others cached the new bytes are not kept, and GetReportData reads
    // them from the file later.
    reportListData_.erase(path);
    if (reportListData_.size() < kMaxCached)
        reportListData_.emplace(path, std::move(bytes));
    reportList_.push_back(path);
}

bool ReportQueue::SaveReportForLocal(const std::string& path, const std::string& bytes) {
    try {
        // The report goes to disk before the list, so a stop between the two writes leaves an
        // unlisted file and not a newly listed path without one.
        files_.CreateFolder(folder_);
        files_.Replace(path, bytes);
    } catch (const std::exception& e) {
        log_.Error("本地 Report 数据写入失败，比如磁盘满了等情况，不在尝试写入 URL:" + path +
                   " [E.Message] " + e.what());
        return false;
    }
    return SaveReportList();
}

bool ReportQueue::SaveReportList() {
    try {
        files_.CreateFolder(folder_);
        files_.Replace(GetReportListUrl(), platform::Json(reportList_).dump());
    } catch (const std::exception& e) {
        log_.Error(std::string("本地 List 数据写入失败，比如磁盘满了等情况，不在尝试写入 [E.Message] ") +
                   e.what());
        return false;
    }
    return true;
}

void ReportQueue::GetReportList() {
    // Cleared before any check, so each early return below leaves an empty queue and not the
    // entries from before.
    reportList_.clear();
    std::string text;
    try {
        if (!files_.IsRegularFile(GetReportListUrl()))
            return;
        text = files_.ReadWhole(GetReportListUrl(), kMaxFileBytes);
    } catch (const std::exception&) {
        return;
    }
    const auto json = platform::TryParseJson<platform::Json>(text);
    if (!json || !json->is_array())
        return;
    for (const auto& entry : *json) {
        if (entry.is_string() && IsQueueEntry(entry.get<std::string>())) {
            reportList_.push_back(entry.get<std::string>());
        } else {
            log_.Warning("[Perfanalyzer] Queue entry skipped (not a report file of " +
                         folder_.string() + "): " + Shown(entry));
        }
    }
}

void ReportQueue::DeleteFirstReportList() {
    if (reportList_.empty())
        return;
    // A copy is needed, as erasing the front entry destroys the string it refers to.
    const std::string path = reportList_.front();
    reportList_.erase(reportList_.begin());
    DeleteReportData(path);
    // The list is written even when deleting the file failed, so the entry does not come back at
    // the next load.
    SaveReportList();
}

void ReportQueue::DeleteReportData(const std::string& path) {
    reportListData_.erase(path);
    try {
        files_.Delete(path);
    } catch (const std::exception& e) {
        log_.Error(std::string("[Perfanalyzer] ") + e.what());
    }
}

bool ReportQueue::HasReportData(const std::string& path) const {
    return reportListData_.count(path) != 0 || files_.IsRegularFile(path);
}

ReportQueue::Bytes ReportQueue::GetReportData(const std::string& path) const {
    // The cached bytes are shared, not copied, and stay valid for a running request after the
    // entry is deleted.
    if (auto it = reportListData_.find(path); it != reportListData_.end())
        return it->second;
    try {
        return std::make_shared<const std::string>(files_.ReadWhole(path, kMaxFileBytes));
    } catch (const std::exception& e) {
        log_.Error("从本地获取数据异常 Key:" + path + " -- [E.Message]" + e.what());
        return nullptr;
    }
}

void ReportQueue::Clear() {
    reportList_.clear();
    reportListData_.clear();
}

}  // namespace Quorvel::Perf
