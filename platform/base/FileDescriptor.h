#pragma once
// A POSIX file descriptor that closes itself, and a whole-buffer write.
#include <string_view>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Gives the descriptor up: it stays open.
    void Release() { fd_ = -1; }
    // Closes now; false (errno set) when the close reports an error.
    bool Close();

private:
    int fd_;
};

// Writes every byte (again after EINTR); 0, or the errno of the failure
// (ENOSPC when the file system takes no more bytes).
int WriteAll(int fd, std::string_view bytes);

}  // namespace platform
