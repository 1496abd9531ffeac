/*
 * Produces file faults in two ways. Some come from the system: a file-size limit, which stays with
 * the process that sets it and so belongs inside a RunInChild body, and the immutable flag. The
 * others are written into the file itself by the entries of StoreFileDamages.
 */
#include "tests/support/FileFaults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

int RunInChild(const std::function<int()>& body) {
    // Text still buffered at the fork would be copied into the child and written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: uncaught exception: %s\n", e.what());
            rc = 98;
        } catch (...) {
            rc = 98;
        }
        // _exit flushes no stdio buffers, hence the flush; it also skips the exit handlers and
        // static destructors copied from the parent.
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // A child ended by SIGKILL (9) returns 137. An exception returns 98, so a body should not use
    // that code itself.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void LimitFileSize(unsigned long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes, so a later call can raise it again, up to the hard limit.
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
}

bool SetImmutable(const std::filesystem::path& path, bool on) {
    // Read-only, since an immutable file cannot be opened for writing; O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Setting replaces the whole set of flags, so the present ones are read first and kept.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

std::string ListFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened lists as "", the same as an empty one.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t n) {
    // The fixed seed makes every run alike, and a shorter result is the beginning of a longer one.
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

const std::vector<FileDamage>& StoreFileDamages() {
    // The cut needs a file longer than 5000 bytes, as resize_file would extend a shorter one. The
    // inner folder keeps the replacement from being removed like an empty folder.
    static const std::vector<FileDamage> damages = {
        {"random bytes", [](const std::filesystem::path& f) { WriteBytes(f, RandomBytes(9000)); }},
        {"cut inside its pages",
         [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 5000); }},
        {"a folder in its place",
         [](const std::filesystem::path& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directories(f / "inner");
         }},
    };
    return damages;
}

}  // namespace testsupport
