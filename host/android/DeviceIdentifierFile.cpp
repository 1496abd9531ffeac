#include "host/android/DeviceIdentifierFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

namespace host::android {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

bool IsIdentifier(const std::string& s) {
    if (s.size() != 32)
        return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Closes the descriptor when it goes away.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, const std::string& content) {
    const std::filesystem::path temp = file.string() + ".tmp-" + platform::NewGuidN().substr(0, 12);
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        Fail("Cannot create", temp);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd.Get(), content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::unlink(temp.c_str());
            Fail("Cannot write", temp);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        ::unlink(temp.c_str());
        Fail("Cannot flush", temp);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        Fail("Cannot rename to", file);
    }
    Fd dir(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

std::string LoadOrCreateDeviceIdentifier(const std::filesystem::path& file) {
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            const std::string id = platform::TrimAscii(text.str());
            if (IsIdentifier(id))
                return id;
        }
    }
    if (!file.parent_path().empty())
        std::filesystem::create_directories(file.parent_path());
    const std::string id = platform::NewGuidN();
    WriteFileAtomically(file, id);
    return id;
}

}  // namespace host::android
