#include "platform/base/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/UniqueFd.h"

namespace platform {
namespace {

[[noreturn]] void Fail(int error, const char* what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " " + path.string());
}

class LocalFileStore final : public FileStore {
public:
    void CreateFolder(const std::filesystem::path& folder) override {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            Fail(ec.value(), "Cannot create folder", folder);
    }

    bool IsRegularFile(const std::filesystem::path& file) const override {
        struct stat st {};
        return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    std::string ReadWhole(const std::filesystem::path& file, std::size_t maxBytes) const override {
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (fd.Get() < 0)
            Fail(errno, "Cannot open", file);
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0)
            Fail(errno, "Cannot read", file);
        if (!S_ISREG(st.st_mode))
            Fail(EINVAL, "Not a regular file:", file);
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
            Fail(EFBIG, "File too large:", file);
        std::string out;
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        for (;;) {
            if (got == out.size())
                out.resize(got + 1);  // room to see a file that grew meanwhile
            const ssize_t n = ::read(fd.Get(), out.data() + got, out.size() - got);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno, "Cannot read", file);
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
            if (got > maxBytes)
                Fail(EFBIG, "File too large:", file);
        }
        out.resize(got);
        return out;
    }

    void Replace(const std::filesystem::path& file, std::string_view content) override {
        WriteFileAtomically(file, content);
    }

    bool Delete(const std::filesystem::path& file) override {
        if (::unlink(file.c_str()) == 0)
            return true;
        if (errno == ENOENT)
            return false;
        Fail(errno, "Cannot delete", file);
    }
};

}  // namespace

FileStore& FileStore::Local() {
    static LocalFileStore store;
    return store;
}

}  // namespace platform
