#pragma once
// A file store over the real one that fails on request: writes as on a full
// disk (ENOSPC) or a read-only one (EROFS), reads of chosen files as a
// broken medium (EIO), the Nth append or rewrite, deletes refused, and an
// append that writes half of its bytes and then stops the store as a killed
// process would (every later change is dropped). Header-only.
// Any thread: the counters and switches are under one lock (the code under
// test may append from its draining thread).
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/base/FileStore.h"

namespace testsupport {

class FaultyFileStore final : public platform::FileStore {
public:
    // Every write whose file name ends in `suffix` fails ("" : every write).
    void FailWrites(std::string suffix = "", int error = ENOSPC) {
        std::lock_guard lock(mutex_);
        failWrites_ = true;
        writeSuffix_ = std::move(suffix);
        writeError_ = error;
    }
    void HealWrites() {
        std::lock_guard lock(mutex_);
        failWrites_ = false;
    }
    // The next `times` reads of `file` fail (a negative count: every read).
    void FailReads(const std::filesystem::path& file, int times) {
        std::lock_guard lock(mutex_);
        readFailures_[file] = times;
    }
    // The nth append (1: the next one) fails with `error`.
    void FailNthAppend(int n, int error = ENOSPC) {
        std::lock_guard lock(mutex_);
        appendFailAt_ = appends_ + n;
        appendError_ = error;
        appendCut_ = false;
    }
    // The nth append writes half of its bytes, then the store stops.
    void CutNthAppend(int n) {
        std::lock_guard lock(mutex_);
        appendFailAt_ = appends_ + n;
        appendCut_ = true;
    }
    // The nth rewrite (Replace; 1: the next one) fails with `error`.
    void FailNthReplace(int n, int error = ENOSPC) {
        std::lock_guard lock(mutex_);
        replaceFailAt_ = writes_ + n;
        replaceError_ = error;
    }
    // Every delete fails with `error` (0: deletes work again).
    void FailDeletes(int error) {
        std::lock_guard lock(mutex_);
        deleteError_ = error;
    }
    // The store stops now: every later change is dropped (a killed process).
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    bool Stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    int Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    int Appends() const {
        std::lock_guard lock(mutex_);
        return appends_;
    }
    int Reads(const std::filesystem::path& file) const {
        std::lock_guard lock(mutex_);
        auto it = reads_.find(file);
        return it == reads_.end() ? 0 : it->second;
    }

    void CreateFolder(const std::filesystem::path& folder) override { real().CreateFolder(folder); }
    bool IsRegularFile(const std::filesystem::path& file) const override {
        return real().IsRegularFile(file);
    }
    std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes) const override {
        {
            std::lock_guard lock(mutex_);
            ++reads_[file];
            if (auto it = readFailures_.find(file); it != readFailures_.end() && it->second != 0) {
                if (it->second > 0)
                    --it->second;
                throw std::system_error(EIO, std::generic_category(),
                                        "Cannot read " + file.string());
            }
        }
        return real().ReadWhole(file, maxBytes);
    }
    void Replace(const std::filesystem::path& file, std::string_view content) override {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            ++writes_;
            if (writes_ == replaceFailAt_)
                throw std::system_error(replaceError_, std::generic_category(),
                                        "Cannot write " + file.string());
            CheckWrite(file);
        }
        real().Replace(file, content);
    }
    bool Delete(const std::filesystem::path& file) override {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return false;
            if (deleteError_ != 0)
                throw std::system_error(deleteError_, std::generic_category(),
                                        "Cannot delete " + file.string());
        }
        return real().Delete(file);
    }
    std::unique_ptr<platform::AppendFile> OpenAppend(const std::filesystem::path& file) override {
        {
            std::lock_guard lock(mutex_);
            if (!stopped_)
                CheckWrite(file);
        }
        return std::make_unique<File>(*this, real().OpenAppend(file), file);
    }

private:
    class File final : public platform::AppendFile {
    public:
        File(FaultyFileStore& store, std::unique_ptr<platform::AppendFile> real,
             std::filesystem::path path)
            : store_(store), real_(std::move(real)), path_(std::move(path)) {}
        void Append(std::span<const std::uint8_t> bytes) override {
            std::size_t keep = bytes.size();
            {
                std::lock_guard lock(store_.mutex_);
                if (store_.stopped_)
                    return;
                ++store_.appends_;
                if (store_.appends_ == store_.appendFailAt_) {
                    if (!store_.appendCut_)
                        throw std::system_error(store_.appendError_, std::generic_category(),
                                                "Cannot write " + path_.string());
                    keep = bytes.size() / 2;
                    store_.stopped_ = true;
                } else {
                    store_.CheckWrite(path_);
                }
            }
            real_->Append(bytes.first(keep));
        }

    private:
        FaultyFileStore& store_;
        std::unique_ptr<platform::AppendFile> real_;
        std::filesystem::path path_;
    };

    // Under mutex_.
    void CheckWrite(const std::filesystem::path& file) const {
        const std::string name = file.filename().string();
        if (failWrites_ && name.size() >= writeSuffix_.size() &&
            name.compare(name.size() - writeSuffix_.size(), writeSuffix_.size(), writeSuffix_) == 0)
            throw std::system_error(writeError_, std::generic_category(),
                                    "Cannot write " + file.string());
    }
    static platform::FileStore& real() { return platform::FileStore::Local(); }

    mutable std::mutex mutex_;  // guards everything below
    bool failWrites_ = false;
    std::string writeSuffix_;
    int writeError_ = ENOSPC;
    mutable std::map<std::filesystem::path, int> readFailures_;
    mutable std::map<std::filesystem::path, int> reads_;
    int writes_ = 0;
    int appends_ = 0;
    int appendFailAt_ = 0;
    int appendError_ = ENOSPC;
    bool appendCut_ = false;
    int replaceFailAt_ = 0;
    int replaceError_ = ENOSPC;
    int deleteError_ = 0;
    bool stopped_ = false;
};

}  // namespace testsupport
