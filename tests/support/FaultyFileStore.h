#pragma once
// A file store over the real one that fails on request: writes as on a full
// disk (ENOSPC), reads of chosen files as a broken medium (EIO). Header-only.
// Main thread (the code under test uses its store there).
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/base/FileStore.h"

namespace testsupport {

class FaultyFileStore final : public platform::FileStore {
public:
    // Every write whose file name ends in `suffix` fails ("" : every write).
    void FailWrites(std::string suffix = "") {
        failWrites_ = true;
        writeSuffix_ = std::move(suffix);
    }
    void HealWrites() { failWrites_ = false; }
    // The next `times` reads of `file` fail (a negative count: every read).
    void FailReads(const std::filesystem::path& file, int times) { readFailures_[file] = times; }
    int Writes() const { return writes_; }
    int Reads(const std::filesystem::path& file) const {
        auto it = reads_.find(file);
        return it == reads_.end() ? 0 : it->second;
    }

    void CreateFolder(const std::filesystem::path& folder) override { real().CreateFolder(folder); }
    bool IsRegularFile(const std::filesystem::path& file) const override {
        return real().IsRegularFile(file);
    }
    std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes) const override {
        ++reads_[file];
        if (auto it = readFailures_.find(file); it != readFailures_.end() && it->second != 0) {
            if (it->second > 0)
                --it->second;
            throw std::system_error(EIO, std::generic_category(), "Cannot read " + file.string());
        }
        return real().ReadWhole(file, maxBytes);
    }
    void Replace(const std::filesystem::path& file, std::string_view content) override {
        ++writes_;
        const std::string name = file.filename().string();
        if (failWrites_ && name.size() >= writeSuffix_.size() &&
            name.compare(name.size() - writeSuffix_.size(), writeSuffix_.size(), writeSuffix_) == 0)
            throw std::system_error(ENOSPC, std::generic_category(), "Cannot write " + file.string());
        real().Replace(file, content);
    }
    bool Delete(const std::filesystem::path& file) override { return real().Delete(file); }

private:
    static platform::FileStore& real() { return platform::FileStore::Local(); }

    bool failWrites_ = false;
    std::string writeSuffix_;
    mutable std::map<std::filesystem::path, int> readFailures_;
    mutable std::map<std::filesystem::path, int> reads_;
    int writes_ = 0;
};

}  // namespace testsupport
