#pragma once
// A file descriptor closed when it goes away, a whole-buffer write and a
// whole-file read.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // Negative when the open failed.
    int Get() const { return fd_; }
    // Gives the descriptor up: it stays open.
    void Release() { fd_ = -1; }
    // Closes now; false (errno set) when the close reports an error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes every byte (again after EINTR); 0, or the errno of the failure
// (ENOSPC when the file system takes no more bytes).
int WriteAll(int fd, std::string_view bytes);

// Every byte of a file, read into one buffer of the file's size (a file
// that changes meanwhile is read to its end); nullopt when it cannot be
// opened or read (errno set).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace platform
