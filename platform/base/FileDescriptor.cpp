/*
 * Closes an owned descriptor when its object goes, and continues partial or interrupted writes
 * until the bytes are out or an error stops them.
 */
#include "platform/base/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileDescriptor::Close() {
    const int fd = fd_;
    // Cleared before the close, so the destructor cannot close a reused number.
    fd_ = -1;
    return ::close(fd) == 0;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace platform
